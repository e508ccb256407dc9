// The test harness of the main window: entry, worker, scripted traces and a
// text picture of the tree.
#include "app_harness.h"

#include "app/main_window.h"
#include "app/trace_run.h"
#include "platform/sockets.h"
#include "platform/ui/ui_test.h"
#include "resources/resource.h"
#include "routetree/route_tree.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>

#include <string>
#include <thread>

using namespace platform;

namespace harness {

void runMainWindow(const std::function<void(Window)>& script) {
    // Queued first, because WinMain below blocks until the window has ended. The callback is what
    // ends it, so a script can simply return.
    test::whenIdle([&] {
        Window window = test::findDialog(res::MainDialog);
        ASSERT_NE(window, nullptr);
        script(window);
        if (test::findDialog(res::MainDialog) != window)
            return;
        // A run the script left going is stopped first: a Close command
        // during a run only asks it to stop.
        if (workerHandle.load() != 0) {
            sendMessage(window, WM_COMMAND, makeWParam(IDCANCEL, 0), 0);
            // The second Close must not reach a run that is still active, as it would merely ask
            // again for a stop and WinMain would go on waiting. A timeout is reported, but the
            // Close is still sent.
            EXPECT_TRUE(test::waitUntil([] { return workerHandle.load() == 0; }, 30000));
        }
        sendMessage(window, WM_COMMAND, makeWParam(IDCANCEL, 0), 0);
    });
    EXPECT_EQ(WinMain(moduleInstance()), 0);
}

void runWithWorker(const std::function<void(Window)>& body) {
    // The UI thread stays in the main window's own loop meanwhile, as it
    // does during a trace; the worker ends the window when it is done.
    std::thread worker;
    test::whenIdle([&] {
        Window window = test::findDialog(res::MainDialog);
        ASSERT_NE(window, nullptr);
        // The window handle is copied because it is a local of the callback, which returns long
        // before the thread is done. body belongs to the caller and outlives the join.
        worker = std::thread([&body, window] {
            body(window);
            sendMessage(window, WM_COMMAND, makeWParam(IDCANCEL, 0), 0);
        });
    });
    EXPECT_EQ(WinMain(moduleInstance()), 0);
    // Joining any earlier would block the UI thread, which has to serve the worker's calls until
    // the window ends.
    worker.join();
}

namespace {
void callFunction(void* arg) {
    (*static_cast<const std::function<void()>*>(arg))();
}
} // namespace

void onUi(const std::function<void()>& fn) {
    // The cast serves the void pointer and nothing else: callFunction turns it back into a const
    // function. Passing the caller's object by address works because the call waits for it to
    // finish.
    callOnUiThread(callFunction, const_cast<std::function<void()>*>(&fn));
}

void traceHops(Window window, const std::vector<Hop>& hops, const char* destination) {
    ASSERT_EQ(socketsStart(), 0);
    RouteCursor cursor = routeCursorFor(window);
    startAtRoot(&cursor);
    for (const Hop& hop : hops) {
        recordHop(&cursor, parseDottedAddress(hop.text), hop.text, hop.ms);
        // The match is by spelling, not by address, so destination must be written as in hops. The
        // hop is recorded first because the mark applies to the node the cursor has just reached.
        if (std::string(hop.text) == destination)
            markDestination(&cursor, hop.ms);
    }
    socketsEnd();
}

namespace {

void dumpNode(Window view, TreeItem item, int level, std::string* out) {
    TreeItemFields f;
    f.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_PARAM;
    treeGetItem(view, item, &f);
    *out += std::string(2 * level, ' ') + f.text + " [" + std::to_string(f.image) + "]";
    if (f.selectedImage != f.image)
        *out += " s=" + std::to_string(f.selectedImage);
    if (f.children)
        *out += " +";
    if (treeIsExpanded(view, item))
        *out += " open";
    if (f.param)
        *out += " dns";
    if (treeSelection(view) == item)
        *out += " sel";
    *out += "\n";
    // Children are walked whether or not the node is expanded, so collapsed branches are part of
    // the picture too.
    for (TreeItem c = treeChild(view, item); c != nullptr; c = treeNextSibling(view, c))
        dumpNode(view, c, level + 1, out);
}

} // namespace

std::string dumpTree(Window window) {
    Window view = dialogItem(window, res::RouteTreeView);
    std::string out;
    // The whole walk is one call on the UI thread, so no trace can change the tree between two
    // lines.
    onUi([&] {
        for (TreeItem top = treeRoot(view); top != nullptr; top = treeNextSibling(view, top))
            dumpNode(view, top, 0, &out);
    });
    return out;
}

std::vector<std::string> logLines(Window window) {
    std::vector<std::string> lines;
    Window log = dialogItem(window, res::LogPane);
    onUi([&] {
        // The count can be taken once because no line is appended while this call holds the UI
        // thread.
        for (int i = 0, n = listCount(log); i < n; ++i) {
            std::string text;
            listText(log, i, &text);
            lines.push_back(text);
        }
    });
    return lines;
}

Rect controlRect(Window window, int id) {
    // The tree view stands at 0, 0 of the client area by the layout.
    Rect origin = windowRect(dialogItem(window, res::RouteTreeView));
    Rect r = windowRect(dialogItem(window, id));
    // With the tree at 100, 150 on the screen, a control from 110, 160 to 150, 180 becomes 10, 10
    // to 50, 30.
    return {r.left - origin.left, r.top - origin.top, r.right - origin.left, r.bottom - origin.top};
}

namespace {

// A file that cannot be opened gives an empty string, so a thread that ends during the count in
// ownThreads matches no name.
std::string firstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

int openDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        // Skips the two dot entries. The descriptor opened for this listing is counted as well, so
        // compare two results rather than reading one as exact.
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

int ownThreads() {
    const std::string name = firstLine("/proc/self/comm");
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                n += firstLine(std::string("/proc/self/task/") + e->d_name + "/comm") == name;
        closedir(d);
    }
    return n;
}

} // namespace harness
