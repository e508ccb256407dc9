/*
 * Checks how settings are read from and written to INI text. The ProfileText tests hand whole
 * texts to the string functions and check what comes back; the Profile tests mostly go through a
 * file in the config folder, then look at its content, its mode, the last error or the number of
 * folder entries. A file write returns 1 when it has saved and 0 when it has not. Tests that limit
 * the file size or kill the writer do so in a forked child, so that the test process goes on.
 */
#include "platform/profile.h"

#include "config_folder.h"
#include "platform/errors.h"

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

class Profile : public ConfigFolder {
protected:
    void SetUp() override {
        // Google Test calls only the most derived SetUp, so the base has to be called here.
        ConfigFolder::SetUp();
        useFile("test.ini");
    }
    // Counts the entries of the config folder, leaving out "." and ".." but not hidden files:
    // ".tmp" counts, as its second character is neither the end nor a dot. After a write, 1 means
    // that the settings file is alone and no temporary file stayed behind.
    int entriesInFolder() const {
        DIR* d = opendir(folder.c_str());
        int n = 0;
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.' || (e->d_name[1] != '\0' && e->d_name[1] != '.');
        closedir(d);
        return n;
    }
};

} // namespace

TEST_F(Profile, BareNamesLiveInTheConfigFolder) {
    EXPECT_EQ(profilePath("test.ini"), path);
    EXPECT_EQ(profilePath("/etc/x.ini"), "/etc/x.ini");
    // A relative XDG_CONFIG_HOME counts as unset, as the XDG base directory rules ask, so the path
    // falls back to .config under HOME.
    setenv("XDG_CONFIG_HOME", "relative", 1);
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(profilePath("a.ini"), "/home/someone/.config/hopskein/a.ini");
}

TEST_F(Profile, AbsentFileSectionOrKeyGivesTheDefaultAndCreatesNothing) {
    EXPECT_EQ(profileReadInt("Settings", "Timeout", 1000, "test.ini"), 1000u);
    struct stat st;
    EXPECT_NE(stat(folder.c_str(), &st), 0);
    put("[Other]\nTimeout=5\n[Settings]\nMaxExpand=3\n");
    EXPECT_EQ(profileReadInt("Settings", "Timeout", 1000, "test.ini"), 1000u);
    EXPECT_EQ(profileReadInt("Missing", "MaxExpand", 32, "test.ini"), 32u);
    EXPECT_EQ(profileReadInt("settings", "MAXEXPAND", 32, "test.ini"), 3u);
}

// A key that is there does not give the default 99: "abc" and an empty value read as 0, and
// "12abc" stops at 12. A minus sign wraps around 32 bits, so -1 becomes 4294967295, while
// 4294967296, one past the largest number, gives 0.
TEST(ProfileText, ReadsValuesAsUnsigned32BitNumbers) {
    struct Case {
        const char* value;
        std::uint32_t expected;
    } cases[] = {
        {"42", 42},
        {"  \t42", 42},
        {"-1", 4294967295u},
        {"-2147483648", 2147483648u},
        {"4294967295", 4294967295u},
        {"4294967296", 0},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"0", 0},
    };
    for (const Case& c : cases) {
        std::string file = std::string("[Settings]\r\nTimeout = ") + c.value + "\r\n";
        EXPECT_EQ(profileTextReadInt(file, "Settings", "Timeout", 99), c.expected) << c.value;
    }
    // The first section of a name and the first key in it count; keys before
    // any section, commented keys and look-alike sections do not.
    std::string file = "Timeout=1\n[Settingsx]\nTimeout=2\n; [Settings]\n[ Settings ]\n"
                       ";Timeout=3\nTimeout=4\nTimeout=5\n[Settings]\nTimeout=6\n";
    // [ Settings ] matches despite its blanks, so its first live key, 4, wins over the 5 and over
    // the 6 of the later section.
    EXPECT_EQ(profileTextReadInt(file, "Settings", "Timeout", 99), 4u);
}

TEST(ProfileText, WritesOnlyTheKeyLine) {
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {
        // replace in place, keeping comments, blanks and CRLF endings
        {"; mine\r\n[A]\r\nx=1\r\n\r\n[Settings]\r\nTimeout = 1000 ; old\r\nDoDNS=1\r\n[B]\r\n",
         "; mine\r\n[A]\r\nx=1\r\n\r\n[Settings]\r\nTimeout = 7\r\nDoDNS=1\r\n[B]\r\n"},
        // a new key after the section's last key, before its trailing blank line
        {"[Settings]\r\nDoDNS=1\r\n\r\n[B]\r\ny=2\r\n",
         "[Settings]\r\nDoDNS=1\r\nTimeout=7\r\n\r\n[B]\r\ny=2\r\n"},
        // a section without keys, the last line without an ending
        {"[Settings]", "[Settings]\nTimeout=7\n"},
        // a new section at the end
        {"[B]\ny=2", "[B]\ny=2\n[Settings]\nTimeout=7\n"},
        {"", "[Settings]\nTimeout=7\n"},
    };
    // A new line takes the ending the text already uses, \n if there is none. Replacing a value
    // rewrites all that follows the = on its line, so "; old" goes with the 1000. A refusal shows
    // up as the word "refused", which matches no expected text.
    for (const Case& c : cases)
        EXPECT_EQ(profileTextWrite(c.before, "Settings", "Timeout", "7").value_or("refused"),
                  c.after)
            << c.before;
}

TEST(ProfileText, RefusesNamesAndValuesThatWouldAddLines) {
    // Written as it stands, the value would open a section of its own on the next line.
    EXPECT_FALSE(profileTextWrite("", "Settings", "Timeout", "1\n[Evil]"));
    EXPECT_FALSE(profileTextWrite("", "Set\ntings", "Timeout", "1"));
    EXPECT_FALSE(profileTextWrite("", "Settings", "a=b", "1"));
    EXPECT_FALSE(profileTextWrite("", "Settings", ";x", "1"));
    EXPECT_FALSE(profileTextWrite("", " ", "Timeout", "1"));
}

TEST_F(Profile, WriteCreatesFolderAndFileAndLeavesNoTemporaryFiles) {
    ASSERT_EQ(profileWriteString("Settings", "Timeout", "500", "test.ini"), 1);
    ASSERT_EQ(profileWriteString("Settings", "MaxTimeout", "-1", "test.ini"), 1);
    EXPECT_EQ(get(), "[Settings]\nTimeout=500\nMaxTimeout=-1\n");
    EXPECT_EQ(profileReadInt("Settings", "MaxTimeout", 5, "test.ini"), 4294967295u);
    EXPECT_EQ(entriesInFolder(), 1);
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(Profile, WriteKeepsThePermissionsOfTheFile) {
    put("[Settings]\nTimeout=1\n");
    // A save that puts a new file in place of the old one has to carry this mode over. chmod is
    // used because, unlike a creation mode, it is not cut by the umask.
    chmod(path.c_str(), 0640);
    ASSERT_EQ(profileWriteString("Settings", "Timeout", "2", "test.ini"), 1);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(Profile, WriteThroughASymbolicLinkKeepsTheLink) {
    std::string target = root + "/elsewhere.ini";
    std::ofstream(target, std::ios::binary) << "[Settings]\r\nTimeout=1\r\n";
    mkdir(folder.c_str(), 0700);
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    ASSERT_EQ(profileWriteString("Settings", "Timeout", "2", "test.ini"), 1);
    struct stat st;
    // lstat looks at the link itself; stat would follow it and hide a link that had been replaced
    // by a file.
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(get(), "[Settings]\r\nTimeout=2\r\n");
    EXPECT_EQ(entriesInFolder(), 1);
}

TEST_F(Profile, FailedWriteLeavesTheOldFileWhole) {
    // 124 bytes in all, well over the 64 the child may write.
    std::string old = "[Settings]\nTimeout=1\n; " + std::string(100, 'c') + "\n";
    put(old);
    // A file size limit below the new content stands in for a full disk.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Without this the signal would end the child; ignored, it lets the write fail with EFBIG.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit skips the exit handlers and buffers copied from the parent. The status is the
        // return value, so the 0 checked below means that the write was refused.
        _exit(profileWriteString("Settings", "Timeout", "123456", "test.ini"));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(get(), old);
    EXPECT_EQ(entriesInFolder(), 1);
}

TEST_F(Profile, UnreadableFileIsNeitherReadNorReplaced) {
    mkdir(folder.c_str(), 0700);
    mkdir(path.c_str(), 0700); // a folder where the file should be
    EXPECT_EQ(profileReadInt("Settings", "Timeout", 9, "test.ini"), 9u);
    EXPECT_EQ(profileWriteString("Settings", "Timeout", "1", "test.ini"), 0);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// Each way a write can fail, and the last error it leaves.
TEST_F(Profile, FailedWriteSetsTheLastErrorToWhy) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::string file, section, key;
        int expected;
    } cases[] = {
        {"a folder where the file should be",
         [&] {
             mkdir(folder.c_str(), 0700);
             mkdir(path.c_str(), 0700);
         },
         "test.ini", "Settings", "Timeout", EISDIR},
        {"a symbolic link loop",
         [&] {
             mkdir(folder.c_str(), 0700);
             symlink(path.c_str(), path.c_str());
         },
         "test.ini", "Settings", "Timeout", ELOOP},
        {"a missing folder", [] {}, root + "/missing/test.ini", "Settings", "Timeout", ENOENT},
        {"a file where the config folder should be", [&] { std::ofstream(folder) << "in the way"; },
         "test.ini", "Settings", "Timeout", ENOTDIR},
        {"a key that would add a line", [] {}, "test.ini", "Settings", "Time\nout", EINVAL},
        {"an empty section name", [] {}, "test.ini", " ", "Timeout", EINVAL},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(folder);
        c.prepare();
        SetLastError(0);
        EXPECT_EQ(profileWriteString(c.section.c_str(), c.key.c_str(), "1", c.file.c_str()), 0)
            << c.what;
        EXPECT_EQ(GetLastError(), static_cast<std::uint32_t>(c.expected)) << c.what;
    }
    SetLastError(0);
    EXPECT_EQ(profileWriteString("Settings", "Timeout", nullptr, "test.ini"), 0);
    EXPECT_EQ(GetLastError(), static_cast<std::uint32_t>(EINVAL)) << "no value";
    std::filesystem::remove_all(folder);

    // A file size limit below the new content stands in for a full disk.
    put("[Settings]\nTimeout=1\n");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{16, 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        int written = profileWriteString("Settings", "Timeout", "123456", "test.ini");
        // An exit status holds eight bits: 255 stands for a write that succeeded after all, and
        // other values are the last error, read in the child because the parent has its own.
        _exit(written ? 255 : static_cast<int>(GetLastError()));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), EFBIG) << "a full disk";
}

TEST(ProfileText, ALastLineEndingInCarriageReturnGetsAWholeLineEnding) {
    // A bare '\r' at the end is part of the last line, not its ending.
    std::string written =
        profileTextWrite("[Settings]\nDoDNS=1\r", "Settings", "Timeout", "7").value_or("refused");
    // The added \n joins the \r to make one \r\n. Had the \r been taken for an ending, Timeout=7
    // would have run on in the same line and been lost to the next read.
    EXPECT_EQ(written, "[Settings]\nDoDNS=1\r\nTimeout=7\n");
    EXPECT_EQ(profileTextReadInt(written, "Settings", "Timeout", 0), 7u);
}

TEST(ProfileText, AByteOrderMarkBelongsToNoLineAndStaysFirst) {
    const std::string bom = "\xEF\xBB\xBF";
    EXPECT_EQ(profileTextReadInt(bom + "[Settings]\r\nTimeout=7\r\n", "Settings", "Timeout", 0),
              7u);
    EXPECT_EQ(profileTextWrite(bom + "[Settings]\nTimeout=7\n", "Settings", "Timeout", "8"),
              bom + "[Settings]\nTimeout=8\n");
    EXPECT_EQ(profileTextWrite(bom + "[Settings]\nTimeout=7\n", "Settings", "DoDNS", "1"),
              bom + "[Settings]\nTimeout=7\nDoDNS=1\n");
    EXPECT_EQ(profileTextWrite(bom, "Settings", "DoDNS", "1"), bom + "[Settings]\nDoDNS=1\n");
    // Only a mark at the very start is one.
    EXPECT_EQ(profileTextReadInt("\n" + bom + "[Settings]\nTimeout=7\n", "Settings", "Timeout", 0),
              0u);
}

TEST(ProfileText, GarbageIsKeptAndReadsAsNothing) {
    const char bytes[] = "\x00\xFF[Settings\x01\x7F==\r\r\n\x00]\x80=1";
    // The bytes hold zeros, so the length has to come from the array; the 1 taken off is the
    // closing zero of the literal.
    const std::string garbage(bytes, sizeof bytes - 1);
    EXPECT_EQ(profileTextReadInt(garbage, "Settings", "Timeout", 1000), 1000u);
    std::string written = profileTextWrite(garbage, "Settings", "Timeout", "5").value_or("refused");
    // The last line has no ending and gets one first; \r\n is used because the garbage holds it.
    EXPECT_EQ(written, garbage + "\r\n[Settings]\r\nTimeout=5\r\n");
    EXPECT_EQ(profileTextReadInt(written, "Settings", "Timeout", 1000), 5u);
}

// Files that cannot be the settings file: each read gives the default, each
// write is refused and leaves what is there as it was.
TEST_F(Profile, ReadOnlyFilesAndLinkLoopsAreNotWritten) {
    put("[Settings]\nTimeout=3\n");
    // Replacing a file by renaming needs rights on the folder alone, so the file's own mode has to
    // be looked at for the write to be refused.
    chmod(path.c_str(), 0444);
    EXPECT_EQ(profileReadInt("Settings", "Timeout", 9, "test.ini"), 3u);
    EXPECT_EQ(profileWriteString("Settings", "Timeout", "4", "test.ini"), 0);
    EXPECT_EQ(GetLastError(), static_cast<std::uint32_t>(EACCES));
    EXPECT_EQ(get(), "[Settings]\nTimeout=3\n");
    EXPECT_EQ(entriesInFolder(), 1);

    unlink(path.c_str());
    ASSERT_EQ(symlink("test.ini", path.c_str()), 0); // a link to itself
    EXPECT_EQ(profileReadInt("Settings", "Timeout", 9, "test.ini"), 9u);
    EXPECT_EQ(profileWriteString("Settings", "Timeout", "4", "test.ini"), 0);
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(entriesInFolder(), 1);
}

// A writer killed at any moment leaves the old file or the new one, whole:
// never a cut one.
TEST_F(Profile, AWriterKilledMidSaveNeverLeavesACutFile) {
    // Makes a save long enough for kills to land inside it, and a cut file easy to tell by its
    // missing tail.
    const std::string comment = "; " + std::string(256 * 1024, 'k') + "\n";
    put("[Settings]\nTimeout=0\n" + comment);
    srand(7);
    for (int round = 0; round < 100; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (unsigned n = 1;; ++n)
                profileWriteString("Settings", "Timeout", std::to_string(n).c_str(), "test.ini");
        }
        usleep(static_cast<useconds_t>(rand() % 3000));
        kill(child, SIGKILL);
        // Waits for the child to be gone, so nothing writes while the file is read.
        waitpid(child, nullptr, 0);
        const std::string now = get();
        // 8 is the length of "Timeout="; the digits after it vary with the save that got through
        // last.
        const std::size_t value = now.find("Timeout=") + 8;
        const std::size_t end = now.find('\n', value);
        ASSERT_NE(end, std::string::npos) << "round " << round;
        EXPECT_EQ(now.substr(0, 19), "[Settings]\nTimeout=");
        EXPECT_EQ(now.substr(end + 1), comment) << "round " << round;
    }
}
