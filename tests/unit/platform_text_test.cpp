#include "platform/text.h"

#include <gtest/gtest.h>

using platform::cutText;

TEST(CutText, KeepsWholeCharactersAtTheLimit) {
    struct Case {
        std::string text;
        std::size_t max;
        std::string expected;
    } cases[] = {
        {"abc", 3, "abc"},
        {"abcd", 3, "abc"},
        {"", 0, ""},
        {"ab\xC3\xA9", 3, "ab"},         // é would straddle the cut
        {"ab\xC3\xA9", 4, "ab\xC3\xA9"}, // é fits exactly
        {"a\xE2\x82\xAC"
         "b",
         3, "a"}, // € straddles
        {"a\xE2\x82\xAC"
         "b",
         4, "a\xE2\x82\xAC"},                         // € fits
        {"\xF0\x9F\x98\x80x", 3, ""},                 // a 4-byte emoji straddles
        {"\xF0\x9F\x98\x80x", 4, "\xF0\x9F\x98\x80"}, //
        {"ab\x80\x80\x80\x80", 4, "ab\x80\x80"},      // stray continuation bytes are single
        {"ab\xFFz", 3, "ab\xFF"},                     // an invalid byte cuts anywhere
    };
    for (const Case& c : cases)
        EXPECT_EQ(cutText(c.text, c.max), c.expected) << c.text << " max " << c.max;
}

TEST(FormatText, CutsLongResultsToTheBufferSize) {
    std::string longName(400, 'n');
    std::string line = platform::formatText("%s is an invalid address or hostname (err: %d)",
                                            longName.c_str(), 11001);
    EXPECT_EQ(line.size(), platform::kTextMax);
    EXPECT_EQ(line, std::string(255, 'n'));

    std::string accented;
    for (int i = 0; i < 200; ++i)
        accented += "\xC3\xA9";
    EXPECT_EQ(platform::formatText("%s", accented.c_str()).size(), 254u);
    EXPECT_EQ(platform::formatTextLimited(5, "%d", -2147483647 - 1), "-2147");
    EXPECT_EQ(platform::formatText("Reply from %s: bytes=%d", "192.0.2.1", 32),
              "Reply from 192.0.2.1: bytes=32");
}
