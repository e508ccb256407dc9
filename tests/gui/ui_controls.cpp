// Edits, numbers in fields, check boxes, list boxes, the list view, icons and
// image lists.
#include "ui_recorder.h"

#include "resources/resource.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The recorder is shared by all tests of the program, so each one starts with it emptied.
class Controls : public testing::Test {
protected:
    void SetUp() override { recorder::clear(); }
};

// Counts the change notices of one control among the recorded commands, each written as "id/code".
int changesOf(int id) {
    int n = 0;
    for (const std::string& c : recorder::commands())
        if (c == std::to_string(id) + "/" + std::to_string(EN_CHANGE))
            ++n;
    return n;
}

TEST_F(Controls, SettingAnEditsTextSendsExactlyOneChangeBeforeReturning) {
    recorder::run(res::MainDialog, [](Window d) {
        int seenDuringCall = -1;
        // Called for each message as it arrives, so it reads the edit while setDialogItemText is
        // still running. A notice sent before the text was stored would give the old length, not
        // the 7 of "gateway".
        recorder::onMessage = [&](Window, const recorder::Message& m) {
            if (m.message == WM_COMMAND && hiWord(m.wParam) == EN_CHANGE)
                seenDuringCall = static_cast<int>(dialogItemText(d, res::AddressEdit).size());
        };
        recorder::messages.clear();
        setDialogItemText(d, res::AddressEdit, "gateway");
        EXPECT_EQ(changesOf(res::AddressEdit), 1);
        EXPECT_EQ(seenDuringCall, 7); // the new text stands when the notice comes
        setDialogItemText(d, res::AddressEdit, "gateway");
        EXPECT_EQ(changesOf(res::AddressEdit), 2); // also when unchanged
        // The hook refers to locals of this function and must not outlive them.
        recorder::onMessage = nullptr;
        // Typing sends one notice per key.
        setFocus(dialogItem(d, res::AddressEdit));
        editSetSelection(dialogItem(d, res::AddressEdit), 0, -1);
        test::typeText(d, "ab");
        // Two notices from before and one for each of the two keys. Replacing the selected text
        // with the first key does not add another.
        EXPECT_EQ(changesOf(res::AddressEdit), 4);
        EXPECT_EQ(dialogItemText(d, res::AddressEdit), "ab");
    });
}

TEST_F(Controls, EditSelectionCountsBytesAndMinusOneMeansTheEnd) {
    recorder::run(res::MainDialog, [](Window d) {
        Window edit = dialogItem(d, res::AddressEdit);
        setWindowText(edit, "gateway");
        // From byte 1 to the end: in the 7 bytes of "gateway" this selects "ateway", so typing x
        // leaves "gx".
        editSetSelection(edit, 1, -1);
        int start = -1, end = -1;
        editSelection(edit, &start, &end);
        EXPECT_EQ(start, 1);
        EXPECT_EQ(end, 7);
        // Typing replaces the selection.
        setFocus(edit);
        test::typeText(d, "x");
        EXPECT_EQ(windowText(edit), "gx");
        // Texts read back are cut to 255 bytes.
        setWindowText(edit, std::string(300, 'a').c_str());
        EXPECT_EQ(windowText(edit).size(), 255u);
    });
}

TEST_F(Controls, FieldNumbersTranslateOnlyAsWholeUnsignedDecimals) {
    // Leading spaces are skipped, but a sign, a trailing letter or a value above 4294967295 fails
    // the whole text and gives 0. Since "0" and an empty field both give 0, only the translated
    // flag tells them apart.
    struct Case {
        const char* text;
        std::uint32_t value;
        int translated;
    } cases[] = {
        {"12", 12, 1},        {"  7", 7, 1}, {"4294967295", 4294967295u, 1},
        {"4294967296", 0, 0}, {"", 0, 0},    {"-1", 0, 0},
        {"+5", 0, 0},         {"12a", 0, 0}, {"0", 0, 1},
    };
    recorder::run(res::SettingsDialog, [&](Window d) {
        for (const Case& k : cases) {
            setDialogItemText(d, res::TimeoutField, k.text);
            // Neither 0 nor 1, so a call that leaves the flag untouched is noticed.
            int translated = -1;
            EXPECT_EQ(dialogItemInt(d, res::TimeoutField, &translated), k.value) << k.text;
            EXPECT_EQ(translated, k.translated) << k.text;
        }
        setDialogItemInt(d, res::TimeoutField, 4294967295u);
        EXPECT_EQ(dialogItemText(d, res::TimeoutField), "4294967295");
        // The disabled field gives back what it shows.
        setDialogItemInt(d, res::AutoDelayField, 60);
        // The flag may be left out by passing null.
        EXPECT_EQ(dialogItemInt(d, res::AutoDelayField, nullptr), 60u);
    });
}

TEST_F(Controls, CheckBoxKeepsItsStateAndAClickSendsItsId) {
    recorder::run(res::SettingsDialog, [](Window d) {
        EXPECT_EQ(isDialogButtonChecked(d, res::DnsCheckBox), BST_UNCHECKED);
        checkDialogButton(d, res::DnsCheckBox, BST_CHECKED);
        EXPECT_EQ(isDialogButtonChecked(d, res::DnsCheckBox), BST_CHECKED);
        // Drops what was recorded so far, so that the list compared below holds the click alone.
        recorder::messages.clear();
        test::clickButton(dialogItem(d, res::DnsCheckBox));
        // The click itself flips the state, with no help from the dialog's code; the command that
        // follows carries the control's id and the click code 0.
        EXPECT_EQ(buttonCheck(dialogItem(d, res::DnsCheckBox)), BST_UNCHECKED);
        EXPECT_EQ(recorder::commands(), std::vector<std::string>{"1008/0"});
    });
}

TEST_F(Controls, ListBoxAddsAtTheEndAndSearchesIgnoringLetterCase) {
    recorder::run(res::MainDialog, [](Window d) {
        Window list = dialogItem(d, res::AddressHistory);
        for (const char* t : {"gateway", "Gateway2", "host", "gate"})
            listAddString(list, t);
        std::string text;
        // The result is the length of the text, 8 for "Gateway2"; an index past the last entry
        // gives LB_ERR instead.
        EXPECT_EQ(listText(list, 1, &text), 8);
        EXPECT_EQ(text, "Gateway2");
        EXPECT_EQ(listText(list, 4, &text), LB_ERR);
        // The search begins after the entry start, so -1 begins at the top, and it wraps around:
        // from 3, "gat" is found at 0. The plain search takes any entry that begins with the text,
        // and an empty text matches the first one. The exact search needs the whole entry, so
        // "GATE" skips "gateway" and finds 3.
        struct Case {
            bool exact;
            int start;
            const char* text;
            int found;
        } cases[] = {
            {false, -1, "GAT", 0},       {false, 0, "gat", 1},     {false, 1, "gat", 3},
            {false, 3, "gat", 0},        {false, -1, "x", LB_ERR}, {true, -1, "GATE", 3},
            {true, -1, "gatew", LB_ERR}, {false, -1, "", 0},
        };
        for (const Case& k : cases)
            EXPECT_EQ(k.exact ? listFindStringExact(list, k.start, k.text)
                              : listFindString(list, k.start, k.text),
                      k.found)
                << k.text << " from " << k.start;
        EXPECT_EQ(listCurSel(list), LB_ERR);
        // With four entries, index 7 is refused.
        EXPECT_EQ(listSetCurSel(list, 7), LB_ERR);
        listSetCurSel(list, 2);
        auto rows = test::accessibleRows(list);
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[2].name, "host");
        EXPECT_TRUE(rows[2].selected);
        EXPECT_FALSE(rows[0].selected);
        listResetContent(list);
        EXPECT_EQ(listCount(list), 0);
    });
}

TEST_F(Controls, SelectingAnEntryScrollsItIntoView) {
    recorder::run(res::MainDialog, [](Window d) {
        Window log = dialogItem(d, res::LogPane);
        // Far more entries than the pane can show, so that 3 and 150 are never visible together.
        for (int i = 0; i < 200; ++i)
            listAddString(log, std::to_string(i).c_str());
        EXPECT_EQ(listSetCurSel(log, 150), 150);
        EXPECT_EQ(test::listEntryVisible(log, 150), 1);
        EXPECT_EQ(listSetCurSel(log, 3), 3);
        EXPECT_EQ(test::listEntryVisible(log, 3), 1);
        EXPECT_EQ(test::listEntryVisible(log, 150), 0);
        // Scrolling back goes only as far as needed, which leaves the chosen entry at the top.
        EXPECT_EQ(listTopIndex(log), 3);
    });
}

// The log's bar always shows and is enabled only once the entries overflow;
// the history's shows only then, and its client width shrinks by the bar.
TEST_F(Controls, ListScrollBarsFollowTheirStyles) {
    recorder::run(res::MainDialog, [](Window d) {
        Window log = dialogItem(d, res::LogPane), history = dialogItem(d, res::AddressHistory);
        // Taken while the history's bar is hidden, as the full width for the comparisons below.
        int historyWidth = clientRect(history).right;
        auto logBar = test::verticalScrollBar(log), historyBar = test::verticalScrollBar(history);
        EXPECT_TRUE(logBar.shown);
        EXPECT_FALSE(logBar.enabled);
        EXPECT_FALSE(historyBar.shown);
        for (int i = 0; i < 30; ++i) {
            listAddString(log, "line");
            listAddString(history, "host");
        }
        logBar = test::verticalScrollBar(log);
        historyBar = test::verticalScrollBar(history);
        EXPECT_TRUE(logBar.shown);
        EXPECT_TRUE(logBar.enabled);
        EXPECT_TRUE(historyBar.shown);
        EXPECT_GT(historyBar.width, 0);
        EXPECT_EQ(clientRect(history).right, historyWidth - historyBar.width);
        listResetContent(history);
        // Emptying the list hides the bar again and gives its width back to the entries.
        EXPECT_FALSE(test::verticalScrollBar(history).shown);
        EXPECT_EQ(clientRect(history).right, historyWidth);
    });
}

TEST_F(Controls, DoubleClickNotifiesAlsoOnAnEmptyList) {
    recorder::run(res::MainDialog, [](Window d) {
        Window history = dialogItem(d, res::AddressHistory);
        recorder::messages.clear();
        // The list is empty here, and the notice must come all the same; a handler therefore
        // cannot take it as proof that an entry is selected.
        test::doubleClickListEntry(history, 0);
        listAddString(history, "gateway");
        test::doubleClickListEntry(history, 0);
        EXPECT_EQ(listCurSel(history), 0);
        // Control id and the double-click code 2, once for the empty list and once for the entry.
        EXPECT_EQ(recorder::commands(), (std::vector<std::string>{"1003/2", "1003/2"}));
    });
}

// The band icons give the list their 16x16 pictures and legend texts; the
// list view borrows the list, which outlives the dialog.
TEST_F(Controls, ListViewShowsItemsFromABorrowedImageList) {
    ImageList images = imageListCreate(16, 16, ILC_COLOR16, 11, 11);
    // Each icon must land at its own number, since items refer to a picture by its index in the
    // list.
    for (int i = 0; i < res::BandCount; ++i)
        EXPECT_EQ(imageListAddIcon(images, loadIcon(moduleInstance(), res::HopIcon0 + i)), i);
    // No icon has the id 999. The failed add returns -1 and takes up no place, which the count
    // after the dialog confirms.
    EXPECT_EQ(imageListAddIcon(images, loadIcon(moduleInstance(), 999)), -1);
    EXPECT_EQ(imageListDescription(images, 1), "200 - 399ms Response time from a Hop");
    recorder::run(res::AboutDialog, [images](Window d) {
        Window legend = dialogItem(d, res::LegendList);
        // The result is the list set before, and there was none.
        EXPECT_EQ(listViewSetSmallImageList(legend, images), nullptr);
        EXPECT_EQ(listViewInsertColumn(legend, 0, 250), 0);
        EXPECT_EQ(listViewInsertItem(legend, 0, "b", 1), 0);
        // Inserting at 0 again moves "b" down to row 1, and its picture goes with it.
        EXPECT_EQ(listViewInsertItem(legend, 0, "a", 0), 0);
        EXPECT_EQ(listViewCount(legend), 2);
        EXPECT_EQ(listViewItemText(legend, 1), "b");
        EXPECT_EQ(listViewItemImage(legend, 1), 1);
        EXPECT_EQ(listViewColumnWidth(legend, 0), 250);
    });
    // The dialog is gone by now and the list is still whole, so destroying it is left to the one
    // who created it. A second destroy finds nothing and returns 0.
    EXPECT_EQ(imageListCount(images), res::BandCount);
    EXPECT_EQ(imageListDestroy(images), 1);
    EXPECT_EQ(imageListDestroy(images), 0);
}

TEST_F(Controls, ProgramIconIsSharedAndSetsTheWindowIcon) {
    Icon icon = loadIcon(moduleInstance(), res::ProgramIcon);
    ASSERT_NE(icon, nullptr);
    // Loading the same icon twice gives the same handle, not a copy.
    EXPECT_EQ(loadIcon(moduleInstance(), res::ProgramIcon), icon);
    recorder::run(res::MainDialog, [icon](Window d) {
        setWindowIcon(d, ICON_SMALL, icon);
        setWindowIcon(d, ICON_BIG, icon);
    });
    // Called only once the dialog whose window icon it was has ended.
    EXPECT_EQ(destroyIcon(icon), 1);
}

} // namespace
