// The dialog manager: windows built from dialog templates, modal runs, the
// messages a dialog procedure receives, the controls and their operations,
// message boxes, icons and image lists.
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
// Texts are UTF-8, at most 255 bytes where a 256-byte buffer is meant (every
// window text, list entry and label that is read back); longer texts are
// cut with platform::cutText. Texts are shown as plain text, never markup.
//
// Character positions (editSetSelection) count bytes of the UTF-8 text.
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

// List box results.
inline constexpr int LB_ERR = -1;
inline constexpr int LB_ERRSPACE = -2;

// Check states.
inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;

// Message box flags and result.
inline constexpr std::uint32_t MB_OK = 0x0000;
inline constexpr std::uint32_t MB_ICONERROR = 0x0010;
inline constexpr std::uint32_t MB_SYSTEMMODAL = 0x1000;

// setWindowPos flags.
inline constexpr std::uint32_t SWP_NOSIZE = 0x0001;
inline constexpr std::uint32_t SWP_NOMOVE = 0x0002;
inline constexpr std::uint32_t SWP_NOZORDER = 0x0004;
inline constexpr std::uint32_t SWP_NOACTIVATE = 0x0010;
inline constexpr std::uint32_t SWP_SHOWWINDOW = 0x0040;
inline constexpr std::uint32_t SWP_HIDEWINDOW = 0x0080;

// setWindowIcon kinds.
inline constexpr int ICON_SMALL = 0;
inline constexpr int ICON_BIG = 1;

// showWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_RESTORE = 9;

// Image list flags.
inline constexpr std::uint32_t ILC_MASK = 0x0001;
inline constexpr std::uint32_t ILC_COLOR16 = 0x0010;

// Tree item field mask bits (TreeItemFields::mask).
inline constexpr std::uint32_t TVIF_TEXT = 0x0001;
inline constexpr std::uint32_t TVIF_IMAGE = 0x0002;
inline constexpr std::uint32_t TVIF_PARAM = 0x0004;
inline constexpr std::uint32_t TVIF_SELECTEDIMAGE = 0x0020;
inline constexpr std::uint32_t TVIF_CHILDREN = 0x0040;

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
// once; 1 when queued, 0 for a window that is not a dialog. Messages posted
// to one dialog arrive in order.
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
// must not wait for another thread.
void callOnUiThread(void (*fn)(void*), void* arg);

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
// UpdateWindow: paints what is marked for painting, before returning.
int updateWindow(Window window);
// InvalidateRect: marks rect (nullptr: the whole client area) for painting.
int invalidateRect(Window window, const Rect* rect, int erase);

// ---- Message boxes ---------------------------------------------------------

// MessageBoxA with an OK button: text and caption shown as plain text,
// MB_ICONERROR shows the error icon, MB_SYSTEMMODAL keeps the box on top.
// owner must be nullptr. Blocks only the caller until the box is dismissed
// (on the UI thread in a nested loop, so every window stays usable).
// Returns IDOK, or 0 when no box could be shown.
int messageBox(Window owner, const char* text, const char* caption, std::uint32_t flags);

// ---- Edit ------------------------------------------------------------------

// EM_SETSEL: selects bytes start..end of the text (end -1: to its end).
void editSetSelection(Window edit, int start, int end);
// EM_GETSEL: the selection's start and end.
void editSelection(Window edit, int* start, int* end);

// ---- Push button, check box -----------------------------------------------

// BM_SETCHECK / BM_GETCHECK.
void buttonSetCheck(Window button, int state);
int buttonCheck(Window button);
// CheckDlgButton / IsDlgButtonChecked.
int checkDialogButton(Window dialog, int id, int state);
int isDialogButtonChecked(Window dialog, int id);

// ---- List box --------------------------------------------------------------
// Entries are texts of at most 255 bytes. Indexes start at 0. A change is
// drawn by the list on its own about a millisecond later (so a burst of
// calls draws once); updateWindow draws it before returning.

// LB_ADDSTRING: the new entry's index (at the end: the lists are not
// sorted), or LB_ERR / LB_ERRSPACE.
int listAddString(Window list, const char* text);
// LB_RESETCONTENT
void listResetContent(Window list);
// LB_GETCOUNT, or LB_ERR.
int listCount(Window list);
// LB_GETTEXT: the entry's length and *text, or LB_ERR for a bad index.
int listText(Window list, int index, std::string* text);
// LB_SETCURSEL: selects entry index and scrolls it into view; -1 clears the
// selection. index, or LB_ERR for a bad index (and for -1).
int listSetCurSel(Window list, int index);
// LB_GETCURSEL: the selected entry, or LB_ERR.
int listCurSel(Window list);
// LB_FINDSTRING: the first entry after start (-1: from the top), wrapping,
// that begins with text, letter case ignored; LB_ERR when none does.
int listFindString(Window list, int start, const char* text);
// LB_FINDSTRINGEXACT: as listFindString for the whole entry.
int listFindStringExact(Window list, int start, const char* text);
// LB_GETTOPINDEX: the first visible entry.
int listTopIndex(Window list);

// ---- Tree view -------------------------------------------------------------
// As the list box, the view draws a change on its own about a millisecond
// later; invalidateRect with updateWindow draws it before returning.

// TVITEM: mask names the fields that count.
struct TreeItemFields {
    std::uint32_t mask = 0;
    std::string text;        // TVIF_TEXT, at most 255 bytes
    int image = 0;           // TVIF_IMAGE
    int selectedImage = 0;   // TVIF_SELECTEDIMAGE
    int children = 0;        // TVIF_CHILDREN: 1 shows an expand button
    std::intptr_t param = 0; // TVIF_PARAM
};

// TVM_DELETEITEM with TVI_ROOT: removes every node.
void treeDeleteAll(Window view);
// TVM_INSERTITEMA with TVI_SORT: a node with fields under parent (nullptr:
// the top level) at its place in byte order of the label among the
// parent's children (after equal labels). Fields not in the mask are 0 / "".
// The new node, or nullptr.
TreeItem treeInsertSorted(Window view, TreeItem parent, const TreeItemFields& fields);
// TVM_SETITEMA: changes the masked fields of item and no others; the view
// redraws the node on its own. 1 on success.
int treeSetItem(Window view, TreeItem item, const TreeItemFields& fields);
// TVM_GETITEMA: fills the fields named in fields->mask. 1 on success.
int treeGetItem(Window view, TreeItem item, TreeItemFields* fields);
// TVM_GETNEXTITEM: TVGN_ROOT, TVGN_CHILD, TVGN_NEXT, TVGN_PARENT,
// TVGN_CARET; nullptr when there is none.
TreeItem treeRoot(Window view);
TreeItem treeChild(Window view, TreeItem item);
TreeItem treeNextSibling(Window view, TreeItem item);
TreeItem treeParent(Window view, TreeItem item);
TreeItem treeSelection(Window view);
// TVM_EXPAND with TVE_EXPAND: opens item; an open node stays open. 1 on
// success.
int treeExpand(Window view, TreeItem item);
// TVM_GETITEMSTATE with TVIS_EXPANDED.
int treeIsExpanded(Window view, TreeItem item);
// TVM_SELECTITEM with TVGN_CARET: selects item, opens every collapsed node
// above it and scrolls it into view. 1 on success.
int treeSelect(Window view, TreeItem item);
// TVM_SETIMAGELIST with TVSIL_NORMAL: the list the nodes' images index
// (nullptr: none). The view does not own it. The previous list.
ImageList treeSetImageList(Window view, ImageList list);
// A node's accessible description: the description of its image in the
// view's image list (the legend text of a band image).
std::string treeItemDescription(Window view, TreeItem item);
// TVM_GETCOUNT
int treeCount(Window view);

// ---- List view (report view) ------------------------------------------

// LVM_SETIMAGELIST with LVSIL_SMALL: the list the items' images index. A
// list view of shared image lists never destroys it. The previous list.
ImageList listViewSetSmallImageList(Window view, ImageList list);
// LVM_INSERTCOLUMNA: column index with a width in pixels and no title; the
// new column's index or -1.
int listViewInsertColumn(Window view, int index, int width);
// LVM_INSERTITEMA with LVIF_TEXT | LVIF_IMAGE: the new item's index or -1.
int listViewInsertItem(Window view, int index, const char* text, int image);
// LVM_GETITEMCOUNT, LVM_GETITEMTEXTA, LVM_GETITEM (image), LVM_GETCOLUMNWIDTH.
int listViewCount(Window view);
std::string listViewItemText(Window view, int index);
int listViewItemImage(Window view, int index);
int listViewColumnWidth(Window view, int column);

// ---- Icons and image lists ---------------------------------------------

// LoadIconA: icon id of instance, or nullptr. The icon is shared (as icons
// loaded from resources are): destroyIcon on it is harmless.
Icon loadIcon(Instance instance, int id);
// DestroyIcon
int destroyIcon(Icon icon);
// WM_SETICON with ICON_SMALL or ICON_BIG: the window's icon.
void setWindowIcon(Window window, int kind, Icon icon);

// ImageList_Create: images cx x cy, room for initial, growing by grow.
ImageList imageListCreate(int cx, int cy, std::uint32_t flags, int initial, int grow);
// ImageList_ReplaceIcon(list, -1, icon): appends a copy of the icon's image
// of the list's size (and its description); the new index, or -1.
int imageListAddIcon(ImageList list, Icon icon);
// ImageList_GetImageCount
int imageListCount(ImageList list);
// The description of image index ("" when none).
std::string imageListDescription(ImageList list, int index);
// ImageList_Destroy: frees the list; views that still show it show no
// images from then on. 1 on success.
int imageListDestroy(ImageList list);

} // namespace platform

// The program's entry, defined by the program: main makes the application
// object and calls it with the module instance (the command line is not
// passed). Its result is the exit code.
int WinMain(platform::Instance instance);
