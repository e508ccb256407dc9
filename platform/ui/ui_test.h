// What tests need to run and drive windows without main: the application
// object, the running dialogs, input as the user gives it, and pictures of
// windows. Plain C++ like ui.h; every function here runs on the UI thread
// (the thread that called startApplication) unless it says otherwise.
#pragma once

#include "platform/ui/resource_types.h"
#include "platform/ui/ui.h"

#include <functional>
#include <string>
#include <vector>

namespace platform::test {

// Makes the application object (call after InitGoogleTest; set
// QT_QPA_PLATFORM=offscreen for a run without a display). The calling
// thread becomes the UI thread, and module the module instance. Idempotent.
void startApplication(Instance module = &programResources);
// Ends the application object: every window is gone and every call fails
// from then on, as after the program's own end.
void endApplication();

// Runs script on the UI thread as soon as the loop it next enters (a modal
// run or a message box) serves posted work, e.g.
//   whenIdle([] { ...drive the dialog...; endDialog(d, 0); });
//   dialogBoxParam(...);
void whenIdle(std::function<void()> script);

// Dialogs whose runs have not returned, outermost first.
std::vector<Window> runningDialogs();
// The innermost running dialog made from templateId, or nullptr.
Window findDialog(int templateId);

// Serves the UI thread's pending events for about ms milliseconds (0: only
// what is pending now).
void processEvents(int ms = 0);
// Serves events until done() or ms milliseconds passed; done()'s last value.
bool waitUntil(const std::function<bool()>& done, int ms = 5000);

// Keys as the user types them to the window that has the focus in dialog.
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_DELETE = 0x2E;
void pressKey(Window window, int virtualKey);
// Types text into window (the focused control of it), key by key.
void typeText(Window window, const char* text);
// A mouse click on a push button or check box.
void clickButton(Window button);
// A double-click on list box entry index.
void doubleClickListEntry(Window list, int index);
// The close box of a dialog.
void clickCloseBox(Window dialog);
// Picks a menu entry by its path of texts, e.g. "&Trace/E&xit". 1 when the
// entry exists.
int pickMenu(Window dialog, const char* path);
// The menu bar as lines "text id" (pop-ups "text >", separators "-"),
// nested entries indented by two spaces, for checking a menu.
std::vector<std::string> menuLines(Window dialog);

// Resizes a dialog's client area to w x h (as the user drags the frame).
void resizeClient(Window dialog, int w, int h);

// The vertical scroll bar of a list box or tree: shown, enabled, its width.
struct ScrollBarState {
    bool shown = false;
    bool enabled = false;
    int width = 0;
};
ScrollBarState verticalScrollBar(Window window);
// 1 when list entry index lies wholly inside the visible area (from any
// thread).
int listEntryVisible(Window list, int index);
// 1 when tree node item lies inside the visible area (from any thread).
int treeItemVisible(Window view, TreeItem item);
// The number of times window has been painted so far (from any thread).
int paintCount(Window window);
// The accessible description of a window.
std::string accessibleDescription(Window window);
// What a screen reader reads of a list box's entries or a tree's open
// nodes, row by row: name and description.
struct AccessibleRow {
    std::string name;
    std::string description;
    bool selected = false;
};
std::vector<AccessibleRow> accessibleRows(Window window);

// The texts of a dialog's labels, buttons, check boxes and group boxes whose
// drawn ink is wider than the room their control gives it, as "id: text".
std::vector<std::string> clippedTexts(Window dialog);

// The template style bits (WS_*, control style) a window was made with.
std::uint32_t windowStyle(Window window);

// The message boxes now shown, oldest first; dismissing one presses its OK
// button (1 when there was such a box).
struct MessageBoxInfo {
    std::string text;
    std::string caption;
    bool errorIcon = false;
    bool onTop = false;
};
std::vector<MessageBoxInfo> messageBoxes();
int dismissMessageBox(int index = 0);

// Writes a picture of window (a dialog with its frame contents, or a
// control) to path as PNG. 1 on success.
int grabWindow(Window window, const char* path);

} // namespace platform::test
