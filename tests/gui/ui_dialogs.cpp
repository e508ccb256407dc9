// Dialogs: templates in pixels, the keys and the close box, menu commands,
// modal runs and their end order, and the messages of a dialog's life.
#include "ui_recorder.h"

#include "resources/resource.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A control's outer rectangle in its dialog's client coordinates; the tree
// of template 101 stands at 0, 0.
Rect outer(Window dialog, int id) {
    Rect origin = windowRect(dialogItem(dialog, res::RouteTreeView));
    Rect r = windowRect(dialogItem(dialog, id));
    return Rect{r.left - origin.left, r.top - origin.top, r.right - origin.left,
                r.bottom - origin.top};
}

class Dialogs : public testing::Test {
protected:
    void SetUp() override { recorder::clear(); }
};

TEST_F(Dialogs, TemplatesArePlacedInPixelsOfTheFixedBaseUnits) {
    recorder::run(res::MainDialog, [](Window d) {
        Rect c = clientRect(d);
        EXPECT_EQ(c.right, 498);  // 332 x 6 / 4
        EXPECT_EQ(c.bottom, 380); // 234 x 13 / 8
        // Close button at 291, 220, 40 x 14 units; tree at 0, 0, 331 x 132.
        Rect close = outer(d, res::CloseButton);
        EXPECT_EQ(close.left, 437);
        EXPECT_EQ(close.top, 358);
        EXPECT_EQ(close.right - close.left, 60);
        EXPECT_EQ(close.bottom - close.top, 23);
        Rect tree = outer(d, res::RouteTreeView);
        EXPECT_EQ(tree.right - tree.left, 497);
        EXPECT_EQ(tree.bottom - tree.top, 215);
    });
}

// The dialog face is narrow enough for every text of every template.
TEST_F(Dialogs, EveryTemplateTextFitsItsControl) {
    for (int id : {res::MainDialog, res::SettingsDialog, res::AboutDialog})
        recorder::run(id, [id](Window d) {
            EXPECT_EQ(test::clippedTexts(d), std::vector<std::string>{}) << "template " << id;
        });
}

TEST_F(Dialogs, ClientSizesLeaveOutBorderEdgesAndScrollBars) {
    recorder::run(res::MainDialog, [](Window d) {
        struct Case {
            int id;
            int less; // outer size less client size, across and down
        } cases[] = {
            {res::AddressLabel, 0},  // no border
            {res::AddressEdit, 2},   // 1 px border each side
            {res::CloseButton, 2},   // 1 px static edge each side
            {res::RouteTreeView, 4}, // 2 px client edge each side
            {res::AddressHistory, 2},
        };
        for (const Case& k : cases) {
            Window w = dialogItem(d, k.id);
            Rect o = windowRect(w), c = clientRect(w);
            EXPECT_EQ(o.right - o.left - c.right, k.less) << k.id;
            EXPECT_EQ(o.bottom - o.top - c.bottom, k.less) << k.id;
        }
        Window log = dialogItem(d, res::LogPane);
        Rect o = windowRect(log), c = clientRect(log);
        EXPECT_EQ(o.right - o.left - c.right, 2 + test::verticalScrollBar(log).width);
    });
}

// Enter, Escape and the close box, each with the command it must send (or
// none), on the main window (no default button) and Settings (default 2).
TEST_F(Dialogs, EnterEscapeAndCloseBoxFollowTheDialogManagersRules) {
    struct Case {
        const char* what;
        int templateId;
        int focus;   // control with the focus, 0: none
        int disable; // control disabled first, 0: none
        int key;     // test::VK_RETURN, VK_ESCAPE, or 0 for the close box
        std::vector<std::string> expected;
    } cases[] = {
        {"Enter in the edit sends IDOK",
         res::MainDialog,
         res::AddressEdit,
         0,
         test::VK_RETURN,
         {"1/0"}},
        {"Enter on a button sends its id",
         res::MainDialog,
         res::CloseButton,
         0,
         test::VK_RETURN,
         {"2/0"}},
        {"Enter sends IDOK also when button 1 is disabled",
         res::MainDialog,
         res::RouteTreeView,
         res::TraceThisButton,
         test::VK_RETURN,
         {"1/0"}},
        {"Enter sends the default button's id",
         res::SettingsDialog,
         res::TimeoutField,
         0,
         test::VK_RETURN,
         {"2/0"}},
        {"a disabled default button takes no Enter",
         res::SettingsDialog,
         res::TimeoutField,
         res::SettingsCloseButton,
         test::VK_RETURN,
         {}},
        {"Escape sends IDCANCEL", res::MainDialog, res::LogPane, 0, test::VK_ESCAPE, {"2/0"}},
        {"the close box sends IDCANCEL", res::MainDialog, 0, 0, 0, {"2/0"}},
        {"the close box does nothing while IDCANCEL is disabled",
         res::MainDialog,
         0,
         res::CloseButton,
         0,
         {}},
    };
    for (const Case& k : cases) {
        recorder::clear();
        bool stillRunning = false;
        recorder::run(k.templateId, [&](Window d) {
            if (k.disable)
                enableWindow(dialogItem(d, k.disable), 0);
            if (k.focus)
                setFocus(dialogItem(d, k.focus));
            recorder::messages.clear();
            if (k.key)
                test::pressKey(d, k.key);
            else
                test::clickCloseBox(d);
            // A key's command names the button of its id, as a click would.
            for (const recorder::Message& m : recorder::messages) {
                if (m.message == WM_COMMAND) {
                    EXPECT_EQ(reinterpret_cast<Window>(m.lParam), dialogItem(d, loWord(m.wParam)))
                        << k.what;
                }
            }
            // Nothing of Qt's own accept or reject acts: the dialog runs on.
            stillRunning = test::findDialog(k.templateId) == d;
        });
        EXPECT_EQ(recorder::commands(), k.expected) << k.what;
        EXPECT_TRUE(stillRunning) << k.what;
        if (!k.key) {
            ASSERT_FALSE(recorder::messages.empty()) << k.what;
            EXPECT_EQ(recorder::messages.front().message, WM_CLOSE) << k.what;
        }
    }
}

// Disabling the focused field (as a trace run does) leaves no focus, so
// Enter sends IDOK rather than pressing whichever button comes next.
TEST_F(Dialogs, DisablingTheFocusedControlLeavesNoFocus) {
    recorder::run(res::MainDialog, [](Window d) {
        setFocus(dialogItem(d, res::AddressEdit));
        enableWindow(dialogItem(d, res::AddressEdit), 0);
        enableWindow(dialogItem(d, res::TraceThisButton), 0);
        EXPECT_EQ(focusWindow(), nullptr);
        recorder::messages.clear();
        test::pressKey(d, test::VK_RETURN);
        EXPECT_EQ(recorder::commands(), std::vector<std::string>{"1/0"});
    });
}

TEST_F(Dialogs, TabMovesThroughTheTabStopsInTemplateOrder) {
    recorder::run(res::MainDialog, [](Window d) {
        setFocus(dialogItem(d, res::AddressEdit));
        std::vector<int> order;
        for (int i = 0; i < 7; ++i) {
            test::pressKey(d, test::VK_TAB);
            order.push_back(dialogItemId(focusWindow()));
        }
        EXPECT_EQ(order, (std::vector<int>{res::TraceThisButton, res::CloseButton,
                                           res::RouteTreeView, res::LogPane, res::AddressHistory,
                                           res::TraceListButton, res::AddressEdit}));
    });
}

TEST_F(Dialogs, AServedCloseMessageSendsNoCommand) {
    recorder::closeAnswer = TRUE;
    recorder::run(res::MainDialog, [](Window d) {
        recorder::messages.clear();
        test::clickCloseBox(d);
    });
    EXPECT_TRUE(recorder::commands().empty());
}

TEST_F(Dialogs, ButtonsAndMenuEntriesSendTheirIds) {
    recorder::run(res::MainDialog, [](Window d) {
        EXPECT_EQ(test::menuLines(d),
                  (std::vector<std::string>{"&Trace >", "  Trace This 40003", "  Trace list 40004",
                                            "  -", "  E&xit 40005", "&Settings 40002", "&Help >",
                                            "  &About 40001"}));
        recorder::messages.clear();
        for (const char* path : {"&Trace/Trace This", "&Trace/Trace list", "&Trace/E&xit",
                                 "&Settings", "&Help/&About"})
            EXPECT_EQ(test::pickMenu(d, path), 1) << path;
        test::clickButton(dialogItem(d, res::TraceListButton));
    });
    EXPECT_EQ(recorder::commands(), (std::vector<std::string>{"40003/0", "40004/0", "40005/0",
                                                              "40002/0", "40001/0", "3/0"}));
}

TEST_F(Dialogs, RunReturnsTheEndResultAndMinusOneWithoutTemplate) {
    EXPECT_EQ(recorder::run(res::AboutDialog, [](Window d) { endDialog(d, 42); }), 42);
    EXPECT_EQ(dialogBoxParam(moduleInstance(), 999, nullptr, recorder::proc, 0), -1);
    EXPECT_EQ(dialogBoxParam(nullptr, res::AboutDialog, nullptr, recorder::proc, 0), -1);
}

TEST_F(Dialogs, InitialisationGetsTheCreationValueAndFocusesTheFirstTabStop) {
    recorder::run(
        res::SettingsDialog,
        [](Window d) {
            ASSERT_FALSE(recorder::messages.empty());
            const recorder::Message& init = recorder::messages.front();
            EXPECT_EQ(init.message, WM_INITDIALOG);
            EXPECT_EQ(init.lParam, 77);
            EXPECT_EQ(reinterpret_cast<Window>(init.wParam), dialogItem(d, res::MaxExpandField));
            EXPECT_EQ(focusWindow(), dialogItem(d, res::MaxExpandField));
            // The modal run shows a dialog whose template is not visible.
            EXPECT_EQ(isWindowVisible(d), 1);
        },
        77);
}

std::vector<std::string> sizeMessages() {
    std::vector<std::string> out;
    for (const auto& m : recorder::messages)
        if (m.message == WM_SIZE)
            out.push_back(std::to_string(m.wParam) + ":" +
                          std::to_string(loWord(static_cast<WPARAM>(m.lParam))) + "x" +
                          std::to_string(hiWord(static_cast<WPARAM>(m.lParam))));
    return out;
}

// A dialog that shows itself in its initialisation (as the main window does)
// gets its first size only after the initialisation has returned.
TEST_F(Dialogs, ShowingInTheInitialisationSizesAfterIt) {
    std::vector<std::string> duringInit;
    recorder::onMessage = [&](Window d, const recorder::Message& m) {
        if (m.message != WM_INITDIALOG)
            return;
        setWindowPos(d, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
        EXPECT_EQ(isWindowVisible(d), 1);
        duringInit = sizeMessages();
    };
    recorder::run(res::MainDialog,
                  [](Window) { EXPECT_EQ(sizeMessages(), std::vector<std::string>{"0:498x380"}); });
    EXPECT_EQ(duringInit, std::vector<std::string>{});
}

TEST_F(Dialogs, SizeMessagesComeAtFirstShowOnResizeAndAsMinimisedWithoutSizes) {
    recorder::run(res::MainDialog, [](Window d) {
        auto sizes = sizeMessages;
        EXPECT_EQ(sizes(), std::vector<std::string>{"0:498x380"});
        recorder::messages.clear();
        test::resizeClient(d, 600, 400);
        showWindow(d, SW_SHOWMINIMIZED);
        showWindow(d, SW_RESTORE);
        EXPECT_EQ(sizes(), (std::vector<std::string>{"0:600x400", "1:0x0", "0:600x400"}));
    });
}

// Ending a dialog whose loop is not the innermost hides it at once; its run
// returns only after the inner run has, and the outer stays usable meanwhile.
TEST_F(Dialogs, EndingAnOuterDialogWaitsForTheInnerRun) {
    std::vector<std::string> order;
    INT_PTR innerResult = 0;
    recorder::run(res::MainDialog, [&](Window outerDialog) {
        test::whenIdle([&, outerDialog] {
            Window inner = test::findDialog(res::AboutDialog);
            ASSERT_NE(inner, nullptr);
            recorder::messages.clear();
            test::clickButton(dialogItem(outerDialog, res::TraceThisButton));
            EXPECT_EQ(recorder::commands(), std::vector<std::string>{"1/0"});
            EXPECT_EQ(endDialog(outerDialog, 5), 1);
            EXPECT_EQ(isWindowVisible(outerDialog), 0);
            EXPECT_EQ(endDialog(outerDialog, 6), 0); // ended already
            order.push_back("outer ended");
            test::whenIdle([&, inner] {
                order.push_back("inner ended");
                endDialog(inner, 9);
            });
        });
        innerResult =
            dialogBoxParam(moduleInstance(), res::AboutDialog, nullptr, recorder::proc, 0);
        order.push_back("inner returned");
    });
    order.push_back("outer returned");
    EXPECT_EQ(innerResult, 9);
    EXPECT_EQ(order, (std::vector<std::string>{"outer ended", "inner ended", "inner returned",
                                               "outer returned"}));
}

TEST_F(Dialogs, ControlsCarryAccessibleNamesAndTemplateTexts) {
    recorder::run(res::MainDialog, [](Window d) {
        struct Case {
            int id;
            const char* name;
        } cases[] = {{res::RouteTreeView, "Route tree"},   {res::LogPane, "Trace log"},
                     {res::AddressEdit, "Address"},        {res::AddressHistory, "Address history"},
                     {res::TraceThisButton, "Trace This"}, {res::TraceListButton, "Trace List"},
                     {res::CloseButton, "Close"}};
        for (const Case& k : cases)
            EXPECT_EQ(accessibleName(dialogItem(d, k.id)), k.name);
        EXPECT_EQ(windowText(d), "Hopskein");
        EXPECT_EQ(dialogItemText(d, res::TraceListButton), "Trace &List");
        EXPECT_EQ(dialogItemText(d, res::AddressLabel), "Address:");
    });
    recorder::run(res::SettingsDialog, [](Window d) {
        EXPECT_EQ(isWindowEnabled(dialogItem(d, res::AutoDelayField)), 0);
        EXPECT_EQ(isWindowEnabled(dialogItem(d, res::TimeoutField)), 1);
        EXPECT_EQ(windowText(d), "Settings");
    });
}

} // namespace

// A handle keeps naming the window it was given for: once that dialog is
// gone, its handles are dead even when a new dialog's windows take the
// memory the old ones had.
TEST_F(Dialogs, HandlesOfADestroyedDialogStayDeadWhenItsMemoryIsReused) {
    Window oldDialog = nullptr, oldEdit = nullptr;
    recorder::run(res::MainDialog, [&](Window d) {
        oldDialog = d;
        oldEdit = dialogItem(d, res::AddressEdit);
    });
    recorder::run(res::MainDialog, [&](Window d) {
        setDialogItemText(d, res::AddressEdit, "kept");
        EXPECT_EQ(isWindow(oldDialog), 0);
        EXPECT_EQ(isWindow(oldEdit), 0);
        EXPECT_EQ(setWindowText(oldEdit, "overwritten"), 0);
        EXPECT_EQ(dialogItem(oldDialog, res::AddressEdit), nullptr);
        EXPECT_EQ(postMessage(oldDialog, WM_USER, 0, 0), 0);
        EXPECT_EQ(dialogItemText(d, res::AddressEdit), "kept");
        EXPECT_NE(dialogItem(d, res::AddressEdit), oldEdit);
    });
}
