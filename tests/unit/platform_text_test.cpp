/*
 * Checks the text helpers: cutting by bytes without splitting a UTF-8 character, formatting into a
 * limited length, and reading an unsigned 32-bit decimal. Formatted text obeys the same cutting
 * rule, so a long result may end up shorter than its limit. Each test stands alone.
 */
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
    // The limit counts bytes. With "ab" and a two-byte é, a limit of 3 falls inside the é, so 2
    // bytes are kept; a run of stray continuation bytes has no character to protect and is cut at
    // the limit itself.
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
    // kTextMax is 255, which falls inside the 128th é, so 127 of them remain: 254 bytes.
    EXPECT_EQ(platform::formatText("%s", accented.c_str()).size(), 254u);
    // Written as a difference because 2147483648 does not fit an int.
    EXPECT_EQ(platform::formatTextLimited(5, "%d", -2147483647 - 1), "-2147");
    EXPECT_EQ(platform::formatText("Reply from %s: bytes=%d", "192.0.2.1", 32),
              "Reply from 192.0.2.1: bytes=32");
}

TEST(ReadUnsignedDecimal, TakesBlanksAroundDigitsUpToTheLargestWord) {
    struct Case {
        std::string text;
        int translated;
        std::uint32_t value;
    } cases[] = {
        {"0", 1, 0},
        {"1000", 1, 1000},
        {"   42", 1, 42},
        {"42  ", 1, 42},
        {"\t 7 \t", 1, 7},
        {"0000000000000000000012", 1, 12}, // leading zeros do not count against the limit
        {"4294967295", 1, 4294967295u},
        {"2147483648", 1, 2147483648u},
        {"4294967296", 0, 0},
        {"99999999999999999999999", 0, 0}, // far past 64 bits
        {"", 0, 0},
        {"   ", 0, 0},
        {"-1", 0, 0},
        {"- 1", 0, 0},
        {"+1", 0, 0},
        {"12a", 0, 0},
        {"1 2", 0, 0},
        {"1.5", 0, 0},
        {"0x10", 0, 0},
        {"\n5", 0, 0},
        {std::string("5\0", 2), 0, 0},
        {"\xD9\xA3", 0, 0}, // a digit of another script
    };
    for (const Case& c : cases) {
        // Matches no expected value, so a refused text must be seen to write 0 and not leave the
        // number alone.
        std::uint32_t value = 77;
        EXPECT_EQ(platform::readUnsignedDecimal(c.text, &value), c.translated)
            << '"' << c.text << '"';
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
}
