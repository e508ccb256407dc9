// What the window costs a trace: appendLog per line and recordHop per node,
// from a worker thread through the synchronous calls, as ratios against two
// measures taken in the same run: the 10 ms pause between probes (a trace is
// paced by that pause, not by the window, while the ratio stays well below
// 1) and the floor, a bare synchronous call from the worker to the UI thread
// that does nothing (what no window operation from a worker can undercut).
// Memory per line and per node is the growth of the heap in use.
#include "app/main_window.h"
#include "platform/sockets.h"
#include "platform/text.h"
#include "platform/ui/ui_test.h"
#include "resources/resource.h"
#include "routetree/route_tree.h"
#include "settings/settings_store.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

constexpr double kPacingUs = 10000.0;

// The floor's cost, measured first.
double bareCallUs = 0;

double nowUs() {
    using namespace std::chrono;
    return duration<double, std::micro>(steady_clock::now().time_since_epoch()).count();
}

// Bytes of the heap in use: what the lines and nodes themselves take,
// without the pages the allocator keeps around.
double heapBytes() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

void report(const char* what, long count, double us) {
    const double per = us / static_cast<double>(count);
    std::printf("%-44s %8ld ops %9.1f us/op  ratio to 10 ms pacing %.4f  %.2f bare calls\n", what,
                count, per, per / kPacingUs, per / bareCallUs);
}

void nothing(void*) {}

// The floor: a synchronous call to the UI thread that does nothing, as the
// median of a few rounds, so that one slow round does not lift it.
void benchBareCall() {
    const int rounds = 9, calls = 20000;
    std::vector<double> per;
    for (int r = 0; r < rounds; r++) {
        const double start = nowUs();
        for (int i = 0; i < calls; i++)
            callOnUiThread(nothing, nullptr);
        per.push_back((nowUs() - start) / calls);
    }
    std::sort(per.begin(), per.end());
    bareCallUs = per[rounds / 2];
    std::printf("bare call: %.1f us\n", bareCallUs);
}

void benchAppendLog(Window window) {
    Window log = dialogItem(window, res::LogPane);
    const long lines = 100000;
    const double before = heapBytes();
    double start = nowUs(), lastStart = 0;
    for (long i = 0; i < lines; i++) {
        if (i == lines - 10000)
            lastStart = nowUs();
        appendLog(log, formatText("Reply from 198.51.100.%ld: bytes=32 time=%ldms TTL=%d Avg "
                                  "time=%ldms",
                                  i % 256, i % 1000, 64, i % 1000)
                           .c_str());
    }
    const double end = nowUs();
    report("appendLog, 100000 lines", lines, end - start);
    report("appendLog, last 10000 of them", 10000, end - lastStart);
    std::printf("%-44s %9.1f bytes/line\n", "memory per line",
                (heapBytes() - before) / static_cast<double>(lines));
    listResetContent(log);
}

std::string dotted(int a, int b, int c, int d) {
    return formatText("%d.%d.%d.%d", a, b, c, d);
}

// 1,000 traces whose first hops are 1,000 siblings under the root, each then
// nine hops deep: 10,000 nodes. Then the same traces again, finding every
// node. Times are per recordHop.
void benchRecordHop(Window window) {
    const int traces = 1000, depth = 10;
    double siblingUs = 0, deeperUs = 0;
    const double before = heapBytes();
    for (int pass = 0; pass < 2; pass++) {
        siblingUs = deeperUs = 0;
        for (int t = 0; t < traces; t++) {
            RouteCursor cursor = routeCursorFor(window);
            startAtRoot(&cursor);
            for (int level = 0; level < depth; level++) {
                const std::string hop = level == 0 ? dotted(10, t / 250, t % 250, 1)
                                                   : dotted(20 + level, t / 250, t % 250, 1);
                const double start = nowUs();
                recordHop(&cursor, parseDottedAddress(hop.c_str()), hop.c_str(), 5);
                (level == 0 ? siblingUs : deeperUs) += nowUs() - start;
            }
            markDestination(&cursor, 5);
        }
        const char* kind = pass == 0 ? "insert" : "revisit";
        report(formatText("recordHop %s, among 1000 siblings", kind).c_str(), traces, siblingUs);
        report(formatText("recordHop %s, levels 2 to 10", kind).c_str(), traces * (depth - 1),
               deeperUs);
        report(formatText("recordHop %s, all 10000 nodes", kind).c_str(), traces * depth,
               siblingUs + deeperUs);
        if (pass == 0)
            std::printf("%-44s %9.1f bytes/node\n", "memory per node",
                        (heapBytes() - before) / (traces * depth));
    }
    std::printf("tree nodes: %d\n", treeCount(dialogItem(window, res::RouteTreeView)));
}

} // namespace

int main() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    test::startApplication();
    // The worker runs while the UI thread sits in the main window's own
    // loop, as during a trace; it ends the window when it is done.
    std::thread worker;
    test::whenIdle([&] {
        Window window = test::findDialog(res::MainDialog);
        SettingsValues.MaxExpand = 32;
        SettingsValues.DoDNS = 0;
        worker = std::thread([window] {
            socketsStart();
            benchBareCall();
            benchAppendLog(window);
            benchRecordHop(window);
            socketsEnd();
            endDialog(window, 0);
        });
    });
    WinMain(moduleInstance());
    worker.join();
    return 0;
}
