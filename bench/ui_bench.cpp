// What the window costs a trace: appendLog per line and recordHop per node,
// from a worker thread through the synchronous calls, as ratios against two
// measures taken in the same run: the 10 ms pause between probes (a trace is
// paced by that pause, not by the window, while the ratio stays well below
// 1) and the floor, a bare synchronous call from the worker to the UI thread
// that does nothing (what no window operation from a worker can undercut).
// The floor is measured on its own first, then again among each kind of
// operation (a batch of bare calls every 100 operations), and each kind is
// set against its own batches: a machine whose load changes during the run
// moves both alike.
// A view paints right after answering the call that asked for the paint,
// while the worker wakes and goes on; with calls back to back, as here, the
// next call waits for that paint before it is served.
// Memory per line and per node is the growth of the heap in use, with the
// allocator's per-thread caches off: the chunks they hold count as in use
// and moved the figure by some ten bytes a node from one build to the next.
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

void nothing(void*) {}

// Time spent in one kind of operation, and in the bare calls made among
// them: every 100 operations a batch of 20, after one untimed call that
// waits out what the operations left the UI thread.
struct Timing {
    double us = 0;
    long count = 0;
    double bareUs = 0;
    long bareCount = 0;
    void add(double start) {
        us += nowUs() - start;
        if (++count % 100 == 1)
            sampleFloor();
    }
    void sampleFloor() {
        callOnUiThread(nothing, nullptr); // served once what came before is done
        const double start = nowUs();
        for (int i = 0; i < 20; i++)
            callOnUiThread(nothing, nullptr);
        bareUs += nowUs() - start;
        bareCount += 20;
    }
    Timing operator+(const Timing& o) const {
        return Timing{us + o.us, count + o.count, bareUs + o.bareUs, bareCount + o.bareCount};
    }
};

void report(const char* what, long count, const Timing& t) {
    const double per = t.us / static_cast<double>(count);
    const double floor = t.bareUs / static_cast<double>(t.bareCount);
    std::printf("%-40s %7ld ops %8.1f us/op  ratio to 10 ms pacing %.4f  floor %5.1f us  %.2f bare "
                "calls\n",
                what, count, per, per / kPacingUs, floor, per / floor);
}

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
    std::printf("bare call: %.1f us\n", per[rounds / 2]);
}

void benchAppendLog(Window window) {
    Window log = dialogItem(window, res::LogPane);
    const long lines = 100000;
    const double before = heapBytes();
    Timing first, last; // the first 90,000 lines, the last 10,000
    for (long i = 0; i < lines; i++) {
        const std::string line = formatText("Reply from 198.51.100.%ld: bytes=32 time=%ldms "
                                            "TTL=%d Avg time=%ldms",
                                            i % 256, i % 1000, 64, i % 1000);
        const double start = nowUs();
        appendLog(log, line.c_str());
        (i < lines - 10000 ? first : last).add(start);
    }
    report("appendLog, 100000 lines", lines, first + last);
    report("appendLog, last 10000 of them", 10000, last);
    std::printf("%-40s %9.1f bytes/line\n", "memory per line",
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
    const double before = heapBytes();
    for (int pass = 0; pass < 2; pass++) {
        Timing sibling, deeper;
        for (int t = 0; t < traces; t++) {
            RouteCursor cursor = routeCursorFor(window);
            startAtRoot(&cursor);
            for (int level = 0; level < depth; level++) {
                const std::string hop = level == 0 ? dotted(10, t / 250, t % 250, 1)
                                                   : dotted(20 + level, t / 250, t % 250, 1);
                const double start = nowUs();
                recordHop(&cursor, parseDottedAddress(hop.c_str()), hop.c_str(), 5);
                (level == 0 ? sibling : deeper).add(start);
            }
            markDestination(&cursor, 5);
        }
        const char* kind = pass == 0 ? "insert" : "revisit";
        report(formatText("recordHop %s, among 1000 siblings", kind).c_str(), traces, sibling);
        report(formatText("recordHop %s, levels 2 to 10", kind).c_str(), traces * (depth - 1),
               deeper);
        report(formatText("recordHop %s, all 10000 nodes", kind).c_str(), traces * depth,
               sibling + deeper);
        if (pass == 0)
            std::printf("%-40s %9.1f bytes/node\n", "memory per node",
                        (heapBytes() - before) / (traces * depth));
    }
    std::printf("tree nodes: %d\n", treeCount(dialogItem(window, res::RouteTreeView)));
}

} // namespace

int main(int, char** argv) {
    // Once more with the caches off (see above), before anything is allocated.
    if (!getenv("HOPSKEIN_BENCH_UNCACHED")) {
        setenv("HOPSKEIN_BENCH_UNCACHED", "1", 1);
        const char* given = getenv("GLIBC_TUNABLES");
        const std::string tunables =
            std::string(given ? given : "") + (given ? ":" : "") + "glibc.malloc.tcache_count=0";
        setenv("GLIBC_TUNABLES", tunables.c_str(), 1);
        execv("/proc/self/exe", argv);
        std::perror("bench_ui: running again without the allocator's caches");
        return 1;
    }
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
