// The Settings dialog closed while a trace runs: the user's new Timeout is
// in use at once for the averages, while the running trace's requests keep
// the wait it took at its start.
#include "app_harness.h"
#include "trace_harness.h"

#include "../unit/config_folder.h"
#include "platform/ui/ui_test.h"
#include "resources/resource.h"
#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace platform;
using harness::TraceResult;

namespace {

constexpr const char* kDest = "198.51.100.2";

// Each test has a settings folder of its own.
class TraceSettings : public ConfigFolder {
protected:
    void SetUp() override {
        ConfigFolder::SetUp();
        useFile(kSettingsFile);
    }
};

// Serves the UI thread's events, and with them a trace's calls, until done()
// holds or about ten seconds have passed.
bool serveUntil(const std::function<bool()>& done) {
    for (int waited = 0; waited < 10000 && !done(); waited += 5)
        test::processEvents(5);
    return done();
}

// Traces kDest on a worker thread, as a trace run does, while the UI thread
// carries out during() inside the main window's loop and then serves the
// trace until it ends.
TraceResult traceWhile(Window main, const std::function<void()>& during) {
    TraceResult result;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = harness::runTrace(main, kDest);
        done = true;
    });
    during();
    EXPECT_TRUE(serveUntil([&] { return done.load(); }));
    worker.join();
    return result;
}

// The waits of the recorded requests, in order.
std::vector<std::string> sentTimeouts(const std::vector<std::string>& calls) {
    std::vector<std::string> waits;
    for (const std::string& c : calls)
        if (std::size_t at = c.find(" timeout="); c.rfind("send", 0) == 0 && at != c.npos)
            waits.push_back(c.substr(at + 9, c.find(' ', at + 9) - at - 9));
    return waits;
}

} // namespace

TEST_F(TraceSettings, NewTimeoutCountsForTheNextAverageButNotForTheRunningTracesWaits) {
    // The second request, after one that timed out, is held until the user
    // has closed the dialog; its reply's average then counts the failed
    // probe with the new Timeout: (500 + 10) / 2, not (1000 + 10) / 2.
    const std::string held = root + "/second-request";
    SettingsValues.Timeout = 1000;
    SettingsValues.MaxTimeout = 5;
    harness::useEchoModule("scripted");
    harness::setEchoScript("fail 11010; hold " + held +
                           "; reply 192.0.2.1 11013 10 64; reply 198.51.100.2 0 1 64");
    harness::runMainWindow([&](Window main) {
        TraceResult first = traceWhile(main, [&] {
            ASSERT_TRUE(serveUntil([&] { return std::filesystem::exists(held); }));
            test::whenIdle([&] {
                Window dialog = test::findDialog(res::SettingsDialog);
                ASSERT_NE(dialog, nullptr);
                Window timeout = dialogItem(dialog, res::TimeoutField);
                setFocus(timeout);
                editSetSelection(timeout, 0, -1);
                test::pressKey(timeout, test::VK_DELETE);
                test::typeText(timeout, "500");
                test::clickButton(dialogItem(dialog, res::SettingsCloseButton));
                if (test::findDialog(res::SettingsDialog) == dialog)
                    endDialog(dialog, 0);
            });
            EXPECT_EQ(test::pickMenu(main, "&Settings"), 1);
            EXPECT_EQ(SettingsValues.Timeout.load(), 500u);
            EXPECT_NE(get().find("\nTimeout=500\n"), std::string::npos);
            std::filesystem::remove(held);
        });
        std::filesystem::remove(held);
        EXPECT_EQ(first.result, 1);
        EXPECT_EQ(first.lines, (std::vector<std::string>{
                                   "Pinging 198.51.100.2 with 32 bytes of data:",
                                   "IcmpSendEcho() failed, err: IP_REQ_TIMED_OUT (11010)",
                                   "Reply from 192.0.2.1: bytes=0 time=10ms TTL=64 Avg time=255ms",
                                   "Reply from 198.51.100.2: bytes=32 time=1ms TTL=64 Avg time=1ms",
                                   "Traceroute complete: Destination is 2 hops away"}));
        EXPECT_EQ(sentTimeouts(first.calls), (std::vector<std::string>{"1000", "1000", "1000"}));

        // The next trace takes the new Timeout as its wait.
        harness::setEchoScript("reply 198.51.100.2 0 1 64");
        TraceResult next = traceWhile(main, [] {});
        EXPECT_EQ(sentTimeouts(next.calls), std::vector<std::string>{"500"});
    });
}

TEST_F(TraceSettings, ATraceGoesOnWhileSettingsAndAboutAreOpen) {
    // The trace runs while the UI thread sits in the About dialog's own loop,
    // opened over a Settings dialog; that loop serves the trace's window
    // calls, and the trace's worker closes About once it has ended.
    SettingsValues.Timeout = 1000;
    SettingsValues.MaxTimeout = 5;
    harness::useEchoModule("scripted");
    harness::setEchoScript("reply 192.0.2.1 11013 10 64; reply 198.51.100.2 0 1 64");
    harness::runMainWindow([&](Window main) {
        TraceResult r;
        std::thread worker;
        test::whenIdle([&] {
            Window settings = test::findDialog(res::SettingsDialog);
            ASSERT_NE(settings, nullptr);
            test::whenIdle([&] {
                Window about = test::findDialog(res::AboutDialog);
                ASSERT_NE(about, nullptr);
                worker = std::thread([&r, main, about] {
                    r = harness::runTrace(main, kDest);
                    endDialog(about, 0);
                });
            });
            EXPECT_EQ(test::pickMenu(main, "&Help/&About"), 1);
            worker.join();
            EXPECT_EQ(test::findDialog(res::SettingsDialog), settings);
            endDialog(settings, 0);
        });
        EXPECT_EQ(test::pickMenu(main, "&Settings"), 1);
        EXPECT_EQ(r.result, 1);
        EXPECT_EQ(r.lines.size(), 4u);
        EXPECT_EQ(r.lines.back(), "Traceroute complete: Destination is 2 hops away");
        EXPECT_NE(harness::dumpTree(main).find("198.51.100.2"), std::string::npos);
    });
}
