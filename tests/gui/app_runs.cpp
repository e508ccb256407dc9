// Trace runs, the address history and completion in the real main window,
// driven with keys, clicks and double-clicks, with the scripted echo module.
#include "app_harness.h"
#include "runs_driving.h"
#include "trace_harness.h"

#include "app/address_history.h"
#include "app/trace_run.h"
#include "platform/ui/ui_test.h"
#include "resources/resource.h"
#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <fstream>
#include <string>
#include <vector>

using namespace platform;
using namespace runs;

namespace {
// 1: the next thread that any code asks for is refused, as the system
// refuses one when it has run out of threads.
std::atomic<int> failNextThread{0};
} // namespace

// Stands in front of the system's pthread_create for the whole program.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                              void* arg) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (failNextThread.exchange(0) != 0)
        return EAGAIN;
    return next(thread, attr, start, arg);
}

namespace {

constexpr const char* kDest = "198.51.100.2";

std::string pinging(const std::string& dest) {
    return "Pinging " + dest + " with 32 bytes of data:";
}

// Two hops at once: a router and the destination.
constexpr const char* kQuickRoute = "reply 192.0.2.1 11013 1 64; reply 198.51.100.2 0 2 60";

// hops routers, each answering after ms, then the destination: a run that
// lasts until it is stopped, as far as a test is concerned.
std::string slowRoute(int hops = 40, int ms = 25) {
    std::string s;
    for (int i = 1; i <= hops; ++i)
        s += "sleep " + std::to_string(ms) + "; reply 192.0.2." + std::to_string(i) +
             " 11013 1 64; ";
    return s + "reply 198.51.100.2 0 1 60";
}

// The lists and the menu stay usable in every state.
void expectListsEnabled(Window window) {
    for (int id : {res::LogPane, res::RouteTreeView, res::AddressHistory})
        EXPECT_EQ(isWindowEnabled(item(window, id)), 1) << id;
}

void addEntries(Window window, const std::vector<const char*>& entries) {
    for (const char* e : entries)
        listAddString(item(window, res::AddressHistory), e);
}

// The process's address space in kB: a thread that ends without being
// released keeps its stack mapped.
long addressSpaceKb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmSize:", 0) == 0)
            return std::stol(line.substr(7));
    return -1;
}

// The stack a new thread gets, in kB.
long defaultStackKb() {
    pthread_attr_t attr;
    std::size_t size = 0;
    pthread_getattr_default_np(&attr);
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
    return static_cast<long>(size / 1024);
}

class Runs : public ::testing::Test {
protected:
    void SetUp() override {
        harness::useEchoModule("scripted");
        harness::setEchoScript(kQuickRoute);
    }
};

} // namespace

// ---- The run state --------------------------------------------------------

TEST_F(Runs, ControlsGoFromIdleToRunningToStoppingAndBack) {
    harness::setEchoScript(slowRoute());
    harness::runMainWindow([](Window window) {
        EXPECT_EQ(runState(window), "idle");
        listAddString(item(window, res::LogPane), "a line of the last run");
        traceTyped(window, kDest);
        EXPECT_EQ(runState(window), "running");
        EXPECT_NE(workerHandle.load(), 0u);
        expectListsEnabled(window);
        ASSERT_TRUE(test::waitUntil([&] { return harness::logLines(window).size() >= 3; }));
        EXPECT_EQ(harness::logLines(window).front(), pinging(kDest));
        EXPECT_EQ(windowText(window), std::string("Hopskein - ") + kDest);

        test::clickButton(item(window, res::CloseButton));
        EXPECT_EQ(runState(window), "stopping");
        EXPECT_EQ(stopRequested.load(), 1u);
        expectListsEnabled(window);
        ASSERT_TRUE(waitForRunEnd());
        EXPECT_EQ(runState(window), "idle");
        EXPECT_EQ(windowText(window), "Hopskein");
        const std::vector<std::string> lines = harness::logLines(window);
        EXPECT_LT(lines.size(), 20u); // ended long before the destination
        EXPECT_EQ(lines.back().rfind("Reply from 192.0.2.", 0), 0u) << lines.back();
        EXPECT_EQ(stopRequested.load(), 1u); // until the next start
        EXPECT_NE(test::findDialog(res::MainDialog), nullptr);
    });
}

TEST_F(Runs, StartsDoNothingWhileARunIsActive) {
    harness::setEchoScript(slowRoute(10));
    harness::runMainWindow([](Window window) {
        traceTyped(window, kDest);
        const ThreadHandle run = workerHandle.load();
        ASSERT_TRUE(test::waitUntil([&] { return harness::logLines(window).size() >= 2; }));
        // Enter where no push button has the focus sends the start command.
        setFocus(item(window, res::LogPane));
        test::pressKey(item(window, res::LogPane), test::VK_RETURN);
        EXPECT_EQ(test::pickMenu(window, "&Trace/Trace This"), 1);
        EXPECT_EQ(test::pickMenu(window, "&Trace/Trace list"), 1);
        test::clickButton(item(window, res::TraceListButton));
        test::processEvents(50);
        EXPECT_EQ(workerHandle.load(), run);
        EXPECT_EQ(runState(window), "running");
        EXPECT_GE(harness::logLines(window).size(), 2u); // not emptied by a second start
        ASSERT_TRUE(waitForRunEnd());
        test::processEvents(50);
        EXPECT_EQ(workerHandle.load(), 0u);
        const std::vector<std::string> lines = harness::logLines(window);
        EXPECT_EQ(lines.size(), 13u); // one trace: start, ten routers, destination, end
        EXPECT_EQ(lines.front(), pinging(kDest));
        EXPECT_EQ(lines.back(), "Traceroute complete: Destination is 11 hops away");
    });
}

// The address field had the focus when Enter started the run; disabled, it
// gives the focus to no control, so Enter again (the user pressing it twice)
// sends the start command, which does nothing, and never presses Stop.
TEST_F(Runs, EnterAgainAfterAStartDoesNothing) {
    harness::setEchoScript(slowRoute(10));
    harness::runMainWindow([](Window window) {
        traceTyped(window, kDest);
        const ThreadHandle run = workerHandle.load();
        ASSERT_NE(run, 0u);
        test::processEvents(50); // the worker's first calls, and the window's own events
        EXPECT_EQ(dialogItemId(focusWindow()), 0);
        test::pressKey(window, test::VK_RETURN);
        test::processEvents(50);
        EXPECT_EQ(workerHandle.load(), run);
        EXPECT_EQ(runState(window), "running");
        EXPECT_EQ(stopRequested.load(), 0u);
        ASSERT_TRUE(waitForRunEnd());
    });
}

namespace {

enum class CloseBy { Button, Escape, CloseBox, ExitMenu };

void closeBy(Window window, CloseBy how) {
    switch (how) {
    case CloseBy::Button:
        test::clickButton(item(window, res::CloseButton));
        break;
    case CloseBy::Escape:
        test::pressKey(window, test::VK_ESCAPE);
        break;
    case CloseBy::CloseBox:
        test::clickCloseBox(window);
        break;
    case CloseBy::ExitMenu:
        test::pickMenu(window, "&Trace/E&xit");
        break;
    }
}

} // namespace

TEST_F(Runs, EveryCloseStopsARunRepeatsHarmlesslyAndEndsTheWindowWhenIdle) {
    harness::setEchoScript(slowRoute());
    for (CloseBy how : {CloseBy::Button, CloseBy::Escape, CloseBy::CloseBox, CloseBy::ExitMenu}) {
        SCOPED_TRACE(static_cast<int>(how));
        harness::runMainWindow([&](Window window) {
            traceTyped(window, kDest);
            ASSERT_TRUE(test::waitUntil([&] { return harness::logLines(window).size() >= 2; }));
            closeBy(window, how);
            EXPECT_EQ(runState(window), "stopping");
            closeBy(window, how); // the button is disabled; the others ask again
            test::pickMenu(window, "&Trace/E&xit");
            EXPECT_EQ(runState(window), "stopping");
            EXPECT_EQ(test::findDialog(res::MainDialog), window);
            ASSERT_TRUE(waitForRunEnd());
            EXPECT_EQ(runState(window), "idle");
            closeBy(window, how);
            test::processEvents();
            EXPECT_EQ(test::findDialog(res::MainDialog), nullptr);
        });
    }
}

// Close commands keep coming while runs end: each is served either before
// the end (a stop request) or after it (the end of the window), so no run
// ever leaves "Stopping" on a disabled button behind.
TEST_F(Runs, ACloseCommandAtTheEndOfARunNeverStrandsTheWindow) {
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        harness::runMainWindow([&](Window window) {
            traceTyped(window, kDest);
            int closes = 0;
            while (test::findDialog(res::MainDialog) == window && closes < 100000) {
                if (workerHandle.load() == 0) {
                    ASSERT_EQ(runState(window), "idle");
                }
                test::pickMenu(window, "&Trace/E&xit");
                ++closes;
                if (test::findDialog(res::MainDialog) != window)
                    break;
                if (workerHandle.load() == 0) {
                    ASSERT_EQ(runState(window), "idle");
                }
                test::processEvents();
            }
            EXPECT_EQ(test::findDialog(res::MainDialog), nullptr);
        });
    }
}

TEST_F(Runs, SingleRunEndFocusesTheAddressWithItsWholeTextSelected) {
    harness::runMainWindow([](Window window) {
        traceTyped(window, kDest);
        ASSERT_TRUE(waitForRunEnd());
        Window edit = item(window, res::AddressEdit);
        ASSERT_TRUE(test::waitUntil([&] { return focusWindow() == edit; }, 2000));
        int start = -1, end = -1;
        editSelection(edit, &start, &end);
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, 12);
        EXPECT_EQ(harness::logLines(window).back(),
                  "Traceroute complete: Destination is 2 hops away");
    });
}

namespace {

// Starts a run with the Trace This button while no thread can be made and
// returns the message boxes it showed.
std::vector<test::MessageBoxInfo> failToStart(Window window) {
    std::vector<test::MessageBoxInfo> boxes;
    test::whenIdle([&] {
        boxes = test::messageBoxes();
        test::dismissMessageBox();
    });
    failNextThread = 1; // the next thread made is the run's
    test::clickButton(item(window, res::TraceThisButton));
    return boxes;
}

} // namespace

TEST_F(Runs, AThreadThatCannotBeMadeIsReportedAndTheMenuOrCloseGoesOn) {
    harness::runMainWindow([](Window window) {
        typeAddress(window, kDest);
        std::vector<test::MessageBoxInfo> boxes = failToStart(window);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "**** Failed to create Thread ****");
        EXPECT_EQ(boxes[0].caption, "Error");
        EXPECT_FALSE(boxes[0].errorIcon);
        EXPECT_EQ(workerHandle.load(), 0u);
        EXPECT_EQ(runState(window), "running"); // nothing undone

        // The menu starts a run as from idle, and its end restores the idle state.
        EXPECT_EQ(test::pickMenu(window, "&Trace/Trace This"), 1);
        EXPECT_NE(workerHandle.load(), 0u);
        ASSERT_TRUE(waitForRunEnd());
        EXPECT_EQ(runState(window), "idle");
        EXPECT_EQ(harness::logLines(window).front(), pinging(kDest));
        EXPECT_EQ(historyEntries(window), std::vector<std::string>{kDest});

        // From a failed start, Close ends the window.
        boxes = failToStart(window);
        EXPECT_EQ(boxes.size(), 1u);
        test::pressKey(window, test::VK_ESCAPE);
        test::processEvents();
        EXPECT_EQ(test::findDialog(res::MainDialog), nullptr);
    });
}

TEST_F(Runs, ThousandRunsLeaveThreadsAndDescriptorsAsTheyWere) {
    harness::setEchoScript("reply 198.51.100.2 0 1 60");
    harness::runMainWindow([](Window window) {
        typeAddress(window, kDest);
        Window start = item(window, res::TraceThisButton);
        // A run's worker may still be on its way out after the run's end:
        // the count once it is gone, or once ms have passed.
        auto threadsWithoutWorkers = [](int expected, int ms) {
            test::waitUntil([&] { return harness::ownThreads() <= expected; }, ms);
            return harness::ownThreads();
        };
        const int before = harness::ownThreads();
        test::clickButton(start); // the first run loads what stays loaded
        ASSERT_TRUE(waitForRunEnd());
        const int threads = threadsWithoutWorkers(before, 2000);
        const int fds = harness::openDescriptors();
        const long spaceKb = addressSpaceKb();
        for (int i = 0; i < 1000; ++i) {
            test::clickButton(start);
            ASSERT_NE(workerHandle.load(), 0u) << i;
            ASSERT_TRUE(waitForRunEnd()) << i;
        }
        EXPECT_EQ(threadsWithoutWorkers(threads, 5000), threads);
        EXPECT_EQ(harness::openDescriptors(), fds);
        // A stack kept after its thread ended would hold its whole size;
        // what the system keeps (its cache of stacks, a sanitizer's records
        // of ended threads) stays well below half a stack per run.
        const long grownKb = addressSpaceKb() - spaceKb;
        std::printf("after 1000 runs: address space %+ld kB, threads %+d, descriptors %+d\n",
                    grownKb, harness::ownThreads() - threads, harness::openDescriptors() - fds);
        EXPECT_LT(grownKb, 1000 * (defaultStackKb() / 2));
        EXPECT_EQ(historyEntries(window), std::vector<std::string>{kDest});
    });
}

// ---- What a single run remembers -----------------------------------------

TEST_F(Runs, AStoppedSingleRunStillRemembersItsAddress) {
    harness::setEchoScript(slowRoute());
    harness::runMainWindow([](Window window) {
        // Stopped before its first probe: the worker's first call waits for
        // this thread, so the stop comes first.
        traceTyped(window, kDest);
        test::clickButton(item(window, res::CloseButton));
        ASSERT_TRUE(waitForRunEnd());
        EXPECT_EQ(harness::logLines(window), std::vector<std::string>{pinging(kDest)});
        // Stopped during its probes.
        traceTyped(window, "192.0.2.77");
        ASSERT_TRUE(test::waitUntil([&] { return harness::logLines(window).size() >= 3; }));
        test::clickButton(item(window, res::CloseButton));
        ASSERT_TRUE(waitForRunEnd());
        EXPECT_EQ(historyEntries(window), (std::vector<std::string>{kDest, "192.0.2.77"}));
    });
}

TEST_F(Runs, EmptyAndOverlongTextsAreTracedAndOnlyWhatResolvedIsRememberedCutTo255) {
    std::string overlong = std::string(kDest) + " ";
    while (overlong.size() < 300)
        overlong += static_cast<char>('0' + overlong.size() % 10);
    harness::runMainWindow([&](Window window) {
        setDialogItemText(window, res::AddressEdit, "");
        test::clickButton(item(window, res::TraceThisButton));
        ASSERT_TRUE(waitForRunEnd());
        EXPECT_EQ(harness::logLines(window),
                  std::vector<std::string>{" is an invalid address or hostname (err: 11001)"});
        EXPECT_TRUE(historyEntries(window).empty());

        setDialogItemText(window, res::AddressEdit, overlong.c_str()); // pasted
        EXPECT_EQ(dialogItemText(window, res::AddressEdit), overlong.substr(0, 255));
        test::clickButton(item(window, res::TraceThisButton));
        ASSERT_TRUE(waitForRunEnd());
        EXPECT_EQ(harness::logLines(window).front(), pinging(kDest));
        EXPECT_EQ(historyEntries(window), std::vector<std::string>{overlong.substr(0, 255)});
    });
}

// Entries equal with letter case ignored are one entry, the first kept as
// it came; spaces count. Called on a worker, as the single run calls it.
TEST(History, RememberAddressKeepsOneEntryPerTextIgnoringCase) {
    harness::runWithWorker([](Window window) {
        for (const char* text :
             {"Gateway", "gateway", "GATEWAY", " gateway", "gateway ", "", "gateway2", " Gateway"})
            rememberAddress(window, text);
        EXPECT_EQ(historyEntries(window),
                  (std::vector<std::string>{"Gateway", " gateway", "gateway ", "gateway2"}));
    });
}

// ---- List runs ------------------------------------------------------------

TEST_F(Runs, ListRunTracesEveryEntryInTurnEvenAfterAFailureOrAStop) {
    harness::setEchoScript(slowRoute(6, 20));
    harness::runMainWindow([](Window window) {
        addEntries(window, {kDest, "192.0.2.50", "192.0.2.51"});
        if (harness::networkIsolated) // a failing lookup asks nobody outside
            addEntries(window, {"no-such-host.invalid"});
        addEntries(window, {"192.0.2.52"});
        listAddString(item(window, res::LogPane), "a line of the last run");
        test::clickButton(item(window, res::TraceListButton));
        EXPECT_EQ(runState(window), "running");
        // The second entry is stopped during its probes, and an entry added
        // meanwhile is not traced: the count was taken at the start.
        const std::string secondHop = "Reply from 192.0.2.2: bytes=0 time=1ms TTL=64 Avg time=1ms";
        ASSERT_TRUE(test::waitUntil([&] {
            const auto lines = harness::logLines(window);
            return lines.size() >= 12 && lines[11] == secondHop;
        }));
        addEntries(window, {"192.0.2.99"});
        test::clickButton(item(window, res::CloseButton));
        ASSERT_TRUE(waitForRunEnd());
        std::vector<std::string> lines = harness::logLines(window);
        ASSERT_GE(lines.size(), 12u);
        EXPECT_EQ(lines[0], pinging(kDest));
        EXPECT_EQ(lines[8], "Traceroute complete: Destination is 7 hops away");
        EXPECT_EQ(lines[9], pinging("192.0.2.50"));
        std::vector<std::string> rest(lines.begin() + 12, lines.end());
        while (!rest.empty() && rest.front().rfind("Reply from 192.0.2.", 0) == 0)
            rest.erase(rest.begin()); // probes already under way when the stop came
        // What the lookup reports depends on the resolver; the line is what counts.
        const std::string invalid = "no-such-host.invalid is an invalid address or hostname";
        for (std::string& line : rest)
            if (line.rfind(invalid, 0) == 0)
                line = invalid;
        std::vector<std::string> expected = {pinging("192.0.2.51")};
        if (harness::networkIsolated)
            expected.push_back(invalid);
        expected.push_back(pinging("192.0.2.52"));
        EXPECT_EQ(rest, expected);
        EXPECT_EQ(runState(window), "idle");
        EXPECT_EQ(historyEntries(window).size(), harness::networkIsolated ? 6u : 5u);
    });
}

TEST_F(Runs, ListRunOfAnEmptyHistoryEmptiesTheLogAndEndsAtOnce) {
    harness::runMainWindow([](Window window) {
        listAddString(item(window, res::LogPane), "a line of the last run");
        test::pickMenu(window, "&Trace/Trace list");
        ASSERT_TRUE(waitForRunEnd());
        EXPECT_TRUE(harness::logLines(window).empty());
        EXPECT_EQ(runState(window), "idle");
    });
}

// ---- Completion -----------------------------------------------------------

namespace {

struct Typed {
    std::string text;
    int start, end;
};

Typed fieldOf(Window window) {
    Typed t{dialogItemText(window, res::AddressEdit), -1, -1};
    editSelection(item(window, res::AddressEdit), &t.start, &t.end);
    return t;
}

void expectField(Window window, const std::string& text, int start, int end) {
    Typed t = fieldOf(window);
    EXPECT_EQ(t.text, text);
    EXPECT_EQ(t.start, start) << t.text;
    EXPECT_EQ(t.end, end) << t.text;
}

} // namespace

TEST(Completion, TypingCompletesFromTheFirstEntryWithTheUntypedRestSelected) {
    struct Case {
        std::vector<const char*> entries;
        std::vector<std::string> keys; // texts typed, or "\b" for Backspace
        std::string text;
        int start, end;
    };
    const Case cases[] = {
        {{"gateway"}, {"g"}, "gateway", 1, 7},
        {{"gateway"}, {"g", "a"}, "gateway", 2, 7},
        {{"gateway"}, {"GAT"}, "gateway", 3, 7},
        {{"gateway"}, {"g", "\b"}, "gateway", 1, 7}, // the completion comes back
        {{"gateway"}, {"gx"}, "gx", 2, 2},
        {{"gateway"}, {" "}, " ", 1, 1}, // nothing to complete from
        {{"gateway2", "gateway"}, {"gateway"}, "gateway2", 7, 8},
        {{"other", "Gateway"}, {"gate"}, "Gateway", 4, 7},
        {{}, {"gate"}, "gate", 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        harness::runMainWindow([&](Window window) {
            addEntries(window, c.entries);
            Window edit = item(window, res::AddressEdit);
            setFocus(edit);
            for (const std::string& k : c.keys) {
                if (k == "\b")
                    test::pressKey(edit, test::VK_BACK);
                else
                    test::typeText(edit, k.c_str());
            }
            expectField(window, c.text, c.start, c.end);
        });
    }
}

TEST(Completion, LeadingBlanksAreSkippedAndAnEmptiedFieldStaysEmpty) {
    harness::runMainWindow([](Window window) {
        addEntries(window, {"gateway"});
        Window edit = item(window, res::AddressEdit);
        setFocus(edit);
        setDialogItemText(window, res::AddressEdit, "  gat"); // pasted in one change
        expectField(window, "gateway", 3, 7);
        editSetSelection(edit, 0, -1);
        test::pressKey(edit, test::VK_BACK);
        expectField(window, "", 0, 0);
        setDialogItemText(window, res::AddressEdit, "\tgat"); // only 0x20 counts as blank
        expectField(window, "\tgat", 4, 4);
    });
}

TEST(Completion, DoubleClickPicksTheEntryAndCompletesItOrDoesNothingWithoutSelection) {
    harness::runMainWindow([](Window window) {
        Window history = item(window, res::AddressHistory);
        Window edit = item(window, res::AddressEdit);
        setDialogItemText(window, res::AddressEdit, "typed");
        setFocus(item(window, res::LogPane));
        test::doubleClickListEntry(history, -1); // an empty list
        expectField(window, "typed", 5, 5);
        EXPECT_NE(focusWindow(), edit);

        addEntries(window, {"gateway2", "gateway"});
        test::doubleClickListEntry(history, -1); // entries, none selected
        EXPECT_EQ(dialogItemText(window, res::AddressEdit), "typed");
        EXPECT_NE(focusWindow(), edit);

        test::doubleClickListEntry(history, 1);
        expectField(window, "gateway2", 0, 8);
        EXPECT_EQ(focusWindow(), edit);
        EXPECT_EQ(completionArmed, 1);
    });
}

TEST_F(Runs, DoubleClickDuringARunChangesTheFieldButNotTheTracedAddress) {
    harness::setEchoScript(slowRoute(5, 20));
    harness::runMainWindow([](Window window) {
        addEntries(window, {"192.0.2.99"});
        traceTyped(window, kDest);
        ASSERT_TRUE(test::waitUntil([&] { return harness::logLines(window).size() >= 2; }));
        test::doubleClickListEntry(item(window, res::AddressHistory), 0);
        EXPECT_EQ(dialogItemText(window, res::AddressEdit), "192.0.2.99");
        EXPECT_EQ(runState(window), "running");
        ASSERT_TRUE(waitForRunEnd());
        EXPECT_EQ(harness::logLines(window).front(), pinging(kDest));
        EXPECT_EQ(historyEntries(window), (std::vector<std::string>{"192.0.2.99", kDest}));
    });
}
