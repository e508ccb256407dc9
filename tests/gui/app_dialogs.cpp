// The Settings and About dialogs opened from the real main window's menu and
// driven with keys and clicks: what they show, how every way of closing
// stores and writes the settings, several dialogs at once, the end of the
// main window while one is open, and what a screen reader reads.
#include "app_harness.h"

#include "../unit/config_folder.h"
#include "app/dialogs.h"
#include "platform/ui/ui_test.h"
#include "resources/resource.h"
#include "routetree/route_tree.h"
#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Each test has a settings folder of its own.
class Dialogs : public ConfigFolder {
protected:
    // The base fixture is set up before the file is chosen. Tests count on no settings file
    // existing at this point: several assert that fileExists() is false until a dialog has closed.
    void SetUp() override {
        ConfigFolder::SetUp();
        useFile(kSettingsFile);
    }

    bool fileExists() const { return std::filesystem::exists(path); }
};

// Looks the handle up by value in the list of running dialogs and asks nothing of the handle
// itself, so the check can also be made after the dialog has ended.
bool isRunning(Window dialog) {
    const std::vector<Window> all = test::runningDialogs();
    return std::find(all.begin(), all.end(), dialog) != all.end();
}

// Picks menuPath in the main window and runs script on the dialog of
// templateId inside that dialog's own loop. A dialog the script left open
// (a failed assertion) is ended then, so no test waits for it forever.
void openDialog(Window main, const char* menuPath, int templateId,
                const std::function<void(Window)>& script) {
    // The callback has to be queued before the menu is picked, because pickMenu comes back only
    // after the dialog's own loop has ended. For the same reason it may capture script and
    // templateId by reference.
    test::whenIdle([&] {
        Window dialog = test::findDialog(templateId);
        // A failed assertion here leaves this lambda and nothing more; the caller of openDialog
        // carries on with its own checks.
        ASSERT_NE(dialog, nullptr);
        script(dialog);
        if (isRunning(dialog))
            endDialog(dialog, 0);
    });
    ASSERT_EQ(test::pickMenu(main, menuPath), 1);
}

void openSettings(Window main, const std::function<void(Window)>& script) {
    openDialog(main, "&Settings", res::SettingsDialog, script);
}
void openAbout(Window main, const std::function<void(Window)>& script) {
    openDialog(main, "&Help/&About", res::AboutDialog, script);
}

// Replaces a field's text as the user does: select all, delete, type.
void retype(Window dialog, int id, const char* text) {
    // Focus goes to the field first, as a user's click would put it there. The selection 0 to -1
    // covers the whole text, so the delete key empties the field, and passing "" as text leaves it
    // empty.
    Window edit = dialogItem(dialog, id);
    setFocus(edit);
    editSetSelection(edit, 0, -1);
    test::pressKey(edit, test::VK_DELETE);
    test::typeText(edit, text);
}

// The ways the user gives a dialog its Close command.
enum class CloseBy { Button, Enter, Escape, CloseBox };
// Failure traces print these as numbers: 0 is Button, 1 Enter, 2 Escape and 3 CloseBox.
const CloseBy kEveryWay[] = {CloseBy::Button, CloseBy::Enter, CloseBy::Escape, CloseBy::CloseBox};

// Gives the Close command; message boxes it shows are noted and dismissed.
std::vector<test::MessageBoxInfo> closeBy(Window dialog, CloseBy how) {
    std::vector<test::MessageBoxInfo> boxes;
    // Queued before the close is given, because a message box runs inside that call and blocks it
    // until the box is dismissed. The callback notes the boxes first and dismisses second; in the
    // other order there would be nothing left to note.
    test::whenIdle([&] {
        boxes = test::messageBoxes();
        test::dismissMessageBox();
    });
    switch (how) {
    case CloseBy::Button:
        // The button is found by IDCANCEL, which lets this helper serve the Settings and the About
        // dialog alike.
        test::clickButton(dialogItem(dialog, IDCANCEL));
        break;
    case CloseBy::Enter: // to the control that has the dialog's focus
        test::pressKey(dialog, test::VK_RETURN);
        break;
    case CloseBy::Escape:
        test::pressKey(dialog, test::VK_ESCAPE);
        break;
    case CloseBy::CloseBox:
        test::clickCloseBox(dialog);
        break;
    }
    // The callback holds a reference to the local boxes, so it must have run before this function
    // returns. Without this step it could fire in a later loop and write to a vector that is gone.
    test::processEvents(); // the box's note, when no box came
    return boxes;
}

void expectIllegalValue(const std::vector<test::MessageBoxInfo>& boxes) {
    // Must be an ASSERT: the lines below index boxes[0], which does not exist when no box came.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Illegal Value");
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_FALSE(boxes[0].errorIcon);
    EXPECT_FALSE(boxes[0].onTop);
}

// Each half is rounded down by itself, which is not the same as halving the difference. With a
// screen 800 wide and a dialog 301 wide, the left edge is 400 - 150 = 250, whereas (800 - 301) / 2
// would give 249.
void expectCentred(Window dialog) {
    Rect screen = clientRect(desktopWindow());
    Rect own = windowRect(dialog);
    EXPECT_EQ(own.left, screen.right / 2 - (own.right - own.left) / 2);
    EXPECT_EQ(own.top, screen.bottom / 2 - (own.bottom - own.top) / 2);
}

// The values are passed as text and copied verbatim, so a test can state the exact spelling, such
// as "-1". Callers compare the result with the whole file, which makes key order and the final
// newline part of the check.
std::string settingsFile(const char* maxExpand, const char* doDns, const char* autoDelay,
                         const char* timeout, const char* maxTimeout) {
    return std::string("[Settings]\nMaxExpand=") + maxExpand + "\nDoDNS=" + doDns +
           "\nAutoDelay=" + autoDelay + "\nTimeout=" + timeout + "\nMaxTimeout=" + maxTimeout +
           "\n";
}

} // namespace

TEST_F(Dialogs, SettingsClosedUnchangedOnFirstUseCreatesTheFileWithAllFiveKeys) {
    harness::runMainWindow([&](Window main) {
        openSettings(main, [&](Window dialog) {
            EXPECT_EQ(isWindowVisible(dialog), 1);
            expectCentred(dialog);
            EXPECT_EQ(focusWindow(), dialogItem(dialog, res::MaxExpandField));
            // Opening the dialog must not write anything; the file comes into being with the close
            // on the next line.
            EXPECT_FALSE(fileExists());
            EXPECT_TRUE(closeBy(dialog, CloseBy::Button).empty());
            EXPECT_FALSE(isRunning(dialog));
        });
    });
    // No file was there to load and no field was edited, so these five values are the program's
    // defaults. Other tests rely on the same numbers for the keys they leave alone.
    EXPECT_EQ(get(), settingsFile("32", "0", "60", "1000", "5"));
}

TEST_F(Dialogs, SettingsShowsTheFileAsUnsignedNumbersAndWritesItBackNormalised) {
    // DoDNS 7 shows checked and is written as 1; AutoDelay cannot be edited
    // and goes back as it was; -1 is the all-ones word, shown unsigned.
    put("[Settings]\nMaxExpand=-1\nDoDNS=7\nAutoDelay=90\nTimeout=4294967295\nMaxTimeout=0\n");
    harness::runMainWindow([&](Window main) {
        openSettings(main, [&](Window dialog) {
            EXPECT_EQ(dialogItemText(dialog, res::MaxExpandField), "4294967295");
            EXPECT_EQ(isDialogButtonChecked(dialog, res::DnsCheckBox), BST_CHECKED);
            EXPECT_EQ(dialogItemText(dialog, res::AutoDelayField), "90");
            EXPECT_EQ(isWindowEnabled(dialogItem(dialog, res::AutoDelayField)), 0);
            EXPECT_EQ(dialogItemText(dialog, res::TimeoutField), "4294967295");
            EXPECT_EQ(dialogItemText(dialog, res::MaxTimeoutField), "0");
            closeBy(dialog, CloseBy::Enter);
            EXPECT_FALSE(isRunning(dialog));
        });
        // The check box holds no more than checked or unchecked, so the 7 from the file cannot
        // survive a close and becomes 1 in memory too.
        EXPECT_EQ(SettingsValues.DoDNS.load(), 1u);
        EXPECT_EQ(SettingsValues.Timeout.load(), 4294967295u);
        EXPECT_EQ(static_cast<std::int32_t>(SettingsValues.MaxExpand.load()), -1);
    });
    // The file takes the 32-bit word in signed form. Timeout was read as 4294967295, which is 2^32
    // - 1, and is written as -1, so both spellings of that word end up the same.
    EXPECT_EQ(get(), settingsFile("-1", "1", "90", "-1", "0"));
}

TEST_F(Dialogs, EveryWayOfClosingRefusesAnEmptyFieldThenStoresWritesAndCloses) {
    for (CloseBy how : kEveryWay) {
        SCOPED_TRACE(static_cast<int>(how));
        // SetUp runs once for all four passes, so the file of the previous pass has to go before
        // WinMain starts again. Otherwise its DoDNS=1 would show the box checked, the click below
        // would clear it, and fileExists() would be true too early.
        std::filesystem::remove(path);
        harness::runMainWindow([&](Window main) {
            openSettings(main, [&](Window dialog) {
                retype(dialog, res::MaxExpandField, "7");
                test::clickButton(dialogItem(dialog, res::DnsCheckBox));
                retype(dialog, res::TimeoutField, "");
                retype(dialog, res::MaxTimeoutField, "9");
                // Starts at 1, so a callback that did not run can be told from a stored 0.
                std::uint32_t timeoutDuringBox = 1;
                // Queued ahead of the callback with which closeBy dismisses the box, so the value
                // is sampled while the box is still open.
                test::whenIdle([&] { timeoutDuringBox = SettingsValues.Timeout; });
                expectIllegalValue(closeBy(dialog, how));
                // Stored at once, before the box: the field's 0 and the rest.
                EXPECT_EQ(timeoutDuringBox, 0u);
                EXPECT_EQ(SettingsValues.MaxExpand.load(), 7u);
                EXPECT_EQ(SettingsValues.DoDNS.load(), 1u);
                EXPECT_EQ(SettingsValues.MaxTimeout.load(), 9u);
                // A refused close does not roll back: the new values are already in memory,
                // including the 0 for the empty field, but the file has not been written.
                EXPECT_FALSE(fileExists());
                // An ASSERT, since the rest of the script goes on using this dialog and would be
                // pointless on one that has ended.
                ASSERT_TRUE(isRunning(dialog));
                EXPECT_EQ(dialogItemText(dialog, res::TimeoutField), "");
                EXPECT_EQ(dialogItemText(dialog, res::MaxExpandField), "7");

                // One field is corrected and no other. The 7, the check mark and the 9 entered
                // before the refusal must still be in the dialog for the second close to write
                // them.
                retype(dialog, res::TimeoutField, "250");
                EXPECT_TRUE(closeBy(dialog, how).empty());
                EXPECT_FALSE(isRunning(dialog));
            });
            EXPECT_EQ(SettingsValues.Timeout.load(), 250u);
        });
        EXPECT_EQ(get(), settingsFile("7", "1", "60", "250", "9"));
    }
}

TEST_F(Dialogs, FieldsThatAreNoUnsignedWordStoreZeroAndKeepTheDialogOpen) {
    // Each text fails for its own reason: a minus sign, 2^32 which is one more than a 32-bit word
    // holds, a trailing letter, a blank between digits, and blanks without a digit.
    const char* refused[] = {"-5", "4294967296", "12a", "1 000", "   "};
    harness::runMainWindow([&](Window main) {
        openSettings(main, [&](Window dialog) {
            for (const char* text : refused) {
                SCOPED_TRACE(text);
                retype(dialog, res::MaxTimeoutField, text);
                expectIllegalValue(closeBy(dialog, CloseBy::Button));
                EXPECT_EQ(SettingsValues.MaxTimeout.load(), 0u);
                EXPECT_TRUE(isRunning(dialog));
            }
            EXPECT_FALSE(fileExists());
            // Blanks around the number are accepted, unlike the blank inside "1 000", and the
            // value is the largest that fits.
            retype(dialog, res::MaxTimeoutField, "  4294967295 ");
            EXPECT_TRUE(closeBy(dialog, CloseBy::Button).empty());
            EXPECT_FALSE(isRunning(dialog));
        });
        EXPECT_EQ(SettingsValues.MaxTimeout.load(), 4294967295u);
        // The file's -1 reads back as the same word, shown unsigned again.
        loadSettings();
        EXPECT_EQ(SettingsValues.MaxTimeout.load(), 4294967295u);
        // This script does not close its dialog. openDialog ends it with endDialog, so no Close
        // command is given and the file keeps what the first dialog wrote.
        openSettings(main, [&](Window dialog) {
            EXPECT_EQ(dialogItemText(dialog, res::MaxTimeoutField), "4294967295");
        });
    });
    EXPECT_EQ(get(), settingsFile("32", "0", "60", "1000", "-1"));
}

TEST_F(Dialogs, TwoSettingsDialogsCloseOnTheirOwnAndTheLastCloseWins) {
    harness::runMainWindow([&](Window main) {
        openSettings(main, [&](Window first) {
            // The main window stays usable: its menu opens a second one.
            openSettings(main, [&](Window second) {
                // Two dialogs of one template are open now, and the lookup by template id has to
                // yield the newer one for the rest of the script to make sense.
                EXPECT_NE(second, first);
                retype(first, res::TimeoutField, "300");
                EXPECT_TRUE(closeBy(first, CloseBy::Button).empty());
                // The first dialog is hidden at once, but its loop lies beneath that of the second
                // and cannot return yet. That is why visibility is checked here, and
                // isRunning(first) after the inner openSettings has come back.
                EXPECT_EQ(isWindowVisible(first), 0);
                EXPECT_EQ(SettingsValues.Timeout.load(), 300u);
                EXPECT_EQ(get(), settingsFile("32", "0", "60", "300", "5"));
                // The second still shows what it was opened with.
                EXPECT_EQ(dialogItemText(second, res::TimeoutField), "1000");
                retype(second, res::MaxExpandField, "3");
                // Closing stores every field, not just edited ones. The second dialog was opened
                // while Timeout was 1000 and still shows it, so its close puts 1000 back over the
                // 300 stored by the first.
                EXPECT_TRUE(closeBy(second, CloseBy::Escape).empty());
            });
            EXPECT_FALSE(isRunning(first));
        });
        EXPECT_EQ(SettingsValues.Timeout.load(), 1000u);
        EXPECT_EQ(SettingsValues.MaxExpand.load(), 3u);
    });
    EXPECT_EQ(get(), settingsFile("3", "0", "60", "1000", "5"));
}

TEST_F(Dialogs, EndingTheMainWindowWaitsForTheSettingsDialogWhoseCloseStillWrites) {
    bool mainReturned = false;
    // WinMain is called directly here rather than through runMainWindow, because the script ends
    // the main window itself and the flag has to be set right after WinMain returns.
    test::whenIdle([&] {
        Window main = test::findDialog(res::MainDialog);
        ASSERT_NE(main, nullptr);
        openSettings(main, [&](Window dialog) {
            test::clickButton(dialogItem(main, res::CloseButton));
            // Gives the main window time to act on its Close command before its state is checked.
            test::processEvents(20);
            EXPECT_FALSE(mainReturned);
            EXPECT_EQ(isWindowVisible(main), 0);
            retype(dialog, res::TimeoutField, "40");
            EXPECT_TRUE(closeBy(dialog, CloseBy::Button).empty());
        });
    });
    EXPECT_EQ(WinMain(moduleInstance()), 0);
    mainReturned = true;
    EXPECT_EQ(get(), settingsFile("32", "0", "60", "40", "5"));
}

TEST_F(Dialogs, ADialogThatCannotBeMadeShowsTheSystemErrorAndChangesNothing) {
    // A module whose tables are all null and empty has no dialog template to offer, so making
    // either dialog fails.
    static const ResourceModule noDialogs{nullptr, 0, nullptr, 0, nullptr, 0};
    // A value other than the default 1000, so storing or resetting the settings on the failure
    // path would be noticed below.
    SettingsValues.Timeout = 1234;
    for (void (*show)(Instance) : {showSettingsDialog, showAboutDialog}) {
        std::vector<test::MessageBoxInfo> boxes;
        // The error box is shown inside show() and blocks it, so the callback that dismisses it
        // has to be waiting beforehand.
        test::whenIdle([&] {
            boxes = test::messageBoxes();
            test::dismissMessageBox();
        });
        show(&noDialogs);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Dialog Box Error");
        EXPECT_EQ(boxes[0].caption, "System Error");
        EXPECT_TRUE(boxes[0].errorIcon);
        EXPECT_TRUE(boxes[0].onTop);
    }
    EXPECT_EQ(SettingsValues.Timeout.load(), 1234u);
    EXPECT_FALSE(fileExists());
}

TEST_F(Dialogs, SettingsFieldsAreNamedByTheirLabels) {
    struct Named {
        int id;
        const char* name;
    };
    // The AutoDelay field is in the list although it is disabled: a reader must still be able to
    // name it.
    const Named fields[] = {{res::MaxExpandField, "Max Auto Expand"},
                            {res::DnsCheckBox, "Dns Lookup Hop addresses"},
                            {res::TimeoutField, "Timeout (ms)"},
                            {res::MaxTimeoutField, "Max Timeouts"},
                            {res::AutoDelayField, "Delay between Auto trace (seconds)"},
                            {res::SettingsCloseButton, "Close"}};
    harness::runMainWindow([&](Window main) {
        openSettings(main, [&](Window dialog) {
            for (const Named& f : fields)
                EXPECT_EQ(accessibleName(dialogItem(dialog, f.id)), f.name) << f.id;
            EXPECT_TRUE(test::clippedTexts(dialog).empty());
        });
    });
}

namespace {

// The order matters: hops by rising band first, then destinations by rising band. expectLegend
// derives the band and the kind of each row from its index here.
const char* const kLegendTexts[] = {
    "0 - 199ms Response time from a Hop",         "200 - 399ms Response time from a Hop",
    "400 - 599ms Response time from a Hop",       "600 - 799ms Response time from a Hop",
    "800 - ???ms Response time from a Hop",       "0 - 199ms Response time from Destination",
    "200 - 399ms Response time from Destination", "400 - 599ms Response time from Destination",
    "600 - 799ms Response time from Destination", "800 - ???ms Response time from Destination",
};

// The image the tree shows for a node: its image field.
int nodeImage(Window main, TreeItem node) {
    TreeItemFields f;
    // The mask asks for the image alone, so no other field of f may be relied on after the call.
    f.mask = TVIF_IMAGE;
    treeGetItem(dialogItem(main, res::RouteTreeView), node, &f);
    return f.image;
}

// The images the tree gave a hop and a destination of each band, from one
// trace per band: hop 192.0.2.(band+1), destination 203.0.113.(band+1).
struct TreeImages {
    int hop[kBandCount];
    int destination[kBandCount];
};

TreeImages traceEveryBand(Window main) {
    TreeImages out{};
    Window view = dialogItem(main, res::RouteTreeView);
    for (int band = 0; band < kBandCount; band++) {
        const std::string hop = "192.0.2." + std::to_string(band + 1);
        const std::string destination = "203.0.113." + std::to_string(band + 1);
        // Puts the time well inside each 200 ms band: 150 for band 0, 350 for band 1, up to 950
        // for band 4, which lies in the open-ended band from 800.
        const std::uint32_t ms = 200u * static_cast<std::uint32_t>(band) + 150u;
        // Hop and destination get the same time, so their images can differ by role but not by
        // band. The addresses are new for each band, which keeps later traces from changing nodes
        // read earlier.
        harness::traceHops(main, {{hop.c_str(), ms}, {destination.c_str(), ms}},
                           destination.c_str());
        TreeItem hopNode = findChildByAddress(view, rootNode, hop.c_str());
        // Read while this band's nodes are at hand: the destination is searched for beneath the
        // hop, since each recorded hop becomes a child of the one before it.
        out.hop[band] = nodeImage(main, hopNode);
        out.destination[band] =
            nodeImage(main, findChildByAddress(view, hopNode, destination.c_str()));
    }
    return out;
}

void expectLegend(Window about, const TreeImages& tree) {
    Window list = dialogItem(about, res::LegendList);
    ASSERT_EQ(listViewCount(list), 10);
    for (int row = 0; row < 10; row++) {
        EXPECT_EQ(listViewItemText(list, row), kLegendTexts[row]) << row;
        const int band = row % kBandCount;
        // With five bands, row 7 gives band 2 and is past the hop half, so it must carry the
        // destination image of 400 to 599 ms, as its text says.
        EXPECT_EQ(listViewItemImage(list, row),
                  row < kBandCount ? tree.hop[band] : tree.destination[band])
            << row;
    }
    EXPECT_EQ(listViewColumnWidth(list, 0), 250);
    EXPECT_EQ(listViewColumnWidth(list, 1), 0);
}

} // namespace

TEST_F(Dialogs, AboutLegendShowsTenRowsWithTheTreesImagesEveryTimeItOpens) {
    harness::runMainWindow([&](Window main) {
        const TreeImages tree = traceEveryBand(main);
        // Taken before any About dialog opens. The dump includes images, expansion and selection,
        // so a dialog that disturbs any of these in the tree is caught.
        const std::string treeBefore = harness::dumpTree(main);
        for (CloseBy how : {CloseBy::Button, CloseBy::Escape, CloseBy::CloseBox}) {
            SCOPED_TRACE(static_cast<int>(how));
            openAbout(main, [&](Window about) {
                EXPECT_EQ(isWindowVisible(about), 1);
                expectCentred(about);
                EXPECT_EQ(focusWindow(), dialogItem(about, res::AboutCloseButton));
                expectLegend(about, tree);
                EXPECT_TRUE(closeBy(about, how).empty());
                EXPECT_FALSE(isRunning(about));
            });
            // The legend shares its images with the tree. A closing dialog that destroyed the
            // list, or an opening one that added to it, would change this count.
            EXPECT_EQ(imageListCount(BandImages), 10);
            EXPECT_EQ(harness::dumpTree(main), treeBefore);
        }
    });
}

TEST_F(Dialogs, SeveralAboutDialogsAtOnceEachHaveTheirLegend) {
    harness::runMainWindow([&](Window main) {
        const TreeImages tree = traceEveryBand(main);
        openAbout(main, [&](Window first) {
            openAbout(main, [&](Window second) {
                EXPECT_NE(second, first);
                expectLegend(second, tree);
                expectLegend(first, tree);
                closeBy(second, CloseBy::Button);
            });
            // Checked again after the second dialog has gone, since its end must not take the
            // shared images away from the first.
            expectLegend(first, tree);
            closeBy(first, CloseBy::Button);
        });
    });
}

TEST_F(Dialogs, EndingTheMainWindowLeavesAnOpenAboutLegendItsImages) {
    ImageList images = nullptr;
    test::whenIdle([&] {
        Window main = test::findDialog(res::MainDialog);
        ASSERT_NE(main, nullptr);
        // The handle is copied because BandImages is null once WinMain has returned, and the
        // list's fate is asked about after that.
        images = BandImages;
        openAbout(main, [&](Window about) {
            test::clickButton(dialogItem(main, res::CloseButton));
            test::processEvents(20);
            EXPECT_EQ(isWindowVisible(main), 0);
            EXPECT_EQ(imageListCount(images), 10);
            Window list = dialogItem(about, res::LegendList);
            EXPECT_EQ(listViewCount(list), 10);
            // Setting an image list returns the one set before. Handing in the same list therefore
            // shows which one the legend uses and changes nothing.
            EXPECT_EQ(listViewSetSmallImageList(list, images), images);
            closeBy(about, CloseBy::Button);
        });
    });
    EXPECT_EQ(WinMain(moduleInstance()), 0);
    EXPECT_EQ(BandImages, nullptr);
    // A destroyed list may report zero or a negative count; either means that its images are gone.
    EXPECT_LE(imageListCount(images), 0);
}

TEST_F(Dialogs, AScreenReaderReadsTheLegendRowsAndTheAboutControls) {
    harness::runMainWindow([&](Window main) {
        openAbout(main, [&](Window about) {
            Window list = dialogItem(about, res::LegendList);
            EXPECT_EQ(accessibleName(list), "Icon meanings");
            EXPECT_EQ(accessibleName(dialogItem(about, res::AboutCloseButton)), "Close");
            // Each row is named by its text and described by its image's legend.
            std::vector<std::string> names;
            for (const test::AccessibleRow& row : test::accessibleRows(list)) {
                names.push_back(row.name);
                EXPECT_EQ(row.description, row.name);
            }
            // Comparing the whole vector checks the texts, their order and the number of rows in
            // one step.
            EXPECT_EQ(names,
                      std::vector<std::string>(std::begin(kLegendTexts), std::end(kLegendTexts)));
            EXPECT_TRUE(test::clippedTexts(about).empty());
        });
    });
}
