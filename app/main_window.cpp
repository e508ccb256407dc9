// The entry, the main window's dialog procedure, its layout and the log.
#include "app/main_window.h"

#include "app/address_history.h"
#include "app/dialogs.h"
#include "app/trace_run.h"
#include "resources/resource.h"
#include "routetree/route_tree.h"
#include "settings/settings_store.h"

using namespace platform;

Instance appInstance = nullptr;

namespace {

// The client rectangle of the main window's control id.
Rect controlClient(Window window, int id) {
    return clientRect(dialogItem(window, id));
}

int width(const Rect& r) {
    return r.right - r.left;
}
int height(const Rect& r) {
    return r.bottom - r.top;
}

// Moves control id of window to x, y keeping its size and Z order, and
// repaints it at once.
void moveControl(Window window, int id, int x, int y) {
    Window control = dialogItem(window, id);
    setWindowPos(control, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    updateWindow(control);
}

// WM_INITDIALOG, in the order the window's parts depend on each other: the
// tree's root before its images, the settings last. Sets no focus itself.
INT_PTR initMainWindow(Window window) {
    workerHandle = 0;
    centreOnScreen(window, 16, SWP_SHOWWINDOW);
    Icon icon = loadIcon(appInstance, res::ProgramIcon);
    setWindowIcon(window, ICON_SMALL, icon);
    setWindowIcon(window, ICON_BIG, icon);
    completionArmed = 1;
    initRouteTree(window);
    createBandImages(window);
    loadSettings();
    return FALSE;
}

// The Close command: a stop request while a run is active, else the end.
INT_PTR closeOrStop(Window window) {
    if (workerHandle.load() != 0)
        requestStop(window);
    else
        endDialog(window, 0);
    return TRUE;
}

// WM_COMMAND, chosen by the id alone; for the address field and the
// history only the one notification each is served.
INT_PTR mainCommand(Window window, int id, int code) {
    switch (id) {
    case res::TraceThisButton:
    case res::TraceThisCommand:
        startTraceRun(window, TraceRunKind::Single);
        return TRUE;
    case res::TraceListButton:
    case res::TraceListCommand:
        startTraceRun(window, TraceRunKind::List);
        return TRUE;
    case res::CloseButton:
    case res::ExitCommand:
        return closeOrStop(window);
    case res::SettingsCommand:
        showSettingsDialog(appInstance);
        return TRUE;
    case res::AboutCommand:
        showAboutDialog(appInstance);
        return TRUE;
    case res::AddressEdit:
        return code == EN_CHANGE ? completeAddress(window) : FALSE;
    case res::AddressHistory:
        return code == LBN_DBLCLK ? pickHistoryEntry(window) : FALSE;
    }
    return FALSE;
}

INT_PTR focusAddress(Window window) {
    Window edit = dialogItem(window, res::AddressEdit);
    setFocus(edit);
    editSetSelection(edit, 0, -1);
    return TRUE;
}

} // namespace

int WinMain(Instance instance) {
    initCommonControls();
    appInstance = instance;
    if (dialogBoxParam(instance, res::MainDialog, nullptr, mainDialogProc, 0) == -1)
        messageBox(nullptr, "Error opening Window!!!", "Error", MB_OK);
    destroyBandImages();
    return 0;
}

INT_PTR mainDialogProc(Window window, std::uint32_t message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return initMainWindow(window);
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED)
            layoutMainWindow(window);
        return FALSE;
    case WM_COMMAND:
        return mainCommand(window, loWord(wParam), hiWord(wParam));
    case FocusAddressMessage:
        return focusAddress(window);
    }
    return FALSE;
}

// The bottom row keeps to the bottom edge, the two lists sit above the
// Close button's height with the history at the right edge, and the tree
// fills the rest. Each size is a client size, read just before the first
// step that uses it; the log's new height comes from the history, so the two
// lists end level from the second layout on.
void layoutMainWindow(Window window) {
    Rect client = clientRect(window);
    const int W = width(client), H = height(client);
    Rect close = controlClient(window, res::CloseButton);
    moveControl(window, res::CloseButton, W - width(close) - 1, H - height(close) - 1);
    Rect list = controlClient(window, res::TraceListButton);
    moveControl(window, res::TraceListButton, W - width(close) - width(list) - 4,
                H - height(list) - 1);
    Rect label = controlClient(window, res::AddressLabel);
    moveControl(window, res::AddressLabel, 10, H - height(label) - 3);
    Rect edit = controlClient(window, res::AddressEdit);
    moveControl(window, res::AddressEdit, width(label) + 10, H - height(edit) - 3);
    Rect trace = controlClient(window, res::TraceThisButton);
    moveControl(window, res::TraceThisButton, width(label) + width(edit) + 20,
                H - height(trace) - 1);
    Rect history = controlClient(window, res::AddressHistory);
    moveControl(window, res::AddressHistory, W - width(history) - 1,
                H - height(close) - height(history) - 6);

    Rect log = controlClient(window, res::LogPane);
    Window logPane = dialogItem(window, res::LogPane);
    setWindowPos(logPane, 0, H - height(close) - height(log) - 6, W - width(history) - 2,
                 height(history) + 4, SWP_NOZORDER);
    setWindowPos(dialogItem(window, res::RouteTreeView), 0, 0, W,
                 H - height(history) - height(close) - 6, SWP_NOZORDER);
    updateWindow(logPane);
    invalidateRect(window, nullptr, TRUE);
    updateWindow(window);
}

namespace {

struct LogLine {
    Window list;
    const char* text;
};

// The three list operations of one line, on the UI thread as one step, so a
// line costs one crossing and one paint.
void addLogLine(void* arg) {
    LogLine* line = static_cast<LogLine*>(arg);
    int index = listAddString(line->list, line->text);
    if (index != LB_ERR && index != LB_ERRSPACE)
        listSetCurSel(line->list, index);
    updateWindow(line->list);
}

} // namespace

void appendLog(Window list, const char* text) {
    LogLine line{list, text};
    callOnUiThread(addLogLine, &line);
}
