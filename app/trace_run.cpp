// Trace runs: the start and stop commands, the two worker routines, the end
// of a run and the history's one way in.
#include "app/trace_run.h"

#include "app/main_window.h"
#include "resources/resource.h"

#include <string>

using namespace platform;

std::atomic<ThreadHandle> workerHandle{0};
std::atomic<std::uint32_t> stopRequested{0};

namespace {

struct RunEnd {
    Window window;
    bool focusAddress;
};

// On the UI thread, as one step: the idle state of the controls, the run's
// end, and for a single run the focus request. Posted in this step, it is
// queued while the window surely exists; posted by the worker afterwards, it
// could come after a Close had ended the window.
void endRunOnUi(void* arg) {
    const RunEnd* end = static_cast<const RunEnd*>(arg);
    for (int id : {res::AddressEdit, res::TraceThisButton, res::TraceListButton, res::CloseButton})
        enableWindow(dialogItem(end->window, id), 1);
    setDialogItemText(end->window, res::CloseButton, "&Close");
    workerHandle = 0;
    if (end->focusAddress)
        postMessage(end->window, FocusAddressMessage, 0, 0);
}

// Carried out by the UI thread in one piece: a Close command served between
// relabelling the Close button and emptying workerHandle would count as a
// stop request and leave "Stopping" on a disabled button with no run active.
void endRun(Window window, bool focusAddress) {
    RunEnd end{window, focusAddress};
    callOnUiThread(endRunOnUi, &end);
}

} // namespace

void startTraceRun(Window window, TraceRunKind kind) {
    if (workerHandle.load() != 0)
        return;
    stopRequested = 0;
    for (int id : {res::AddressEdit, res::TraceThisButton, res::TraceListButton})
        enableWindow(dialogItem(window, id), 0);
    setDialogItemText(window, res::CloseButton, "&Stop");
    // The worker's first action is a synchronous call, which this thread
    // serves only after returning from here: the handle is stored first.
    workerHandle =
        createThread(kind == TraceRunKind::Single ? singleTraceWorker : listTraceWorker, window);
    if (workerHandle.load() == 0)
        messageBox(nullptr, "**** Failed to create Thread ****", "Error", MB_OK);
}

void requestStop(Window window) {
    setDialogItemText(window, res::CloseButton, "Stopping");
    enableWindow(dialogItem(window, res::CloseButton), 0);
    stopRequested = 1;
}

void singleTraceWorker(void* arg) {
    Window window = static_cast<Window>(arg);
    listResetContent(dialogItem(window, res::LogPane));
    const std::string address = dialogItemText(window, res::AddressEdit);
    if (TraceRoute(window, address.c_str()) == 1)
        rememberAddress(window, address.c_str());
    endRun(window, true);
}

void listTraceWorker(void* arg) {
    Window window = static_cast<Window>(arg);
    listResetContent(dialogItem(window, res::LogPane));
    Window history = dialogItem(window, res::AddressHistory);
    const int count = listCount(history);
    for (int i = 0; i < count; ++i) {
        std::string entry;
        listText(history, i, &entry);
        TraceRoute(window, entry.c_str());
    }
    endRun(window, false);
}

void rememberAddress(Window window, const char* text) {
    if (text[0] == '\0')
        return;
    Window history = dialogItem(window, res::AddressHistory);
    if (listFindStringExact(history, -1, text) == LB_ERR)
        listAddString(history, text);
}
