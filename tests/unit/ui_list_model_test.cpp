// The list box's rules: entries, selection and top entry, keys, searches.
#include "platform/ui/list_model.h"

#include <gtest/gtest.h>

#include <string>

using platform::ListModel;
using platform::RowKey;

namespace {

// A list of count entries "e0".."eN" showing page rows.
ListModel listOf(int count, int page) {
    ListModel m;
    for (int i = 0; i < count; ++i)
        m.add("e" + std::to_string(i));
    m.setPage(page);
    return m;
}

} // namespace

TEST(ListModel, KeepsEntriesInOrderCutWithoutSplittingACharacter) {
    ListModel m;
    EXPECT_EQ(m.add("first"), 0);
    EXPECT_EQ(m.add(""), 1);
    std::string longText = std::string(254, 'x') + "\xC3\xA9" + "tail"; // é straddles 255
    EXPECT_EQ(m.add(longText), 2);
    EXPECT_EQ(m.count(), 3);
    EXPECT_EQ(m.entry(0), "first");
    EXPECT_EQ(m.entry(1), "");
    EXPECT_EQ(m.entry(2), std::string(254, 'x'));
    m.select(2);
    m.reset();
    EXPECT_EQ(m.count(), 0);
    EXPECT_EQ(m.current(), -1);
    EXPECT_EQ(m.top(), 0);
}

TEST(ListModel, SelectingScrollsTheEntryWhollyIntoSightAndNoFurther) {
    struct Case {
        int count, page, top, select;
        int current, newTop, done;
    } cases[] = {
        {10, 4, 0, 2, 2, 0, 1},   // already in sight: the top stays
        {10, 4, 0, 4, 4, 1, 1},   // one below: scrolls by one
        {10, 4, 0, 9, 9, 6, 1},   // the last: it is the bottom row
        {10, 4, 6, 1, 1, 1, 1},   // above: becomes the top
        {10, 4, 3, -1, -1, 3, 0}, // none: the view stays
        {10, 4, 3, 10, -1, 3, 0}, // out of range: none selected
        {3, 4, 0, 2, 2, 0, 1},    // everything fits: the top is 0
        {10, 0, 0, 5, 5, 5, 1},   // no whole row fits: still one row of sight
    };
    for (const Case& c : cases) {
        ListModel m = listOf(c.count, c.page);
        m.select(5 < c.count ? 5 : 0);
        m.setTop(c.top);
        EXPECT_EQ(m.select(c.select), c.done) << c.count << " " << c.page << " " << c.select;
        EXPECT_EQ(m.current(), c.current) << c.select;
        EXPECT_EQ(m.top(), c.newTop) << c.select;
        if (c.current >= 0) {
            EXPECT_TRUE(m.inSight(c.current));
        }
    }
}

TEST(ListModel, TopStaysWithinTheEntriesAsThePageChanges) {
    ListModel m = listOf(10, 4);
    m.setTop(99);
    EXPECT_EQ(m.top(), 6);
    m.setPage(8); // taller: fewer entries left below the top
    EXPECT_EQ(m.top(), 2);
    EXPECT_TRUE(m.overflows());
    m.setPage(10);
    EXPECT_EQ(m.top(), 0);
    EXPECT_FALSE(m.overflows());
    m.setTop(-3);
    EXPECT_EQ(m.top(), 0);
    EXPECT_FALSE(m.inSight(10));
    EXPECT_FALSE(m.inSight(-1));
}

TEST(ListModel, KeysMoveTheSelectionAndStopAtTheEnds) {
    struct Case {
        int count, current;
        RowKey key;
        int expected;
    } cases[] = {
        {10, 5, RowKey::Up, 4},       {10, 0, RowKey::Up, 0},     {10, -1, RowKey::Up, 0},
        {10, 5, RowKey::Down, 6},     {10, 9, RowKey::Down, 9},   {10, -1, RowKey::Down, 0},
        {10, 5, RowKey::PageUp, 1},   {10, 2, RowKey::PageUp, 0}, {10, 5, RowKey::PageDown, 9},
        {10, 1, RowKey::PageDown, 5}, {10, 5, RowKey::Home, 0},   {10, 5, RowKey::End, 9},
        {0, -1, RowKey::Down, -1},    {0, -1, RowKey::End, -1},
    };
    for (const Case& c : cases) {
        ListModel m = listOf(c.count, 4);
        m.select(c.current);
        EXPECT_EQ(m.afterKey(c.key), c.expected)
            << c.count << " from " << c.current << " key " << static_cast<int>(c.key);
    }
}

TEST(ListModel, FindsByPrefixOrWholeEntryIgnoringLetterCaseAndWrapping) {
    ListModel m;
    for (const char* e : {"alpha", "Beta", "alphabet", "gamma", "ALPHA", "\xC3\x89t\xC3\xA9"})
        m.add(e);
    struct Case {
        int start;
        const char* text;
        bool exact;
        int expected;
    } cases[] = {
        {-1, "alpha", false, 0},      {0, "alpha", false, 2}, {2, "alpha", false, 4},
        {4, "alpha", false, 0}, // wraps past the end
        {-1, "alpha", true, 0},       {0, "alpha", true, 4},  {4, "ALPHA", true, 0},
        {-1, "beta", true, 1},        {-1, "bet", true, -1},  {-1, "BE", false, 1},
        {-1, "delta", false, -1},     {-1, "", false, 0},     {3, "", false, 4},
        {99, "gamma", true, 3},                             // start out of range: from the top
        {-5, "alpha", false, 0},                            //
        {-1, "\xC3\xA9t", false, -1},                       // only ASCII letters fold
        {-1, "\xC3\x89t", false, 5},  {1, "beta", true, 1}, // the start entry itself comes last
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.find(c.start, c.text, c.exact), c.expected)
            << c.start << " '" << c.text << "' exact " << c.exact;
    EXPECT_EQ(ListModel().find(-1, "", false), -1);
}
