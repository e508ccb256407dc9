// The dialog manager's windows and dialogs: the handle types and the
// messages every part shares, the module instance, dialogs built from
// templates and run modally, posted and sent messages, the calls that carry
// work to the UI thread, windows and controls by id, their texts, state and
// geometry. The other services of the dialog manager (ui_controls.h,
// ui_lists.h, ui_images.h, ui_msgbox.h) build on this header; ui.h pulls in
// all of them.
//
// Handles. A Window is a dialog or one of its controls; nullptr is no window.
// A handle stays valid while its dialog exists; an operation on a window
// that no longer exists does nothing and gives its failure value (0, LB_ERR,
// nullptr, an empty text). TreeItem, ImageList and Icon likewise.
//
// Threads. Every operation may be called on any thread. Off the UI thread it
// is carried out on the UI thread while the caller waits (as SendMessage
// does); the call is served also while the UI thread sits in the nested loop
// of another dialog or a message box. postMessage returns at once; posted
// messages reach the procedure in the order they were posted. The UI thread
// never waits for another thread.
//
// The UI exists from the making of the application object (in main, or
// test::startApplication) to its end. Before and after, and for a caller
// still waiting when it ends, every operation fails at once with its
// failure value, on whatever thread, and nothing runs: no window is live,
// callOnUiThread and postMessage give 0, messageBox 0, dialogBoxParam -1.
//
// Texts are UTF-8, at most 255 bytes where a 256-byte buffer is meant (every
// window text, list entry and label that is read back); longer texts are
// cut with platform::cutText. Texts are shown as plain text, never markup.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct ResourceModule; // resource_types.h
struct WindowObject;
struct TreeItemObject;
struct ImageListObject;
struct IconObject;

using Instance = const ResourceModule*; // HINSTANCE: the module's resources
using Window = WindowObject*;           // HWND
using TreeItem = TreeItemObject*;       // HTREEITEM; nullptr is no node
using ImageList = ImageListObject*;     // HIMAGELIST
using Icon = IconObject*;               // HICON

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using INT_PTR = std::intptr_t;

// DLGPROC: returns TRUE (1) for a message it served, FALSE (0) to leave it
// to the dialog manager.
using DialogProc = INT_PTR (*)(Window dialog, std::uint32_t message, WPARAM wParam, LPARAM lParam);

inline constexpr INT_PTR TRUE = 1;
inline constexpr INT_PTR FALSE = 0;

// Messages a dialog procedure receives.
//  WM_INITDIALOG: wParam the first tab-stop control (as a Window cast to
//    WPARAM), lParam the creation value. TRUE puts the focus on that control.
//    The dialog is hidden unless its template is visible or the procedure
//    shows it (setWindowPos with SWP_SHOWWINDOW).
//  WM_SIZE: wParam the size type, lParam makeLParam(client width, height).
//    Sent when the dialog is first shown (when WM_INITDIALOG shows it, right
//    after WM_INITDIALOG has returned) and whenever its client size changes;
//    minimising sends SIZE_MINIMIZED with sizes 0.
//  WM_COMMAND: wParam makeWParam(id, notification code), lParam the control
//    (a Window cast to LPARAM), 0 for a menu entry.
//  WM_PAINT: wParam and lParam 0; answer with beginPaint/endPaint.
//  WM_CLOSE: the close box. Left unserved, the dialog manager sends
//    WM_COMMAND IDCANCEL.
//  WM_USER and above: private messages, as posted.
inline constexpr std::uint32_t WM_SIZE = 0x0005;
inline constexpr std::uint32_t WM_PAINT = 0x000F;
inline constexpr std::uint32_t WM_CLOSE = 0x0010;
inline constexpr std::uint32_t WM_INITDIALOG = 0x0110;
inline constexpr std::uint32_t WM_COMMAND = 0x0111;
inline constexpr std::uint32_t WM_USER = 0x0400;

inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;

// Command ids of the dialog manager and notification codes.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int BN_CLICKED = 0;
inline constexpr int EN_CHANGE = 0x0300;
inline constexpr int LBN_DBLCLK = 2;

// setWindowPos flags.
inline constexpr std::uint32_t SWP_NOSIZE = 0x0001;
inline constexpr std::uint32_t SWP_NOMOVE = 0x0002;
inline constexpr std::uint32_t SWP_NOZORDER = 0x0004;
inline constexpr std::uint32_t SWP_NOACTIVATE = 0x0010;
inline constexpr std::uint32_t SWP_SHOWWINDOW = 0x0040;
inline constexpr std::uint32_t SWP_HIDEWINDOW = 0x0080;

// showWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_RESTORE = 9;

// LOWORD, HIWORD, MAKEWPARAM, MAKELPARAM.
inline constexpr int loWord(std::uintptr_t v) {
    return static_cast<int>(v & 0xFFFF);
}
inline constexpr int hiWord(std::uintptr_t v) {
    return static_cast<int>((v >> 16) & 0xFFFF);
}
inline constexpr WPARAM makeWParam(int low, int high) {
    return (static_cast<WPARAM>(high & 0xFFFF) << 16) | static_cast<WPARAM>(low & 0xFFFF);
}
inline constexpr LPARAM makeLParam(int low, int high) {
    return static_cast<LPARAM>(makeWParam(low, high));
}

// RECT: right and bottom are one past the last pixel.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// ---- The module and the entry -------------------------------------------

// GetModuleHandleA(NULL): the program's own resources, the instance that
// main hands to WinMain.
Instance moduleInstance();

// InitCommonControls: nothing to do; kept so callers read as designed.
void initCommonControls();

// ---- Dialogs and messages ------------------------------------------------

// DialogBoxParamA: builds dialog templateId of instance (owner must be
// nullptr: dialogs have no owner, so every other window stays usable), sends
// WM_INITDIALOG with init, and runs the dialog in its own nested event loop
// until endDialog. Returns endDialog's result, or -1 when the template is
// missing or the dialog cannot be made. Called off the UI thread, the run
// happens on the UI thread and the caller waits for its end.
INT_PTR dialogBoxParam(Instance instance, int templateId, Window owner, DialogProc proc,
                       LPARAM init);

// EndDialog: hides the dialog at once and makes its run return result. When
// the dialog's loop is not the innermost, its run returns once the inner
// loops have returned. 1 on success, 0 for a window that is not a running
// dialog.
int endDialog(Window dialog, INT_PTR result);

// PostMessageA: queues message for the dialog's procedure and returns at
// once; 1 when queued, 0 for a window that is not a dialog or when there is
// no UI. Messages posted to one dialog arrive in order; those the UI's end
// leaves undelivered are dropped.
int postMessage(Window dialog, std::uint32_t message, WPARAM wParam, LPARAM lParam);

// SendMessageA to a dialog: calls its procedure with the message on the UI
// thread and returns the procedure's result (0 for no dialog).
INT_PTR sendMessage(Window dialog, std::uint32_t message, WPARAM wParam, LPARAM lParam);

// BeginPaint/EndPaint: what a WM_PAINT handler that draws nothing calls.
void beginPaint(Window window);
void endPaint(Window window);

// Runs fn(arg) on the UI thread and returns when it has returned (at once
// when called on the UI thread). For compound steps that would otherwise
// cross threads once per operation; fn may call any operation here, but
// must not wait for another thread. 1 when fn ran; 0 when there is no UI,
// or it ended before serving the call: fn did not run.
int callOnUiThread(void (*fn)(void*), void* arg);

// 1 on the UI thread, 0 elsewhere.
int isUiThread();

// ---- Windows and controls by id -----------------------------------------

// GetDlgItem: the control with id in dialog, or nullptr.
Window dialogItem(Window dialog, int id);
// GetDlgCtrlID: a control's id; 0 for a dialog or no window.
int dialogItemId(Window control);
// GetParent: a control's dialog; nullptr for a dialog.
Window parentWindow(Window control);
// IsWindow
int isWindow(Window window);

// SetWindowTextA: a dialog's title or a control's text. An edit sends
// exactly one EN_CHANGE, before this returns, also when the text is
// unchanged. 1 on success.
int setWindowText(Window window, const char* text);
// GetWindowTextA into a 256-byte buffer: at most 255 bytes.
std::string windowText(Window window);
// SetDlgItemTextA, GetDlgItemTextA (at most 255 bytes).
int setDialogItemText(Window dialog, int id, const char* text);
std::string dialogItemText(Window dialog, int id);
// SetDlgItemInt, unsigned: the number as decimal text.
int setDialogItemInt(Window dialog, int id, std::uint32_t value);
// GetDlgItemInt, unsigned: the text read by platform::readUnsignedDecimal
// (blanks, a decimal number of at most 4294967295, blanks). *translated
// (when given) is 1 then, else 0 and the result 0.
std::uint32_t dialogItemInt(Window dialog, int id, int* translated);

// EnableWindow: 1 on success. A window that is disabled while it has the
// focus loses it: no window has the focus then. IsWindowEnabled.
int enableWindow(Window window, int enable);
int isWindowEnabled(Window window);
// SetFocus: the keyboard focus to window; the window that had it, or nullptr.
Window setFocus(Window window);
// GetFocus: the window of this program that has the focus, or nullptr.
Window focusWindow();
// ShowWindow: SW_HIDE, SW_SHOW..., SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED,
// SW_RESTORE; 1 when it was visible before.
int showWindow(Window window, int command);
// IsWindowVisible
int isWindowVisible(Window window);

// SetAccessibleName: what a screen reader says for the window.
void setAccessibleName(Window window, const char* name);
std::string accessibleName(Window window);

// ---- Geometry --------------------------------------------------------------

// GetDesktopWindow: stands for the screen; its client rectangle is the
// screen's size at 0, 0.
Window desktopWindow();
// GetClientRect: origin 0, 0; the size inside the border (1 px), static
// edge (1 px), client edge (2 px) and shown scroll bars; for a dialog the
// area below its menu bar.
Rect clientRect(Window window);
// GetWindowRect: the outer rectangle in screen coordinates.
Rect windowRect(Window window);
// SetWindowPos (without an insert-after window): x, y the outer position
// (screen coordinates for a dialog, client coordinates of its dialog for a
// control), cx, cy the outer size; sizes below zero are taken as zero.
// Flags: SWP_NOSIZE, SWP_NOMOVE, SWP_NOZORDER, SWP_NOACTIVATE,
// SWP_SHOWWINDOW, SWP_HIDEWINDOW. 1 on success.
int setWindowPos(Window window, int x, int y, int cx, int cy, std::uint32_t flags);
// UpdateWindow: paints what is marked for painting, before returning; but
// a list box or tree view asked while the UI thread serves a call that
// another thread waits for (callOnUiThread, or this very call from another
// thread) paints right after that call is answered, so that the waiting
// thread goes on meanwhile: before anything the thread asks next, or within
// a loop the call itself runs once that loop waits for events.
int updateWindow(Window window);
// InvalidateRect: marks rect (nullptr: the whole client area) for painting.
int invalidateRect(Window window, const Rect* rect, int erase);

} // namespace platform

// The program's entry, defined by the program: main makes the application
// object and calls it with the module instance (the command line is not
// passed). Its result is the exit code.
int WinMain(platform::Instance instance);
