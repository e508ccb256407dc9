// The dialog manager before its application object exists and after it
// ended: every call fails with its stated value at once, on every thread,
// runs nothing, and a caller still waiting when the UI ends is let go. Each
// test runs in a process of its own (the application object is made once).
#include "platform/ui/ui_test.h"

#include "resources/resource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

using namespace platform;

namespace {

// Runs body on a thread of its own and waits up to five seconds for it; a
// body that hangs fails the test and ends the process, as no thread can be
// taken back from a wait that never ends.
void onWorkerWithin(const std::function<void()>& body) {
    struct Shared {
        std::mutex lock;
        std::condition_variable ended;
        bool done = false;
    };
    auto shared = std::make_shared<Shared>();
    std::thread([shared, body] {
        body();
        std::lock_guard<std::mutex> hold(shared->lock);
        shared->done = true;
        shared->ended.notify_all();
    }).detach();
    std::unique_lock<std::mutex> hold(shared->lock);
    if (!shared->ended.wait_for(hold, std::chrono::seconds(5), [&] { return shared->done; })) {
        ADD_FAILURE() << "the call hung";
        std::_Exit(1);
    }
}

std::atomic<int> ran{0};
void count(void*) {
    ++ran;
}

// The calls that carry work to the UI thread, with no UI to carry it.
void expectEveryCallFails() {
    ran = 0;
    EXPECT_EQ(callOnUiThread(count, nullptr), 0);
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(messageBox(nullptr, "text", "caption", MB_OK), 0);
    EXPECT_EQ(dialogBoxParam(moduleInstance(), res::AboutDialog, nullptr, nullptr, 0), -1);
    EXPECT_EQ(listCount(nullptr), LB_ERR);
    EXPECT_EQ(isUiThread(), 0);
}

} // namespace

TEST(UiLifetime, BeforeTheUiExistsEveryCallFailsOnEveryThread) {
    expectEveryCallFails();
    onWorkerWithin(expectEveryCallFails);
}

TEST(UiLifetime, AfterTheUiEndedEveryCallFailsOnEveryThread) {
    test::startApplication();
    EXPECT_EQ(callOnUiThread(count, nullptr), 1);
    test::endApplication();
    expectEveryCallFails();
    onWorkerWithin(expectEveryCallFails);
}

// A worker waiting for the UI thread when the UI ends gets the failure value:
// a message box that was shown and a call that was never served.
TEST(UiLifetime, CallersStillWaitingWhenTheUiEndsAreLetGo) {
    test::startApplication();
    std::atomic<int> boxResult{-1}, callResult{-1};
    std::thread box([&] { boxResult = messageBox(nullptr, "still open", "Box", MB_OK); });
    EXPECT_TRUE(test::waitUntil([] { return test::messageBoxes().size() == 1; }));
    ran = 0;
    std::thread call([&] { callResult = callOnUiThread(count, nullptr); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the call is queued, unserved
    test::endApplication();
    onWorkerWithin([&] {
        box.join();
        call.join();
    });
    EXPECT_EQ(boxResult.load(), 0);
    EXPECT_EQ(callResult.load(), 0);
    EXPECT_EQ(ran.load(), 0);
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return RUN_ALL_TESTS();
}
