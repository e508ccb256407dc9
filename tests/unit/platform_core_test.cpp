/*
 * Checks the last error, module loading, address text, host lookup, thread start and sleeping of
 * the platform layer with Google Test. A failed module load leaves its reason in the last error of
 * the calling thread, so the tests read it on that thread, straight after the call. The module
 * directory stays set until it is changed, which is why tests that set it put nullptr back. Host
 * lookups stand between socketsStart and socketsEnd.
 */
#include "platform/errors.h"
#include "platform/modules.h"
#include "platform/sockets.h"
#include "platform/threads.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <link.h>
#include <thread>
#include <unistd.h>

using namespace platform;

TEST(LastError, IsPerThreadAndSharedWithLoadedModules) {
    SetLastError(42);
    // Starts at 1, so the 0 checked below can only have come from the other thread's first read: a
    // new thread begins with no error.
    std::uint32_t seenByOther = 1;
    std::thread([&] {
        seenByOther = GetLastError();
        SetLastError(7);
    }).join();
    EXPECT_EQ(seenByOther, 0u);
    EXPECT_EQ(GetLastError(), 42u);

    setModuleDirectory(TEST_MODULE_DIR);
    // The Windows name is looked up in lower case with .so in place of .DLL, so this opens
    // testmod.so.
    ModuleHandle module = loadModule("TESTMOD.DLL");
    ASSERT_NE(module, nullptr);
    auto setCode = reinterpret_cast<void (*)(std::uint32_t)>(moduleEntry(module, "setCode"));
    ASSERT_NE(setCode, nullptr);
    setCode(11010);
    EXPECT_EQ(GetLastError(), 11010u);
    EXPECT_EQ(moduleEntry(module, "IcmpSendEcho"), nullptr);
    EXPECT_NE(freeModule(module), 0);
    setModuleDirectory(nullptr);
}

TEST(SystemMessage, GivesTextForSystemCodesOnly) {
    EXPECT_FALSE(systemMessage(ENOENT).empty());
    EXPECT_FALSE(systemMessage(EPERM).empty());
    // Numbers the system has no text for give an empty string, not a phrase such as "Unknown
    // error".
    EXPECT_TRUE(systemMessage(11010).empty());
    EXPECT_TRUE(systemMessage(0xFFFFFFFFu).empty());
}

TEST(LoadModule, RefusesPathsAndReportsMissingFiles) {
    setModuleDirectory(TEST_MODULE_DIR);
    EXPECT_EQ(loadModule("../modules/testmod.so"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<std::uint32_t>(EINVAL));
    EXPECT_EQ(loadModule("NOSUCH.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<std::uint32_t>(ENOENT));
    setModuleDirectory(nullptr);
    // Without the module directory the test module is not found elsewhere.
    EXPECT_EQ(loadModule("TESTMOD.DLL"), nullptr);
}

// Files that are there but are no module: the last error says so, and its
// text is the loader's own, naming the file, on the thread that loaded it.
TEST(LoadModule, AFileTheLoaderRefusesGivesTheLoadersMessage) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("hopskein-modules-" + std::to_string(getpid()));
    fs::create_directories(dir / "folder.so");
    std::ofstream(dir / "empty.so");
    std::ofstream(dir / "other.so");
    // The literal is in two pieces because the E would otherwise be read as a further hex digit of
    // \x7F. The file starts with the four ELF magic bytes; only what follows them is wrong.
    std::ofstream(dir / "garbage.so") << "\x7F"
                                         "ELF and then nothing of the kind";
    setModuleDirectory(dir.c_str());
    const char* cases[][2] = {
        {"EMPTY.DLL", "empty.so"}, {"GARBAGE.DLL", "garbage.so"}, {"FOLDER.DLL", "folder.so"}};
    for (const auto& [name, file] : cases) {
        EXPECT_EQ(loadModule(name), nullptr) << name;
        EXPECT_EQ(GetLastError(), kModuleLoadFailed) << name;
        std::string message = systemMessage(GetLastError());
        EXPECT_NE(message.find((dir / file).string()), std::string::npos) << message;
        // Fails with the same code but for another file. Were the text shared by all threads, the
        // next check would find other.so named in it.
        std::thread([] { loadModule("OTHER.DLL"); }).join();
        EXPECT_EQ(systemMessage(kModuleLoadFailed), message) << "after another thread's";
    }
    setModuleDirectory(nullptr);
    fs::remove_all(dir);
}

TEST(ParseDottedAddress, FollowsInetAddr) {
    struct Case {
        const char* text;
        const char* dotted; // nullptr: kAddressNone
    } cases[] = {
        {"192.0.2.1", "192.0.2.1"},   {"0.0.0.0", "0.0.0.0"},
        {"255.255.255.255", nullptr}, {"", nullptr},
        {"example", nullptr},         {"1.2.3.256", nullptr},
        {"10", "0.0.0.10"},           {"10.1", "10.0.0.1"},
        {"0x7f.1", "127.0.0.1"},      {"192.0.2.1 and more", "192.0.2.1"},
        {" 192.0.2.1", nullptr},      {"192.0.2.1.", nullptr},
    };
    for (const Case& c : cases) {
        // inet_addr gets the full four-number form and returns network byte order, which the
        // parser must match.
        std::uint32_t expected = c.dotted ? inet_addr(c.dotted) : kAddressNone;
        EXPECT_EQ(parseDottedAddress(c.text), expected) << c.text;
    }
    EXPECT_EQ(parseDottedAddress("0.0.0.0"), 0u);
}

TEST(DottedAddress, WritesFourDecimalNumbers) {
    EXPECT_EQ(dottedAddress(inet_addr("203.0.113.7")), "203.0.113.7");
    EXPECT_EQ(dottedAddress(kAddressNone), "255.255.255.255");
    EXPECT_EQ(dottedAddress(0), "0.0.0.0");
}

TEST(HostLookup, ResolvesLocalNamesAndReportsLookupCodes) {
    ASSERT_EQ(socketsStart(), 0);
    HostEntry entry;
    ASSERT_EQ(lookupHostByName("localhost", &entry), 1);
    ASSERT_FALSE(entry.addresses.empty());
    EXPECT_EQ(dottedAddress(entry.addresses[0]), "127.0.0.1");
    EXPECT_FALSE(entry.officialName.empty());

    EXPECT_EQ(lookupHostByName("", &entry), 0);
    EXPECT_EQ(lastLookupError(), kHostNotFound);

    HostEntry reverse;
    ASSERT_EQ(lookupHostByAddress(inet_addr("127.0.0.1"), &reverse), 1);
    EXPECT_FALSE(reverse.officialName.empty());
    EXPECT_NE(reverse.officialName, "127.0.0.1");
    socketsEnd();
    EXPECT_EQ(socketsStartCount(), 0);
}

TEST(CreateThread, RunsTheBodyWithItsArgument) {
    std::atomic<int> seen{0};
    int value = 5;
    ThreadHandle thread = createThread(
        [](void* arg) {
            auto* pair = static_cast<std::pair<std::atomic<int>*, int*>*>(arg);
            std::atomic<int>* out = pair->first;
            int got = *pair->second;
            // The body owns the pair, so it copies what it needs before deleting it.
            delete pair;
            // Comes last: once the test sees the value it can return, and seen and value are gone.
            out->store(got);
        },
        new std::pair<std::atomic<int>*, int*>(&seen, &value));
    ASSERT_NE(thread, 0u);
    // Nothing joins the thread, so the test polls for up to about a second; 0 means not yet run.
    for (int i = 0; i < 500 && seen.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(seen.load(), 5);
}

TEST(AlertableSleep, SleepsAtLeastTheTimeAsked) {
    auto start = std::chrono::steady_clock::now();
    alertableSleep(15);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(15));
}

// The path a loaded module came from.
std::string loadedFrom(ModuleHandle module) {
    link_map* map = nullptr;
    if (!module || dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return "";
    // l_name is the path the loader opened. It is made canonical so that a path through ".."
    // compares equal to the plain one.
    return std::filesystem::weakly_canonical(map->l_name).string();
}

// The same module in all three places: each place wins over the ones after it.
TEST(LoadModule, SearchesTheModuleDirectoryThenBesideTheExecutableThenTheInstalledFolder) {
    namespace fs = std::filesystem;
    fs::path source = fs::path(TEST_MODULE_DIR) / "testmod.so";
    fs::path exe = executableDirectory();
    std::string name = "order" + std::to_string(getpid());
    fs::path places[] = {fs::path(TEST_MODULE_DIR), exe, exe / ".." / "lib" / "hopskein"};
    for (const fs::path& dir : places) {
        fs::create_directories(dir);
        fs::copy_file(source, dir / (name + ".so"), fs::copy_options::overwrite_existing);
    }
    std::string windowsName = name + ".DLL";
    setModuleDirectory(TEST_MODULE_DIR);
    for (const fs::path& dir : places) {
        fs::path file = dir / (name + ".so");
        ModuleHandle module = loadModule(windowsName.c_str());
        EXPECT_EQ(loadedFrom(module), fs::weakly_canonical(file).string());
        if (module)
            freeModule(module);
        // With this copy gone, the next round has to find the one in the next place.
        fs::remove(file);
        setModuleDirectory(nullptr);
    }
    EXPECT_EQ(loadModule(windowsName.c_str()), nullptr);
}
