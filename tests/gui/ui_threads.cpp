// Calls from other threads: carried out on the UI thread while the caller
// waits, also while the UI thread sits in an inner loop; posted messages in
// order; message boxes that block only their caller.
#include "ui_recorder.h"

#include "resources/resource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace platform;

namespace {

class Threads : public testing::Test {
protected:
    void SetUp() override { recorder::clear(); }
};

using recorder::onWorker;

TEST_F(Threads, WorkerCallsRunOnTheUiThreadAndSeeTheirEffectsAtOnce) {
    recorder::run(res::MainDialog, [](Window d) {
        onWorker([d] {
            EXPECT_EQ(isUiThread(), 0);
            Window log = dialogItem(d, res::LogPane);
            for (int i = 0; i < 50; ++i) {
                int at = listAddString(log, ("line " + std::to_string(i)).c_str());
                EXPECT_EQ(at, i);
                EXPECT_EQ(listSetCurSel(log, at), at);
            }
            EXPECT_EQ(listCount(log), 50);
            EXPECT_EQ(listCurSel(log), 49);
            EXPECT_EQ(test::listEntryVisible(log, 49), 1);
            setDialogItemText(d, res::AddressEdit, "192.0.2.1");
            EXPECT_EQ(dialogItemText(d, res::AddressEdit), "192.0.2.1");
            int onUi = -1;
            struct Box {
                int* out;
            } box{&onUi};
            callOnUiThread([](void* p) { *static_cast<Box*>(p)->out = isUiThread(); }, &box);
            EXPECT_EQ(onUi, 1);
        });
    });
}

TEST_F(Threads, PostedMessagesReturnAtOnceAndArriveInOrder) {
    recorder::run(res::MainDialog, [](Window d) {
        recorder::messages.clear();
        onWorker([d] {
            for (int i = 0; i < 100; ++i)
                EXPECT_EQ(postMessage(d, WM_USER + 100, static_cast<WPARAM>(i), 0), 1);
            // A synchronous call after the posts is served after them.
            dialogItem(d, res::LogPane);
        });
        test::processEvents();
        std::vector<WPARAM> got;
        for (const auto& m : recorder::messages)
            if (m.message == WM_USER + 100)
                got.push_back(m.wParam);
        ASSERT_EQ(got.size(), 100u);
        for (WPARAM i = 0; i < 100; ++i)
            EXPECT_EQ(got[i], i);
    });
    EXPECT_EQ(postMessage(nullptr, WM_USER, 0, 0), 0);
}

// A message box on the UI thread runs an inner loop: the worker's calls are
// still served, and the dialog under the box stays usable.
TEST_F(Threads, CallsAreServedWhileTheUiThreadShowsAMessageBox) {
    recorder::run(res::MainDialog, [](Window d) {
        std::atomic<int> added{0};
        std::thread worker([&] {
            for (int i = 0; i < 20; ++i)
                if (listAddString(dialogItem(d, res::LogPane), "x") >= 0)
                    ++added;
        });
        test::whenIdle([&] {
            EXPECT_TRUE(test::waitUntil([&] { return added.load() == 20; }, 20000));
            recorder::messages.clear();
            test::clickButton(dialogItem(d, res::TraceThisButton));
            EXPECT_EQ(recorder::commands(), std::vector<std::string>{"1/0"});
            auto boxes = test::messageBoxes();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, "<b>Error opening Window!!!</b>");
            EXPECT_EQ(boxes[0].caption, "Error");
            EXPECT_FALSE(boxes[0].errorIcon);
            test::dismissMessageBox();
        });
        EXPECT_EQ(messageBox(nullptr, "<b>Error opening Window!!!</b>", "Error", MB_OK), IDOK);
        worker.join();
        EXPECT_EQ(listCount(dialogItem(d, res::LogPane)), 20);
    });
}

// An inner dialog's loop serves a worker's calls to the outer dialog.
TEST_F(Threads, CallsAreServedWhileAnInnerDialogRuns) {
    recorder::run(res::MainDialog, [](Window d) {
        std::atomic<bool> done{false};
        std::thread worker;
        test::whenIdle([&] {
            worker = std::thread([&] {
                listAddString(dialogItem(d, res::LogPane), "from the worker");
                done = true;
            });
            EXPECT_TRUE(test::waitUntil([&] { return done.load(); }));
            endDialog(test::findDialog(res::AboutDialog), 0);
        });
        dialogBoxParam(moduleInstance(), res::AboutDialog, nullptr, recorder::proc, 0);
        worker.join();
        std::string line;
        EXPECT_EQ(listText(dialogItem(d, res::LogPane), 0, &line), 15);
        EXPECT_EQ(line, "from the worker");
    });
}

// A box asked for by a worker holds up only the worker.
TEST_F(Threads, AMessageBoxFromAWorkerBlocksOnlyTheWorker) {
    recorder::run(res::MainDialog, [](Window) {
        std::atomic<bool> returned{false};
        std::thread worker([&] {
            messageBox(nullptr, "Dialog Box Error", "System Error",
                       MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
            returned = true;
        });
        ASSERT_TRUE(test::waitUntil([] { return test::messageBoxes().size() == 1; }));
        test::processEvents(20);
        EXPECT_FALSE(returned.load());
        auto box = test::messageBoxes().at(0);
        EXPECT_TRUE(box.errorIcon);
        EXPECT_TRUE(box.onTop);
        test::dismissMessageBox();
        EXPECT_TRUE(test::waitUntil([&] { return returned.load(); }));
        worker.join();
    });
}

// A worker's modal run happens on the UI thread, nested in the loop there;
// that inner loop serves another worker's calls, which end it.
TEST_F(Threads, AWorkerRunsADialogOnTheUiThread) {
    recorder::run(res::MainDialog, [](Window d) {
        INT_PTR result = 0;
        std::atomic<bool> initOnUi{false};
        recorder::onMessage = [&](Window, const recorder::Message& m) {
            if (m.message == WM_INITDIALOG)
                initOnUi = isUiThread() == 1;
        };
        std::thread other([d] {
            struct Find {
                Window about = nullptr;
            } find;
            while (!find.about) {
                callOnUiThread(
                    [](void* p) {
                        static_cast<Find*>(p)->about = test::findDialog(res::AboutDialog);
                    },
                    &find);
                std::this_thread::yield();
            }
            EXPECT_EQ(listAddString(dialogItem(d, res::LogPane), "served"), 0);
            EXPECT_EQ(endDialog(find.about, 3), 1);
        });
        onWorker([&] {
            result = dialogBoxParam(moduleInstance(), res::AboutDialog, nullptr, recorder::proc, 0);
        });
        other.join();
        EXPECT_TRUE(initOnUi.load());
        EXPECT_EQ(result, 3);
    });
}

} // namespace
