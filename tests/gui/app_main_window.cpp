// The main window: placement, layout, keys and commands, the end of the
// program, the log and the focus message.
#include "app_harness.h"

#include "app/main_window.h"
#include "app/trace_run.h"
#include "platform/ui/resource_types.h"
#include "platform/ui/ui_test.h"
#include "resources/resource.h"
#include "routetree/route_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;
using harness::controlRect;

namespace {

int width(const Rect& r) {
    return r.right - r.left;
}
int height(const Rect& r) {
    return r.bottom - r.top;
}

Rect clientOf(Window window, int id) {
    return clientRect(dialogItem(window, id));
}

// Where the layout puts every control for the present client sizes.
void expectLayout(Window window, const char* what) {
    SCOPED_TRACE(what);
    Rect c = clientRect(window);
    const int W = width(c), H = height(c);
    // Sizes are read from the controls rather than written down, so the formulas below hold
    // whatever the font makes of the controls. They are client sizes, while the positions compared
    // further down are those of outer rectangles.
    const int w2 = width(clientOf(window, res::CloseButton));
    const int h2 = height(clientOf(window, res::CloseButton));
    const int w3 = width(clientOf(window, res::TraceListButton));
    const int h3 = height(clientOf(window, res::TraceListButton));
    const int wA = width(clientOf(window, res::AddressLabel));
    const int hA = height(clientOf(window, res::AddressLabel));
    const int wE = width(clientOf(window, res::AddressEdit));
    const int hE = height(clientOf(window, res::AddressEdit));
    const int hT = height(clientOf(window, res::TraceThisButton));
    const int wH = width(clientOf(window, res::AddressHistory));
    const int hH = height(clientOf(window, res::AddressHistory));
    struct Place {
        int id, x, y;
    };
    // For a client area 498 wide, a Close button of 60 and a list button of 70, the Close button
    // starts at 498 - 60 - 1 = 437 and the list button at 498 - 60 - 70 - 4 = 364. It ends at 434,
    // three pixels before its neighbour.
    const Place places[] = {
        {res::CloseButton, W - w2 - 1, H - h2 - 1},
        {res::TraceListButton, W - w2 - w3 - 4, H - h3 - 1},
        {res::AddressLabel, 10, H - hA - 3},
        {res::AddressEdit, wA + 10, H - hE - 3},
        {res::TraceThisButton, wA + wE + 20, H - hT - 1},
        {res::AddressHistory, W - wH - 1, H - h2 - hH - 6},
    };
    for (const Place& p : places) {
        Rect r = controlRect(window, p.id);
        EXPECT_EQ(r.left, p.x) << "control " << p.id;
        EXPECT_EQ(r.top, p.y) << "control " << p.id;
    }
    Rect log = controlRect(window, res::LogPane);
    EXPECT_EQ(log.left, 0);
    // In a very small window the history alone may be wider than the client area. The difference
    // then falls below zero, and the layout must give width 0 instead.
    EXPECT_EQ(width(log), std::max(0, W - wH - 2));
    EXPECT_EQ(height(log), hH + 4);
    Rect tree = controlRect(window, res::RouteTreeView);
    EXPECT_EQ(width(tree), W);
    // The tree gets the height that the history and the Close button leave over, with the same
    // floor of 0 for windows too low to hold them.
    EXPECT_EQ(height(tree), std::max(0, H - hH - h2 - 6));
}

} // namespace

TEST(MainWindow, OpensCentredSixteenPixelsAboveTheScreenCentre) {
    harness::runMainWindow([](Window window) {
        EXPECT_EQ(isWindowVisible(window), 1);
        Rect screen = clientRect(desktopWindow());
        Rect own = windowRect(window);
        EXPECT_EQ(own.left, screen.right / 2 - width(own) / 2);
        // The halves are rounded down separately before the 16 is taken off: a screen 600 high and
        // a window 401 high give 300 - 200 - 16 = 84.
        EXPECT_EQ(own.top, screen.bottom / 2 - height(own) / 2 - 16);
        EXPECT_EQ(windowText(window), "Hopskein");
        // Opening the window must not start a run by itself.
        EXPECT_EQ(workerHandle.load(), 0u);
    });
}

TEST(MainWindow, LayoutFollowsTheFormulasAtEverySize) {
    harness::runMainWindow([](Window window) {
        expectLayout(window, "first layout");
        // Grows the window first and then shrinks it down to 10 by 10, where the differences for
        // the log and the tree can go below zero and the lower limit applies.
        const int sizes[][2] = {{900, 700}, {498, 380}, {120, 60}, {10, 10}};
        for (const auto& s : sizes) {
            // Changing the size is what triggers the layout here; the test does not call
            // layoutMainWindow itself, so the window's own size handling is covered as well.
            test::resizeClient(window, s[0], s[1]);
            expectLayout(window, (std::to_string(s[0]) + "x" + std::to_string(s[1])).c_str());
        }
    });
}

TEST(MainWindow, LogPaneStepsTwoPixelsBetweenFirstAndSecondLayout) {
    harness::runMainWindow([](Window window) {
        Rect history = controlRect(window, res::AddressHistory);
        Rect log = controlRect(window, res::LogPane);
        EXPECT_EQ(log.top, history.top);
        EXPECT_EQ(log.bottom, history.bottom + 2);
        // Nothing has been resized, yet the log moves. In both readings it is 2 pixels higher than
        // the history: first 0 at the top and 2 at the bottom, then 2 at the top and 0 at the
        // bottom.
        layoutMainWindow(window);
        history = controlRect(window, res::AddressHistory);
        log = controlRect(window, res::LogPane);
        EXPECT_EQ(log.top, history.top - 2);
        EXPECT_EQ(log.bottom, history.bottom);
    });
}

TEST(MainWindow, HistoryMovesByItsScrollBarOnceItsEntriesOverflow) {
    harness::runMainWindow([](Window window) {
        // Brings the window past the step between first and second layout, so the values taken
        // next differ from the later ones by the scroll bar alone.
        layoutMainWindow(window);
        Window history = dialogItem(window, res::AddressHistory);
        Window logPane = dialogItem(window, res::LogPane);
        const Rect before = controlRect(window, res::AddressHistory);
        const int logWidth = width(controlRect(window, res::LogPane));
        const int logClient = width(clientRect(logPane));
        EXPECT_TRUE(test::verticalScrollBar(logPane).shown);
        // The log's bar is present from the start, though disabled. It takes the same room before
        // and after, which is why the log's client width can grow by exactly the width of the
        // history's bar.
        EXPECT_FALSE(test::verticalScrollBar(logPane).enabled);
        for (int i = 0; i < 60; i++)
            listAddString(history, ("192.0.2." + std::to_string(i)).c_str());
        // The history's scroll bar has to be in place before its state is read and before the next
        // layout measures the client area.
        test::processEvents();
        const test::ScrollBarState bar = test::verticalScrollBar(history);
        ASSERT_TRUE(bar.shown);
        layoutMainWindow(window);
        // The bar narrows the history's client width, from which the layout computes. In a window
        // 498 wide, a width of 120 puts the left edge at 377; a bar of 16 leaves 104 and moves it
        // to 393, and the log gains the same 16.
        EXPECT_EQ(controlRect(window, res::AddressHistory).left, before.left + bar.width);
        EXPECT_EQ(width(controlRect(window, res::LogPane)), logWidth + bar.width);
        EXPECT_EQ(width(clientRect(logPane)), logClient + bar.width);
    });
}

TEST(MainWindow, MinimisingLaysOutNothingAndOtherSizeTypesLayOutAll) {
    harness::runMainWindow([](Window window) {
        struct Case {
            WPARAM sizeType;
            bool laysOut;
        };
        const Case cases[] = {
            {SIZE_MINIMIZED, false}, {SIZE_RESTORED, true}, {SIZE_MAXIMIZED, true}, {3, true}};
        Window close = dialogItem(window, res::CloseButton);
        for (const Case& c : cases) {
            // The proper place is read in every pass, before the button is moved out of it.
            const Rect home = controlRect(window, res::CloseButton);
            // Moves the button away as a marker: a layout takes it home, no layout leaves it at 3.
            // The two zeros are ignored because of SWP_NOSIZE.
            setWindowPos(close, 3, 3, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            Rect client = clientRect(window);
            sendMessage(window, WM_SIZE, c.sizeType, makeLParam(width(client), height(client)));
            EXPECT_EQ(controlRect(window, res::CloseButton).left, c.laysOut ? home.left : 3)
                << "size type " << c.sizeType;
            // Puts the button back after the minimised case too, or the next pass would take 3 for
            // its proper place.
            layoutMainWindow(window);
        }
    });
}

TEST(MainWindow, CommandsAreServedByIdAndTheOneNotificationOfEachList) {
    harness::runMainWindow([](Window window) {
        struct Case {
            int id, code;
            INT_PTR served;
        };
        // Buttons and menu commands are served whatever the notification code, as the 5 shows. The
        // address field and the history answer to a single code each, and the log's double click
        // is not served at all.
        const Case cases[] = {
            {res::TraceThisButton, BN_CLICKED, TRUE},
            {res::TraceThisButton, 5, TRUE},
            {res::TraceThisCommand, 0, TRUE},
            {res::TraceListButton, BN_CLICKED, TRUE},
            {res::TraceListCommand, 0, TRUE},
            {res::SettingsCommand, 0, TRUE},
            {res::AboutCommand, 0, TRUE},
            {res::AddressEdit, EN_CHANGE, TRUE},
            {res::AddressEdit, 0x0100, FALSE}, // EN_SETFOCUS
            {res::AddressHistory, LBN_DBLCLK, TRUE},
            {res::AddressHistory, 1, FALSE}, // LBN_SELCHANGE
            {res::LogPane, LBN_DBLCLK, FALSE},
            {res::AddressLabel, 0, FALSE},
            {4242, 0, FALSE},
        };
        for (const Case& c : cases) {
            // The Settings and About commands run their dialog until it ends.
            const int dialog = c.id == res::SettingsCommand ? res::SettingsDialog
                               : c.id == res::AboutCommand  ? res::AboutDialog
                                                            : 0;
            // These two commands do not return until their dialog has ended, so what ends it must
            // be queued before the procedure is called.
            if (dialog)
                test::whenIdle([dialog] { endDialog(test::findDialog(dialog), 0); });
            // Calls the procedure directly, so the value compared is its own answer to the
            // command.
            EXPECT_EQ(mainDialogProc(window, WM_COMMAND, makeWParam(c.id, c.code), 0), c.served)
                << c.id << "/" << c.code;
        }
        EXPECT_EQ(mainDialogProc(window, WM_PAINT, 0, 0), FALSE);
        EXPECT_EQ(mainDialogProc(window, WM_USER + 99, 0, 0), FALSE);
        // No command in the table closes the window, so it must still be there after all of them.
        EXPECT_NE(test::findDialog(res::MainDialog), nullptr);
    });
}

TEST(MainWindow, MenuEntriesCarryTheirIds) {
    harness::runMainWindow([](Window window) {
        // Indentation shows the depth, ">" marks a popup, which has no id, and "-" is a separator.
        // The ampersands belong to the labels, and paths given to pickMenu have to spell them too,
        // as in "&Trace/E&xit".
        const std::vector<std::string> expected = {
            "&Trace >", "  Trace This 40003", "  Trace list 40004",
            "  -",      "  E&xit 40005",      "&Settings 40002",
            "&Help >",  "  &About 40001"};
        EXPECT_EQ(test::menuLines(window), expected);
    });
}

namespace {

// The ways the user closes the main window.
enum class CloseBy { Button, Escape, CloseBox, ExitMenu };

void closeBy(Window window, CloseBy how) {
    switch (how) {
    case CloseBy::Button:
        test::clickButton(dialogItem(window, res::CloseButton));
        break;
    case CloseBy::Escape:
        // The key goes to the address field, not to the window, so this covers Escape pressed
        // while typing.
        test::pressKey(dialogItem(window, res::AddressEdit), test::VK_ESCAPE);
        break;
    case CloseBy::CloseBox:
        test::clickCloseBox(window);
        break;
    case CloseBy::ExitMenu:
        ASSERT_EQ(test::pickMenu(window, "&Trace/E&xit"), 1);
        break;
    }
    // Lets whatever the close has set off run to its end before the caller looks for the window.
    test::processEvents();
}

} // namespace

TEST(MainWindow, EveryCloseEndsTheProgramWhenIdleAndNoneWhileARunIsActive) {
    for (CloseBy how : {CloseBy::Button, CloseBy::Escape, CloseBy::CloseBox, CloseBy::ExitMenu}) {
        SCOPED_TRACE(static_cast<int>(how));
        harness::runMainWindow([&](Window window) {
            // No thread stands behind this handle. A nonzero value is what counts as an active
            // run, so the test has to clear it by hand, or no later Close would end the window.
            workerHandle = 1; // a run is active
            closeBy(window, how);
            EXPECT_EQ(test::findDialog(res::MainDialog), window);
            // What the run's end does.
            workerHandle = 0;
            // No real run ends here to enable the button again, and a click on a disabled one
            // would do nothing.
            enableWindow(dialogItem(window, res::CloseButton), 1);
            closeBy(window, how);
            // The window is gone before the script returns; runMainWindow notices this and sends
            // no Close of its own.
            EXPECT_EQ(test::findDialog(res::MainDialog), nullptr);
        });
    }
}

namespace {

// At file scope because a dialog procedure is a plain function and cannot capture a local.
std::vector<int> commands;

// The main window's procedure, with every command it receives noted.
INT_PTR notingProc(Window window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND)
        commands.push_back(loWord(wParam));
    return mainDialogProc(window, message, wParam, lParam);
}

} // namespace

TEST(MainWindow, EnterInTheAddressFieldStartsASingleTraceAndEscapeCloses) {
    // The list is shared and would otherwise keep entries of an earlier run of this test in the
    // same process.
    commands.clear();
    test::whenIdle([] {
        Window window = test::findDialog(res::MainDialog);
        ASSERT_NE(window, nullptr);
        Window edit = dialogItem(window, res::AddressEdit);
        setFocus(edit);
        test::typeText(edit, "192.0.2.1");
        test::pressKey(edit, test::VK_RETURN);
        // The run disabled the field: the keys go to the window now.
        test::pressKey(window, test::VK_ESCAPE); // stops the run
        // The second Escape must wait for the run's end, since during a run it would be taken as
        // another request to stop.
        EXPECT_TRUE(test::waitUntil([] { return workerHandle.load() == 0; }));
        test::pressKey(window, test::VK_ESCAPE);
        test::processEvents();
    });
    // The dialog is run here with notingProc instead of through WinMain, so the test itself sets
    // the instance beforehand and destroys the images afterwards.
    appInstance = moduleInstance();
    EXPECT_EQ(dialogBoxParam(moduleInstance(), res::MainDialog, nullptr, notingProc, 0), 0);
    destroyBandImages();
    std::vector<int> keys;
    // Typing the address makes the field send its own notifications, which are dropped to leave
    // the keys' commands.
    for (int id : commands)
        if (id != res::AddressEdit)
            keys.push_back(id);
    // Enter gives one IDOK, so a single trace was started. The first IDCANCEL stops the run and
    // the second closes the window.
    EXPECT_EQ(keys, (std::vector<int>{IDOK, IDCANCEL, IDCANCEL}));
}

TEST(MainWindow, EndingDuringAnInnerDialogWaitsForItAndKeepsTheImagesTillThen) {
    ImageList images = nullptr;
    bool mainReturned = false;
    test::whenIdle([&] {
        Window main = test::findDialog(res::MainDialog);
        ASSERT_NE(main, nullptr);
        images = BandImages;
        // An inner dialog running inside the main window's command handling,
        // as the About dialog does; the main window is ended from within it.
        test::whenIdle([&] {
            Window inner = test::findDialog(res::AboutDialog);
            ASSERT_NE(inner, nullptr);
            // Clicked from inside the inner dialog's loop, which lies on top of the main window's.
            // The main window can hide now, but WinMain cannot return until endDialog lets the
            // inner loop finish.
            test::clickButton(dialogItem(main, res::CloseButton));
            test::processEvents(50);
            EXPECT_FALSE(mainReturned);
            EXPECT_EQ(isWindowVisible(main), 0);
            EXPECT_EQ(imageListCount(images), 10);
            endDialog(inner, 0);
        });
        // This uses the About template with a procedure that handles nothing, so none of the About
        // dialog's own code is involved and endDialog above is what ends it.
        dialogBoxParam(
            moduleInstance(), res::AboutDialog, nullptr,
            [](Window, std::uint32_t, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
        // The inner dialog is over but the main window's command handling is still running, so the
        // images must not have been destroyed yet.
        EXPECT_EQ(imageListCount(images), 10);
    });
    EXPECT_EQ(WinMain(moduleInstance()), 0);
    mainReturned = true;
    EXPECT_EQ(BandImages, nullptr);
    EXPECT_LE(imageListCount(images), 0);
}

TEST(MainWindow, AppendLogFromAWorkerLeavesTheLineSelectedAndInView) {
    harness::runWithWorker([](Window window) {
        Window log = dialogItem(window, res::LogPane);
        for (int i = 0; i < 120; i++) {
            if (i == 60) // the user scrolls back to the top meanwhile
                listSetCurSel(log, 0);
            const std::string line = "Reply from 192.0.2." + std::to_string(i);
            appendLog(log, line.c_str());
            std::string text;
            // A failure leaves the body at once; the worker then still sends the Close command, so
            // the window ends and the test does not hang.
            ASSERT_EQ(listCount(log), i + 1);
            listText(log, i, &text);
            EXPECT_EQ(text, line);
            EXPECT_EQ(listCurSel(log), i);
            // Visibility is asked on the UI thread, because the test library's view of the list is
            // not one of the synchronous calls a worker may make.
            harness::onUi([&] { EXPECT_EQ(test::listEntryVisible(log, i), 1) << i; });
        }
    });
}

TEST(MainWindow, FocusMessageFocusesTheAddressWithItsWholeTextSelected) {
    harness::runMainWindow([](Window window) {
        Window edit = dialogItem(window, res::AddressEdit);
        setWindowText(edit, "gateway");
        setFocus(dialogItem(window, res::LogPane));
        // Selects just the "t" of "gateway" while the focus is in the log, so neither the focus
        // nor the full selection checked below can be left over from the setup.
        editSetSelection(edit, 2, 3);
        // A posted message is merely queued when this returns 1; its effect comes later, hence the
        // wait that follows.
        ASSERT_EQ(postMessage(window, FocusAddressMessage, 0, 0), 1);
        EXPECT_TRUE(test::waitUntil([&] { return focusWindow() == edit; }, 2000));
        int start = -1, end = -1;
        editSelection(edit, &start, &end);
        EXPECT_EQ(start, 0);
        // The end lies behind the last of the seven letters of "gateway".
        EXPECT_EQ(end, 7);
    });
}

TEST(MainWindow, AWindowThatCannotBeMadeIsReportedAndTheEntryStillReturnsZero) {
    static const ResourceModule noDialogs{nullptr, 0, nullptr, 0, nullptr, 0};
    std::vector<test::MessageBoxInfo> boxes;
    // The report is shown inside WinMain and blocks it, so the callback that notes and dismisses
    // the box is queued before the call.
    test::whenIdle([&] {
        boxes = test::messageBoxes();
        test::dismissMessageBox();
    });
    EXPECT_EQ(WinMain(&noDialogs), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error opening Window!!!");
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_FALSE(boxes[0].errorIcon);
    EXPECT_FALSE(boxes[0].onTop);
    // The failed start must not leave the shared image list behind.
    EXPECT_EQ(BandImages, nullptr);
}
