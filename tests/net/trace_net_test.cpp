// Real traces in the real main window, offscreen, from the client namespace
// of the test network through the real icmp.so (found beside the program).
#include "tests/gui/app_harness.h"
#include "tests/gui/trace_harness.h"
#include "tests/net/client_window.h"

#include "platform/sockets.h"
#include "resources/resource.h"
#include "settings/settings_store.h"
#include "trace/route_tracer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace platform;
using harness::completeLine;
using harness::pingingLine;

namespace {

constexpr const char* kTimedOut = "IcmpSendEcho() failed, err: IP_REQ_TIMED_OUT (11010)";
constexpr const char* kBadOption = "IcmpSendEcho() failed, err: IP_BAD_OPTION (11007)";

std::string escaped(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

// A reply line with no failed probe before it: its average is its time.
std::string replyPattern(const std::string& from, int bytes, int ttl) {
    // The `\1` makes the average repeat the captured time: "time=3ms ... Avg time=3ms" matches,
    // "Avg time=4ms" does not. The time stays group 1 because the escaped address adds no group of
    // its own.
    return "Reply from " + escaped(from) + ": bytes=" + std::to_string(bytes) +
           R"( time=(\d+)ms TTL=)" + std::to_string(ttl) + R"( Avg time=\1ms)";
}

std::string exactly(const std::string& line) {
    return escaped(line);
}

// The reply lines of r1, r2 and r3.
std::vector<std::string> firstRouters() {
    // A router's answer leaves with TTL 64 and loses one at each router on its way back, hence 64,
    // 63, 62. The byte count is 0 because an error answer brings back no echo data.
    return {replyPattern(netlab::kRouter1, 0, 64), replyPattern(netlab::kRouter2, 0, 63),
            replyPattern(netlab::kRouter3, 0, 62)};
}

// The -1 defaults differ from the values the tests expect, so a field that was never filled in
// cannot pass for a good one.
struct Traced {
    int result = -1;
    std::vector<std::string> lines;
    std::set<std::string> titles; // seen while the trace ran
    std::string titleAfter;
    int socketStarts = -1;
};

// Traces address on the calling worker, watching the title from another.
Traced trace(Window window, const char* address) {
    listResetContent(dialogItem(window, res::LogPane));
    Traced t;
    std::atomic<bool> done{false};
    // TraceRoute keeps the calling thread busy until the trace ends, so a title shown meanwhile
    // can be seen only from a second thread. The set folds the many identical readings into one.
    // Until the join, no other thread may touch t.titles.
    std::thread watcher([&] {
        while (!done.load())
            t.titles.insert(windowText(window));
    });
    t.result = TraceRoute(window, address);
    // The flag must be set before the join, or the watcher would loop forever; the join must come
    // before t is returned, because the watcher writes into it by reference.
    done = true;
    watcher.join();
    t.lines = harness::logLines(window);
    t.titleAfter = windowText(window);
    t.socketStarts = socketsStartCount();
    return t;
}

void expectLines(const std::vector<std::string>& lines, const std::vector<std::string>& patterns) {
    // The loop indexes both vectors by the same i, so unequal sizes have to end the helper here.
    // The ASSERT leaves this function only; the calling test carries on.
    ASSERT_EQ(lines.size(), patterns.size()) << ::testing::PrintToString(lines);
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], std::regex(patterns[i])))
            << "line " << i + 1 << ": " << lines[i] << "\n  expected: " << patterns[i];
}

// The settings are global and outlive a test, so each test here sets all four before it traces.
void useSettings(std::uint32_t timeout, std::uint32_t maxTimeout, std::uint32_t doDns) {
    SettingsValues.Timeout = timeout;
    SettingsValues.MaxTimeout = maxTimeout;
    SettingsValues.DoDNS = doDns;
    SettingsValues.MaxExpand = 32;
}

// netCases() fills the fields by position, so a change of their order must be repeated there.
struct NetCase {
    const char* name;
    std::string address;
    std::uint32_t timeout;
    int result;
    std::vector<std::string> lines; // patterns
    std::string title;              // shown while the trace ran
};

void PrintTo(const NetCase& c, std::ostream* os) {
    *os << c.name;
}

// gtest calls this while it registers the tests, before any fixture is set up, so a case may hold
// plain values but nothing that needs the window or the network.
std::vector<NetCase> netCases() {
    using namespace netlab;
    std::vector<NetCase> c;
    {
        std::vector<std::string> lines = {exactly(pingingLine(kDestA))};
        for (const std::string& r : firstRouters())
            lines.push_back(r);
        // The destination lies behind three routers, so its reply arrives with 64 - 3 = 61, and as
        // a true echo it returns all 32 bytes.
        lines.push_back(replyPattern(kDestA, 32, 61));
        lines.push_back(exactly(completeLine(4)));
        c.push_back({"DestinationFourHopsAway", kDestA, 1000, 1, lines,
                     std::string("Hopskein - ") + kDestA});
        // The case above holds its own copy of lines, so replacing the first line here leaves it
        // unchanged. The hops are the same for the name as for the address; the log puts the name
        // first, the title the address.
        lines.front() = exactly("Pinging desta.hops.test [198.51.100.2] with 32 bytes of data:");
        c.push_back({"NameFromTheHostsFile", "desta.hops.test", 1000, 1, lines,
                     "Hopskein - (198.51.100.2) desta.hops.test"});
    }
    {
        std::vector<std::string> lines = {exactly(pingingLine(kDestB)),
                                          replyPattern(kRouter1, 0, 64),
                                          replyPattern(kRouter2, 0, 63)};
        // Five failures match the limit of 5 that the test passes to useSettings. With a timeout
        // of 100 ms the silent router costs this case about half a second.
        lines.insert(lines.end(), 5, exactly(kTimedOut));
        lines.push_back(exactly("Trace to 203.0.113.2 Stopped Due to 5 timeouts"));
        c.push_back({"SilentRouterStopsTheTrace", kDestB, 100, 1, lines,
                     std::string("Hopskein - ") + kDestB});
    }
    {
        // Host unreachable from the destination itself never ends a trace:
        // its TTL climbs to 255 and wraps to 0, which cannot be sent.
        std::vector<std::string> lines = {exactly(pingingLine(kRejecting))};
        for (const std::string& r : firstRouters())
            lines.push_back(r);
        // TTLs 1 to 3 expire at the routers, and 4 to 255 reach the destination: 255 - 3 = 252
        // equal lines. The five refused sends at TTL 0 then use up the failure limit. The result
        // is still 1, as for any name or address that could be resolved.
        lines.insert(lines.end(), 255 - 3, replyPattern(kRejecting, 0, 61));
        lines.insert(lines.end(), 5, exactly(kBadOption));
        lines.push_back(exactly("Trace to 198.51.100.6 Stopped Due to 5 timeouts"));
        c.push_back({"RejectingDestinationUntilTheTtlWraps", kRejecting, 1000, 1, lines,
                     std::string("Hopskein - ") + kRejecting});
    }
    // Result 0: the trace ends before its "Pinging" line, and the title never changes from the
    // bare program name.
    c.push_back({"NameThatDoesNotResolve",
                 "nowhere.hops.test",
                 1000,
                 0,
                 {exactly("nowhere.hops.test is an invalid address or hostname (err: 11001)")},
                 "Hopskein"});
    {
        const std::string dest = longPathDestination(kLongPathRouters);
        std::vector<std::string> lines = {exactly(pingingLine(dest.c_str()))};
        for (const std::string& r : firstRouters())
            lines.push_back(r);
        // Router i of the long path has 2 + i routers before it, so its answer arrives with 64 -
        // (2 + i) = 62 - i; the first gives 61. The destination has all 3 + kLongPathRouters
        // before it, which gives 61 - kLongPathRouters.
        for (int i = 1; i <= kLongPathRouters; ++i)
            lines.push_back(replyPattern(longPathAddress(i), 0, 62 - i));
        lines.push_back(replyPattern(dest, 32, 61 - kLongPathRouters));
        lines.push_back(exactly(completeLine(kLongPathRouters + 4)));
        c.push_back({"LongPath", dest, 1000, 1, lines, "Hopskein - " + dest});
    }
    return c;
}

class NetTrace : public netlab::ClientWindowTest, public ::testing::WithParamInterface<NetCase> {};

TEST_P(NetTrace, LogsEveryHopOfTheRealRoute) {
    const NetCase& tc = GetParam();
    harness::runWithWorker([&](Window window) {
        // DoDNS is 0, yet the hosts file case still resolves its name: the setting does not stop
        // the lookup of the typed address.
        useSettings(tc.timeout, 5, 0);
        Traced t = trace(window, tc.address.c_str());
        EXPECT_EQ(t.result, tc.result);
        expectLines(t.lines, tc.lines);
        // Looks for membership, not equality, since the watcher may also catch the plain title
        // before the trace sets its own or after it is restored.
        EXPECT_TRUE(t.titles.count(tc.title)) << ::testing::PrintToString(t.titles);
        EXPECT_EQ(t.titleAfter, "Hopskein");
        EXPECT_EQ(t.socketStarts, 0);
    });
}

// The case name becomes the end of the test's name, as in
// Namespaces/NetTrace.LogsEveryHopOfTheRealRoute/LongPath, so it must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Namespaces, NetTrace, ::testing::ValuesIn(netCases()),
                         [](const ::testing::TestParamInfo<NetCase>& info) {
                             return std::string(info.param.name);
                         });

using NetTree = netlab::ClientWindowTest;

// Two routes through r1, r2 and r3 that part there, with reverse names
// from the client's hosts file (the long path's routers have none).
TEST_F(NetTree, TwoRoutesShareTheirFirstHopsWithReverseNames) {
    harness::runWithWorker([](Window window) {
        useSettings(1000, 5, 1);
        const std::string longDest = netlab::longPathDestination(netlab::kLongPathRouters);
        // Both traces must run in the same window: trace() empties the log but not the tree, so
        // the second route is added to the first.
        ASSERT_EQ(trace(window, netlab::kDestA).result, 1);
        ASSERT_EQ(trace(window, longDest.c_str()).result, 1);
        std::string expected = "<LocalHost> [0] + open\n"
                               "  (192.0.2.1) r1.hops.test [0] + open dns\n"
                               "    (192.0.2.6) r2.hops.test [0] + open dns\n"
                               "      (192.0.2.10) r3.hops.test [0] + open dns\n"
                               "        (198.51.100.2) desta.hops.test [5] dns\n";
        // Eight spaces is the depth of r3's children, two for each level. The long path therefore
        // starts as a sibling of desta, and each further router goes one level deeper.
        std::string indent = "        ";
        for (int i = 1; i <= netlab::kLongPathRouters; ++i) {
            expected += indent + "(" + netlab::longPathAddress(i) + ") [0] + open dns\n";
            indent += "  ";
        }
        // The selection is on the destination traced last, which is why desta's line above has no
        // "sel".
        expected += indent + "(" + longDest + ") [5] dns sel\n";
        EXPECT_EQ(harness::dumpTree(window), expected);
    });
}

} // namespace
