// Trace runs end to end: the main window in the client namespace of the test
// network with the real echo library, driven with keys and clicks. What a
// typed address leaves in the log, the tree, the title and the history; a
// list run stopped in its first entry; and how long the UI thread is ever
// kept from its events while the worker waits for the network.
#include "tests/net/client_window.h"

#include "app/trace_run.h"
#include "platform/ui/ui_test.h"
#include "resources/resource.h"
#include "settings/settings_store.h"
#include "tests/gui/app_harness.h"
#include "tests/gui/runs_driving.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace platform;
using namespace runs;

namespace {

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.rfind(prefix, 0) == 0;
}

// The log with the parts that vary from run to run (times, TTLs) cut off:
// each reply line up to its byte count.
std::vector<std::string> logShape(Window window) {
    std::vector<std::string> shape;
    for (std::string line : harness::logLines(window)) {
        if (startsWith(line, "Reply from "))
            line = line.substr(0, line.find(" time="));
        shape.push_back(line);
    }
    return shape;
}

class RunsNet : public netlab::ClientWindowTest {};

} // namespace

TEST_F(RunsNet, ATypedNameIsTracedToItsDestinationAndRemembered) {
    harness::runMainWindow([](Window window) {
        SettingsValues.DoDNS = 1;
        std::string titleSeen;
        traceTyped(window, "desta.hops.test");
        ASSERT_TRUE(test::waitUntil(
            [&] {
                if (std::string t = windowText(window); t != "Hopskein")
                    titleSeen = t;
                return workerHandle.load() == 0;
            },
            20000));
        EXPECT_EQ(titleSeen, "Hopskein - (198.51.100.2) desta.hops.test");
        EXPECT_EQ(windowText(window), "Hopskein");
        EXPECT_EQ(logShape(window),
                  (std::vector<std::string>{
                      "Pinging desta.hops.test [198.51.100.2] with 32 bytes of data:",
                      "Reply from 192.0.2.1: bytes=0", "Reply from 192.0.2.6: bytes=0",
                      "Reply from 192.0.2.10: bytes=0", "Reply from 198.51.100.2: bytes=32",
                      "Traceroute complete: Destination is 4 hops away"}));
        const std::string tree = harness::dumpTree(window);
        for (const char* name : {"r1.hops.test", "r2.hops.test", "r3.hops.test", "desta.hops.test"})
            EXPECT_NE(tree.find(name), std::string::npos) << name << " in\n" << tree;
        EXPECT_EQ(historyEntries(window), std::vector<std::string>{"desta.hops.test"});
        EXPECT_EQ(runState(window), "idle");
        SettingsValues.DoDNS = 0;
    });
}

TEST_F(RunsNet, AListRunStoppedInItsFirstEntryStillStartsEveryLaterOne) {
    const std::string far = netlab::longPathDestination(netlab::kLongPathRouters);
    harness::runMainWindow([&](Window window) {
        for (const char* address : {far.c_str(), "desta.hops.test", netlab::kRouter3}) {
            traceTyped(window, address);
            ASSERT_TRUE(waitForRunEnd(20000)) << address;
        }
        ASSERT_EQ(historyEntries(window),
                  (std::vector<std::string>{far, "desta.hops.test", netlab::kRouter3}));

        const std::string start = "Pinging " + far + " with 32 bytes of data:";
        test::clickButton(item(window, res::TraceListButton));
        ASSERT_TRUE(test::waitUntil([&] {
            const std::vector<std::string> lines = harness::logLines(window);
            return lines.size() >= 4 && lines.front() == start;
        }));
        test::clickButton(item(window, res::CloseButton));
        EXPECT_EQ(runState(window), "stopping");
        ASSERT_TRUE(waitForRunEnd(20000));
        EXPECT_EQ(runState(window), "idle");

        std::vector<std::string> lines = logShape(window);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), start);
        std::size_t i = 1;
        while (i < lines.size() && startsWith(lines[i], "Reply from "))
            ++i;
        EXPECT_GE(i, 4u);
        EXPECT_LT(i, 12u); // the far destination never answered
        const std::vector<std::string> rest(lines.begin() + static_cast<long>(i), lines.end());
        EXPECT_EQ(rest, (std::vector<std::string>{
                            "Pinging desta.hops.test [198.51.100.2] with 32 bytes of data:",
                            "Pinging 192.0.2.10 with 32 bytes of data:"}));
        EXPECT_EQ(windowText(window), "Hopskein");
    });
}

// At the silent router every probe waits its whole timeout on the
// worker. Another thread asks the UI thread for a call every 2 ms meanwhile;
// the longest any call waited is the longest the UI thread was kept from
// its events.
TEST_F(RunsNet, TheWindowAnswersThroughoutWhileTheWorkerWaitsForProbes) {
    using Clock = std::chrono::steady_clock;
    harness::runMainWindow([](Window window) {
        SettingsValues.Timeout = 300;
        SettingsValues.MaxTimeout = 3;
        std::atomic<bool> tracing{true}, proberDone{false};
        std::atomic<long> longestUs{0};
        long calls = 0;
        std::thread prober([&] {
            while (tracing) {
                const auto asked = Clock::now();
                harness::onUi([] {});
                const long us = static_cast<long>(
                    std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - asked)
                        .count());
                if (us > longestUs)
                    longestUs = us;
                ++calls;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            proberDone = true;
        });
        const auto started = Clock::now();
        traceTyped(window, netlab::kDestB);
        const bool ended = waitForRunEnd(20000);
        const auto took = Clock::now() - started;
        tracing = false;
        test::waitUntil([&] { return proberDone.load(); }); // serving its last call
        prober.join();
        ASSERT_TRUE(ended);
        EXPECT_EQ(logShape(window),
                  (std::vector<std::string>{
                      "Pinging 203.0.113.2 with 32 bytes of data:", "Reply from 192.0.2.1: bytes=0",
                      "Reply from 192.0.2.6: bytes=0",
                      "IcmpSendEcho() failed, err: IP_REQ_TIMED_OUT (11010)",
                      "IcmpSendEcho() failed, err: IP_REQ_TIMED_OUT (11010)",
                      "IcmpSendEcho() failed, err: IP_REQ_TIMED_OUT (11010)",
                      "Trace to 203.0.113.2 Stopped Due to 3 timeouts"}));
        const double longestMs = static_cast<double>(longestUs.load()) / 1000.0;
        std::printf("longest UI-thread stall during a %.0f ms trace: %.2f ms over %ld calls "
                    "(each probe waited up to 300 ms on the worker)\n",
                    std::chrono::duration<double, std::milli>(took).count(), longestMs, calls);
        EXPECT_GT(calls, 100);
        EXPECT_LT(longestMs, 300.0); // never as long as one probe's wait
        SettingsValues.Timeout = 1000;
        SettingsValues.MaxTimeout = 5;
    });
}
