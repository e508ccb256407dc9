// The main window opened over a settings file that is already there: its
// values are read at the end of the window's initialisation, once, and the
// window never writes the file.
#include "app_harness.h"

#include "platform/ui/ui_test.h"
#include "routetree/route_tree.h"
#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace platform;

namespace {

const char kSaved[] = "; the user's own notes stay\n"
                      "[Window]\nMaxExpand=77\n\n"
                      "[Settings]\nMaxExpand=3\nDoDNS=7\nAutoDelay=15\nTimeout=250\nMaxTimeout=9\n";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

struct Values {
    std::uint32_t maxExpand, doDns, autoDelay, timeout, maxTimeout;
    bool operator==(const Values&) const = default;
};

Values loaded() {
    return {SettingsValues.MaxExpand, SettingsValues.DoDNS, SettingsValues.AutoDelay,
            SettingsValues.Timeout, SettingsValues.MaxTimeout};
}

std::ostream& operator<<(std::ostream& out, const Values& v) {
    return out << v.maxExpand << " " << v.doDns << " " << v.autoDelay << " " << v.timeout << " "
               << v.maxTimeout;
}

} // namespace

// The file starts as a FIFO, so that the window's first read of it waits
// until this test answers, and the test sees what the window had made by
// then: the tree's root and the band images. Answering, it puts the saved
// file in the FIFO's place for the reads that follow. Once the window is up
// the file changes under it, and a watch on its folder reports any later
// read or write.
TEST(MainWindowSettings, ReadOnceAfterTheTreeAndImagesAndNeverWritten) {
    const char* home = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(home, nullptr);
    const std::string folder = std::string(home) + "/hopskein", path = folder + "/hopskn.ini";
    std::filesystem::create_directories(folder);
    std::filesystem::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    for (auto* field : {&SettingsValues.MaxExpand, &SettingsValues.DoDNS, &SettingsValues.AutoDelay,
                        &SettingsValues.Timeout, &SettingsValues.MaxTimeout})
        *field = 0;
    rootNode = nullptr;
    ASSERT_EQ(BandImages, nullptr);

    std::atomic<bool> answered{false};
    bool rootMade = false, imagesMade = false;
    std::thread answer([&] {
        int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC); // waits for the first reader
        if (fd < 0)
            return;
        rootMade = rootNode != nullptr;
        imagesMade = BandImages != nullptr;
        writeFile(path + ".new", kSaved);
        std::filesystem::rename(path + ".new", path);
        (void)!write(fd, kSaved, sizeof kSaved - 1);
        answered = true; // before the reader can see the end of the file
        close(fd);
    });

    const std::string changed = "[Settings]\nMaxExpand=99\n";
    int watch = -1;
    harness::runMainWindow([&](Window) {
        EXPECT_TRUE(answered.load());
        EXPECT_EQ(loaded(), (Values{3, 7, 15, 250, 9}));
        writeFile(path, changed);
        watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(watch, folder.c_str(),
                          IN_OPEN | IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO |
                              IN_DELETE);
    });
    // Where the window never read the file, a read end of ours lets the
    // answer end.
    int unblock = answered ? -1 : open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    answer.join();
    if (unblock >= 0)
        close(unblock);

    EXPECT_TRUE(rootMade) << "the settings were read before the tree had its root";
    EXPECT_TRUE(imagesMade) << "the settings were read before the band images were made";
    ASSERT_GE(watch, 0);
    char events[4096];
    EXPECT_LE(read(watch, events, sizeof events), 0)
        << "the settings file's folder was touched after the window opened";
    close(watch);
    EXPECT_EQ(loaded(), (Values{3, 7, 15, 250, 9})) << "the settings were read again";
    EXPECT_EQ(readFile(path), changed);
    std::filesystem::remove_all(folder);
}
