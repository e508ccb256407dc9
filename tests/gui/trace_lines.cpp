// The tracer's lines, results and releases, with scripted echo replies in the
// real main window.
#include "app_harness.h"
#include "trace_harness.h"

#include "platform/errors.h"
#include "platform/ui/ui_test.h"
#include "resources/resource.h"
#include "routetree/route_tree.h"
#include "settings/settings_store.h"
#include "trace/route_tracer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace platform;
using harness::TraceResult;

namespace {

constexpr const char* kDest = "198.51.100.2";
// The line a probe logs when the script says "fail 11010".
constexpr const char* kTimedOut = "IcmpSendEcho() failed, err: IP_REQ_TIMED_OUT (11010)";

std::string reply(const char* from, int bytes, int ms, int ttl, int average) {
    return "Reply from " + std::string(from) + ": bytes=" + std::to_string(bytes) +
           " time=" + std::to_string(ms) + "ms TTL=" + std::to_string(ttl) +
           " Avg time=" + std::to_string(average) + "ms";
}

// Polls done() from a thread that is not the UI thread, for up to ms.
bool pollUntil(const std::function<bool()>& done, int ms = 5000) {
    // The waited time counts only the sleeps, 5 ms a round, so slow calls of done() stretch the
    // real time beyond ms.
    for (int waited = 0; waited < ms; waited += 5) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look, for a condition that came true during the final sleep.
    return done();
}

// Every request sent the 32 bytes of the payload and waited timeoutMs.
void expectEverySend(const std::vector<std::string>& calls, std::uint32_t timeoutMs) {
    // The spaces at both ends make the numbers match whole: a wait of 1000 is not found in
    // "timeout=10000".
    const std::string wait = " timeout=" + std::to_string(timeoutMs) + " size=32 ";
    for (const std::string& call : calls) {
        // The record also holds the opening and closing of the handle, which carry no wait or
        // payload.
        if (call.rfind("send", 0) != 0)
            continue;
        EXPECT_NE(call.find(wait), std::string::npos) << call;
        EXPECT_NE(call.find(" data=ok"), std::string::npos) << call;
    }
}

std::vector<int> range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; ++i)
        v.push_back(i);
    return v;
}

// One scripted trace and what it must leave behind. The cases fill it by position, so a new field
// belongs at the end with a default, as tree has. The char pointers are not copies: what they
// point to must live as long as the tests.
struct TraceCase {
    const char* name;
    const char* variant;
    const char* address;
    std::string script;
    std::uint32_t timeout, maxTimeout;
    // The value stopRequested has when the trace begins; 1 asks for the stop before any probe.
    int stopBefore;
    int result;
    std::vector<std::string> lines;
    // An empty list means the TTLs go unchecked, except with stopBefore set, where it means that
    // nothing may be sent.
    std::vector<int> ttls; // the TTLs sent, when the case names them
    const char* title;     // the title while the trace ran, when the case names it
    std::string tree = {}; // the route tree after it, when the case names it
};

// GoogleTest finds this by its name and argument type and prints the case's name in messages
// instead of the bytes of the struct.
void PrintTo(const TraceCase& c, std::ostream* os) {
    *os << c.name;
}

// Builds the cases once, when the suite is instantiated. Averages in the expected lines are whole
// numbers, cut and not rounded, and a failed probe enters them with the full timeout.
std::vector<TraceCase> traceCases() {
    std::vector<TraceCase> c;
    c.push_back(
        {"DestinationAtFirstHop",
         "scripted",
         kDest,
         "reply 198.51.100.2 0 5 60",
         1000,
         5,
         0,
         1,
         {harness::pingingLine(kDest), reply(kDest, 32, 5, 60, 5), harness::completeLine(1)},
         {1},
         nullptr});
    {
        std::vector<int> ttls = range(1, 7);
        // TTL 7 goes out three times, twice failing and once answered; only an answer moves the
        // trace on to 8.
        ttls.insert(ttls.end(), {7, 7, 8});
        // The two failures at TTL 7 count 1000 ms each beside the reply's 30: (1000 + 1000 + 30) /
        // 3 = 676. At TTL 8 the count starts afresh, so the average is the reply's own 40.
        c.push_back({"FailedProbesAtATtlCountInItsAverage",
                     "scripted",
                     kDest,
                     "6*reply 192.0.2.1 11013 1 64; 2*fail 11010; reply 192.0.2.7 11013 30 60;"
                     "reply 198.51.100.2 0 40 55",
                     1000,
                     5,
                     0,
                     1,
                     {harness::pingingLine(kDest), reply("192.0.2.1", 0, 1, 64, 1),
                      reply("192.0.2.1", 0, 1, 64, 1), reply("192.0.2.1", 0, 1, 64, 1),
                      reply("192.0.2.1", 0, 1, 64, 1), reply("192.0.2.1", 0, 1, 64, 1),
                      reply("192.0.2.1", 0, 1, 64, 1), kTimedOut, kTimedOut,
                      reply("192.0.2.7", 0, 30, 60, 676), reply(kDest, 32, 40, 55, 40),
                      harness::completeLine(8)},
                     ttls,
                     nullptr});
    }
    // Replies between the failures do not reset the count: the failures at TTL 1, 2 and 3 add up
    // to the limit of 3. The averages are (1000 + 2) / 2 = 501 and (1000 + 3) / 2 = 501, the half
    // dropped.
    c.push_back({"FailedProbesCountOverTheWholeTrace",
                 "scripted",
                 kDest,
                 "fail 11010; reply 192.0.2.1 11013 2 64; fail 11010; reply 192.0.2.6 11013 3 63;"
                 "fail 11010",
                 1000,
                 3,
                 0,
                 1,
                 {harness::pingingLine(kDest), kTimedOut, reply("192.0.2.1", 0, 2, 64, 501),
                  kTimedOut, reply("192.0.2.6", 0, 3, 63, 501), kTimedOut,
                  "Trace to 198.51.100.2 Stopped Due to 3 timeouts"},
                 {1, 1, 2, 2, 3},
                 nullptr});
    // With either limit one failure is enough, so the scripted reply is never asked for and only
    // TTL 1 is sent. The two runs need different names because GoogleTest refuses a suite with
    // duplicates.
    for (std::uint32_t max : {0u, 1u})
        c.push_back({max == 0 ? "MaxTimeoutZeroEndsAtTheFirstFailure"
                              : "MaxTimeoutOneEndsAtTheFirstFailure",
                     "scripted",
                     kDest,
                     "fail 11010; reply 198.51.100.2 0 1",
                     1000,
                     max,
                     0,
                     1,
                     {harness::pingingLine(kDest), kTimedOut,
                      "Trace to 198.51.100.2 Stopped Due to " + std::to_string(max) + " timeouts"},
                     {1},
                     nullptr});
    // The setting is stored unsigned but compared and printed as signed: 0xFFFFFFFF is -1, which
    // the first failure already passes. Taken as unsigned, it would let about four billion
    // failures through.
    c.push_back({"NegativeMaxTimeoutEndsAtTheFirstFailure",
                 "scripted",
                 kDest,
                 "fail 11010",
                 1000,
                 0xFFFFFFFFu,
                 0,
                 1,
                 {harness::pingingLine(kDest), kTimedOut,
                  "Trace to 198.51.100.2 Stopped Due to -1 timeouts"},
                 {1},
                 nullptr});
    // Two failed probes of 3,000,000,000 ms each pass 2^32 in their sum.
    c.push_back({"AverageOfHugeTimeoutsDoesNotWrap",
                 "scripted",
                 kDest,
                 "2*fail 11010; reply 192.0.2.1 11013 1000 64",
                 3000000000u,
                 3,
                 0,
                 1,
                 {harness::pingingLine(kDest), kTimedOut, kTimedOut,
                  reply("192.0.2.1", 0, 1000, 64, 2000000333), kTimedOut,
                  "Trace to 198.51.100.2 Stopped Due to 3 timeouts"},
                 {1, 1, 1, 2},
                 nullptr});
    // A trace stopped by request still returns 1 and adds no line of its own about the stop.
    c.push_back({"StopBeforeTheFirstProbeLogsOnlyTheStartLine",
                 "scripted",
                 kDest,
                 "reply 198.51.100.2 0 1",
                 1000,
                 5,
                 1,
                 1,
                 {harness::pingingLine(kDest)},
                 {},
                 nullptr});
    // Status 0 ends the trace whoever sent it. The address that answered, not the one asked for,
    // is what stands in the log and the tree.
    c.push_back(
        {"EchoReplyFromAnotherAddressCompletes",
         "scripted",
         kDest,
         "reply 192.0.2.1 0 3 64",
         1000,
         5,
         0,
         1,
         {harness::pingingLine(kDest), reply("192.0.2.1", 32, 3, 64, 3), harness::completeLine(1)},
         {1},
         nullptr,
         "<LocalHost> [0] + open\n  (192.0.2.1) [0] sel\n"});
    // The other half of the rule: status 11003 does not end the trace although the destination
    // itself sent it. Its reply shows 0 bytes, and the next TTL is tried, so the tree gets the
    // same address on two levels.
    c.push_back({"ErrorFromTheDestinationGoesOn",
                 "scripted",
                 kDest,
                 "reply 198.51.100.2 11003 2 60; reply 198.51.100.2 0 3 60",
                 1000,
                 5,
                 0,
                 1,
                 {harness::pingingLine(kDest), reply(kDest, 0, 2, 60, 2),
                  reply(kDest, 32, 3, 60, 3), harness::completeLine(2)},
                 {1, 2},
                 nullptr,
                 "<LocalHost> [0] + open\n  (198.51.100.2) [5] + open\n"
                 "    (198.51.100.2) [5] sel\n"});
    {
        // The TTL behaves as one byte: after 255 comes 0, then 1. The 256 expired replies use TTLs
        // 1 to 255 and 0, so the destination answers the 257th request, which carries TTL 1, and
        // the complete line reports 1 hop.
        std::vector<int> ttls = range(1, 255);
        ttls.insert(ttls.end(), {0, 1});
        std::vector<std::string> lines{harness::pingingLine(kDest)};
        lines.insert(lines.end(), 256, reply("192.0.2.1", 0, 0, 64, 0));
        lines.push_back(reply(kDest, 32, 1, 64, 1));
        lines.push_back(harness::completeLine(1));
        c.push_back({"TtlWrapsFrom255ToZero", "scripted", kDest,
                     "256*reply 192.0.2.1 11013 0 64; reply 198.51.100.2 0 1 64", 1000, 5, 0, 1,
                     lines, ttls, nullptr});
    }
    // The handle is closed after the complete line is logged, and a failed close does not change
    // the result of 1.
    c.push_back({"CloseFailureIsLoggedLast",
                 "scripted",
                 kDest,
                 "reply 198.51.100.2 0 1 64; close-fails 11001",
                 1000,
                 5,
                 0,
                 1,
                 {harness::pingingLine(kDest), reply(kDest, 32, 1, 64, 1), harness::completeLine(1),
                  "Error closing ICMP handle, err: IP_BUF_TOO_SMALL (11001)"},
                 {1},
                 nullptr});
    // The 100 ms sleep keeps the trace running long enough for the watching thread to read the
    // title. Without a host name the title shows the bare address.
    c.push_back({"AllOnesAddressNeedsNoLookup",
                 "scripted",
                 "255.255.255.255",
                 "sleep 100; reply 192.0.2.1 0 1 64",
                 1000,
                 5,
                 0,
                 1,
                 {harness::pingingLine("255.255.255.255"), reply("192.0.2.1", 32, 1, 64, 1),
                  harness::completeLine(1)},
                 {1},
                 "Hopskein - 255.255.255.255"});
    // With a name for the address, the start line puts the address in square brackets after the
    // name, while the title puts it in parentheses before the name.
    c.push_back({"HostEntryNamesTitleAndStartLine",
                 "scripted",
                 "localhost",
                 "sleep 100; reply 127.0.0.1 0 1 64",
                 1000,
                 5,
                 0,
                 1,
                 {"Pinging localhost [127.0.0.1] with 32 bytes of data:",
                  reply("127.0.0.1", 32, 1, 64, 1), harness::completeLine(1)},
                 {1},
                 "Hopskein - (127.0.0.1) localhost"});
    // The message begins with a space because the empty address stands in front of it. A failed
    // lookup returns 0 and, unlike a trace that ran, logs no start line.
    c.push_back({"EmptyTextFailsItsLookup",
                 "scripted",
                 "",
                 "",
                 1000,
                 5,
                 0,
                 0,
                 {" is an invalid address or hostname (err: 11001)"},
                 {},
                 nullptr});
    // Static because the case keeps only the pointer from c_str(), which is used long after this
    // function has returned.
    static const std::string longName(255, 'x');
    // The 255 characters fill the line, so the words about an invalid address that would follow
    // them are cut off altogether.
    c.push_back({"LineOfALongTextIsCutToItsBuffer",
                 "scripted",
                 longName.c_str(),
                 "",
                 1000,
                 5,
                 0,
                 0,
                 {longName},
                 {},
                 nullptr});
    // The address is valid here and still no start line is logged: the module must load before the
    // trace announces itself.
    c.push_back({"UnreadableModuleFailsToLoad",
                 "broken",
                 kDest,
                 "",
                 1000,
                 5,
                 0,
                 0,
                 {"LoadLibrary() failed: Unable to locate ICMP.DLL!"},
                 {},
                 nullptr});
    // This module loads but lacks a function the tracer needs. The trace must still release it,
    // which the test checks through moduleLoaded.
    c.push_back({"MissingEntryPointFailsTheBinding",
                 "no-send",
                 kDest,
                 "",
                 1000,
                 5,
                 0,
                 0,
                 {"GetProcAddr() failed for at least one function."},
                 {},
                 nullptr});
    // The last step that can fail before the start line. Module and socket layer are in use by
    // then and must be given back without a handle to close.
    c.push_back({"HandleThatDoesNotOpenFails",
                 "scripted",
                 kDest,
                 "open-fails 11006",
                 1000,
                 5,
                 0,
                 0,
                 {"IcmpCreateFile() failed, err: IP_NO_RESOURCES (11006)"},
                 {},
                 nullptr});
    return c;
}

class TraceLines : public ::testing::TestWithParam<TraceCase> {};

// Runs one case from the worker and checks lines, result, TTLs and title, then that neither a
// socket start nor the loaded module is left over. The settings, the stop request and the script
// are global, so they are set before the trace begins.
TEST_P(TraceLines, LogsItsLinesAndReleasesEverything) {
    const TraceCase& tc = GetParam();
    harness::runWithWorker([&](Window window) {
        SettingsValues.Timeout = tc.timeout;
        SettingsValues.MaxTimeout = tc.maxTimeout;
        stopRequested = static_cast<std::uint32_t>(tc.stopBefore);
        harness::useEchoModule(tc.variant);
        harness::setEchoScript(tc.script);
        std::atomic<bool> done{false};
        std::string titleSeen;
        // Keeps the first title that differs from the idle one. Only this thread writes titleSeen,
        // and it is read after the join, so the string needs no lock. A case that names a title
        // needs a script slow enough for this loop to catch it.
        std::thread watch([&] {
            while (!done && titleSeen.empty())
                if (std::string t = windowText(window); t != "Hopskein")
                    titleSeen = t;
        });
        TraceResult r = harness::runTrace(window, tc.address);
        // Ends the watcher when the title never changed, as in a trace that fails before it
        // starts; without it the join would wait forever.
        done = true;
        watch.join();
        // The request is global and would stop the traces of later tests too.
        stopRequested = 0;
        EXPECT_EQ(r.result, tc.result);
        EXPECT_EQ(r.lines, tc.lines);
        if (!tc.ttls.empty() || tc.stopBefore) {
            EXPECT_EQ(harness::sentTtls(r.calls), tc.ttls);
        }
        expectEverySend(r.calls, tc.timeout);
        // The title must be back to the idle one by the time the trace returns.
        EXPECT_EQ(r.title, "Hopskein");
        if (tc.title) {
            EXPECT_EQ(titleSeen, tc.title);
        }
        if (!tc.tree.empty()) {
            EXPECT_EQ(harness::dumpTree(window), tc.tree);
        }
        EXPECT_EQ(r.socketStarts, 0);
        EXPECT_FALSE(r.moduleLoaded);
    });
}

// The case's name becomes part of the test's name, so it must be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Scripted, TraceLines, ::testing::ValuesIn(traceCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A code outside the status table shows its box from the worker; the trace
// logs the line and goes on only once the box is closed, while the window
// keeps serving the user.
TEST(TraceRoute, OtherErrorBoxHoldsUpOnlyTheTrace) {
    harness::runWithWorker([](Window window) {
        harness::useEchoModule("scripted");
        harness::setEchoScript("fail 87; reply 198.51.100.2 0 1 64");
        // The trace blocks this worker while the box is open, so a second thread has to play the
        // user.
        std::thread user([window] {
            std::vector<test::MessageBoxInfo> boxes;
            pollUntil([&] {
                // The boxes belong to the UI thread, so the list is fetched there and copied out.
                harness::onUi([&] { boxes = test::messageBoxes(); });
                return !boxes.empty();
            });
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].caption, "Other Error");
            EXPECT_EQ(boxes[0].text, systemMessage(87));
            // The failure's line is not in the log yet: it comes only after the box is closed.
            EXPECT_EQ(harness::logLines(window),
                      std::vector<std::string>{harness::pingingLine(kDest)});
            // The window is usable meanwhile.
            EXPECT_EQ(setDialogItemText(window, res::AddressEdit, "typed meanwhile"), 1);
            EXPECT_EQ(dialogItemText(window, res::AddressEdit), "typed meanwhile");
            // Lets the waiting trace go on; until then runTrace below does not return.
            harness::onUi([] { test::dismissMessageBox(); });
        });
        TraceResult r = harness::runTrace(window, kDest);
        user.join();
        EXPECT_EQ(r.result, 1);
        // The failed probe counts its whole timeout here too: (1000 + 1) / 2 = 500. Both requests
        // go out with TTL 1, since a failure does not raise it.
        EXPECT_EQ(r.lines, (std::vector<std::string>{
                               harness::pingingLine(kDest), "IcmpSendEcho() failed, err: (87) ",
                               reply(kDest, 32, 1, 64, 500), harness::completeLine(1)}));
        EXPECT_EQ(harness::sentTtls(r.calls), (std::vector<int>{1, 1}));
    });
}

// Every request waits the Timeout taken before the module was loaded; each
// average uses the setting as it is when its reply comes.
TEST(TraceRoute, TimeoutChangedDuringATraceCountsForAveragesOnly) {
    harness::runWithWorker([](Window window) {
        SettingsValues.Timeout = 1000;
        harness::useEchoModule("scripted");
        // The first request is held for 200 ms, and the other thread changes the setting after 100
        // ms. The change thus falls after the trace took its wait and before the first average is
        // worked out.
        harness::setEchoScript("sleep 200; fail 11010; reply 192.0.2.1 11013 10 64;"
                               "reply 198.51.100.2 0 1 64");
        std::thread settings([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            SettingsValues.Timeout = 500;
        });
        TraceResult r = harness::runTrace(window, kDest);
        settings.join();
        // The failed probe waited 1000 ms but is counted with the new 500: (500 + 10) / 2 = 255.
        // The old setting would give 505.
        EXPECT_EQ(r.lines,
                  (std::vector<std::string>{harness::pingingLine(kDest), kTimedOut,
                                            reply("192.0.2.1", 0, 10, 64, 255),
                                            reply(kDest, 32, 1, 64, 1), harness::completeLine(2)}));
        expectEverySend(r.calls, 1000);
    });
}

// The table's codes give their texts and no box; any other code, compared as
// a signed number, gives its number and a box with the system's text for it
// (or one naming the code when the system has none).
TEST(StatusText, TableCodesOrANumberAndABox) {
    harness::runWithWorker([](Window) {
        // Guards seen, which the UI thread fills and this worker clears and reads.
        std::mutex seenLock;
        std::vector<test::MessageBoxInfo> seen;
        std::atomic<bool> done{false};
        // StatusText does not return while its box is open, so this thread closes each box as it
        // appears, looking every 2 ms until done is set.
        std::thread user([&] {
            while (!done.load()) {
                // Seen before it is closed, so before StatusText returns.
                harness::onUi([&] {
                    std::vector<test::MessageBoxInfo> boxes = test::messageBoxes();
                    if (boxes.empty())
                        return;
                    std::lock_guard<std::mutex> hold(seenLock);
                    seen.push_back(boxes[0]);
                    test::dismissMessageBox();
                });
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        // 11000 and 11023 lie just outside the two ends of the table, 11001 and 11022. 0xFFFFFFFF
        // shows that the number is printed as signed.
        const struct {
            std::uint32_t code;
            const char* text;
        } cases[] = {{11001, "IP_BUF_TOO_SMALL (11001)"},
                     {11013, "IP_TTL_EXPIRED_TRANSIT (11013)"},
                     {11022, "IP_UNLOAD (11022)"},
                     {11000, "(11000) "},
                     {11023, "(11023) "},
                     {0, "(0) "},
                     {87, "(87) "},
                     {0xFFFFFFFFu, "(-1) "}};
        for (const auto& c : cases) {
            {
                std::lock_guard<std::mutex> hold(seenLock);
                // A box left from the case before would be counted for this one.
                seen.clear();
            }
            char out[kStatusTextSize];
            StatusText(c.code, out);
            EXPECT_STREQ(out, c.text);
            // Taken only after StatusText has returned: the UI thread needs this lock to record
            // the box before closing it, so holding it during the call would block both.
            std::lock_guard<std::mutex> hold(seenLock);
            // Only the texts of codes outside the table begin with a parenthesis, so the first
            // character tells whether a box is expected.
            if (c.text[0] != '(') {
                EXPECT_TRUE(seen.empty()) << c.code;
                continue;
            }
            EXPECT_EQ(seen.size(), 1u) << c.code;
            // The check above reports a missing box but does not stop the test, and seen[0] needs
            // an entry.
            if (seen.empty())
                continue;
            // For 0xFFFFFFFF without a system text the box must read "Unknown error -1.".
            std::string message = systemMessage(c.code);
            if (message.empty())
                message =
                    "Unknown error " + std::to_string(static_cast<std::int32_t>(c.code)) + ".";
            EXPECT_EQ(seen[0].text, message);
            EXPECT_EQ(seen[0].caption, "Other Error");
        }
        done = true;
        user.join();
    });
}

} // namespace
