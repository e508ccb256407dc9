/*
 * Checks the settings store through its file: loadSettings fills the shared SettingsValues words
 * from the [Settings] section, or from defaults where a key is missing, and saveSettings writes
 * them back. The fixture names the file to its base class and zeroes the words before a test.
 * Tests plant raw text with put, read the file with get, and compare the words as one list. The
 * words are global, so the round trips overwrite them between save and load; a load that did
 * nothing would show.
 */
#include "settings/settings_store.h"

#include "platform/profile.h"

#include "config_folder.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <sys/stat.h>

namespace {

using Field = std::atomic<std::uint32_t> SettingsWords::*;
// The order here is the order of the numbers in the Values lists below, so a change here shifts
// their meaning.
constexpr Field kFields[] = {&SettingsWords::MaxExpand, &SettingsWords::DoDNS,
                             &SettingsWords::AutoDelay, &SettingsWords::Timeout,
                             &SettingsWords::MaxTimeout};

class Settings : public ConfigFolder {
protected:
    void SetUp() override {
        ConfigFolder::SetUp();
        useFile(kSettingsFile);
        // The words outlive a test; without this, values left by an earlier one could pass for
        // loaded defaults.
        for (Field f : kFields)
            (SettingsValues.*f).store(0);
    }
    static std::vector<std::uint32_t> values() {
        std::vector<std::uint32_t> v;
        for (Field f : kFields)
            v.push_back((SettingsValues.*f).load());
        return v;
    }
};

using Values = std::vector<std::uint32_t>;

} // namespace

TEST_F(Settings, FirstStartTakesTheDefaultsAndCreatesNoFile) {
    loadSettings();
    EXPECT_EQ(values(), (Values{32, 0, 60, 1000, 5}));
    struct stat st;
    EXPECT_NE(stat(path.c_str(), &st), 0);
}

// The lower-case section name must still match, and DoDNS=7 is kept as 7, not reduced to 1.
TEST_F(Settings, PartialSectionUsesWhatIsThere) {
    put("[settings]\nTimeout=250\nDoDNS=7\n");
    loadSettings();
    EXPECT_EQ(values(), (Values{32, 7, 60, 250, 5}));
}

TEST_F(Settings, SavingTheDefaultsWritesTheKeysInOrder) {
    loadSettings();
    saveSettings();
    EXPECT_EQ(get(),
              "[Settings]\nMaxExpand=32\nDoDNS=0\nAutoDelay=60\nTimeout=1000\nMaxTimeout=5\n");
}

TEST_F(Settings, WordsWithTheTopBitSetAreWrittenSignedAndReadBackUnchanged) {
    SettingsValues.MaxExpand = 4294967295u;
    SettingsValues.DoDNS = 1;
    SettingsValues.AutoDelay = 2147483648u;
    SettingsValues.Timeout = 0;
    SettingsValues.MaxTimeout = 2147483647u;
    saveSettings();
    EXPECT_EQ(get(), "[Settings]\nMaxExpand=-1\nDoDNS=1\nAutoDelay=-2147483648\nTimeout=0\n"
                     "MaxTimeout=2147483647\n");
    // 12345 is none of the expected values, so a word the load skips is noticed.
    for (Field f : kFields)
        (SettingsValues.*f).store(12345);
    loadSettings();
    EXPECT_EQ(values(), (Values{4294967295u, 1, 2147483648u, 0, 2147483647u}));
}

TEST_F(Settings, EveryWordSurvivesASaveAndALoad) {
    // The boundaries of both readings of a word, each power of two and its
    // neighbours, and a random sample, in every field.
    std::vector<std::uint32_t> words = {0, 1, 9, 10, 2147483647u, 2147483648u, 4294967295u};
    // Adding 0xFFFFFFFF wraps to minus one: for bit 31 it gives 2147483647, for bit 0 it gives 0.
    for (int bit = 0; bit < 32; ++bit)
        for (std::uint32_t d : {0u, 1u, 0xFFFFFFFFu})
            words.push_back((1u << bit) + d);
    std::mt19937 random(20261222);
    for (int i = 0; i < 200; ++i)
        words.push_back(random());
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The offset f puts different words into the fields in one round, which exposes swapped
        // keys; over the rounds, each word passes through each field.
        for (std::size_t f = 0; f < std::size(kFields); ++f)
            (SettingsValues.*kFields[f]).store(words[(i + f) % words.size()]);
        Values saved = values();
        saveSettings();
        for (Field f : kFields)
            (SettingsValues.*f).store(0);
        loadSettings();
        ASSERT_EQ(values(), saved) << "round " << i;
    }
}

// DoDNS changes on its own line, while the missing keys go in after the section's last entry,
// before the blank line. The CRLF ends, the spaces around "= 2000" and the unterminated last line
// must survive.
TEST_F(Settings, SaveKeepsTheRestOfTheFileByteForByte) {
    std::string before = "; written by hand\r\n[Window]\r\nLeft=10\r\n\r\n[Settings]\r\n"
                         "Timeout = 2000\r\nExtra=keep me\r\nDoDNS=7\r\n\r\n[Tail]\r\nz=1";
    put(before);
    loadSettings();
    EXPECT_EQ(values(), (Values{32, 7, 60, 2000, 5}));
    SettingsValues.DoDNS = 1;
    saveSettings();
    EXPECT_EQ(get(), "; written by hand\r\n[Window]\r\nLeft=10\r\n\r\n[Settings]\r\n"
                     "Timeout = 2000\r\nExtra=keep me\r\nDoDNS=1\r\nMaxExpand=32\r\n"
                     "AutoDelay=60\r\nMaxTimeout=5\r\n\r\n[Tail]\r\nz=1");
}
