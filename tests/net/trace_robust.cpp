// What no user should be able to break: address texts of every awkward
// shape, and a thousand traces in a row, in the real window from the client
// namespace.
#include "tests/gui/app_harness.h"
#include "tests/net/client_window.h"

#include "resources/resource.h"
#include "settings/settings_store.h"
#include "trace/route_tracer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

constexpr const char* kInvalid = " is an invalid address or hostname (err: 11001)";

std::vector<std::string> traceLines(Window window, const std::string& address, int* result) {
    listResetContent(dialogItem(window, res::LogPane));
    *result = TraceRoute(window, address.c_str());
    return harness::logLines(window);
}

struct AddressCase {
    const char* name;
    std::string address;
    std::string line; // the one line it logs
};

void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << c.name;
}

std::string twoByte(int n) { // n times U+00E9, two bytes each
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "\xC3\xA9";
    return s;
}

// None of these names an address or a host of the test network, so each
// logs line 2 and nothing else; outside text is only ever an argument, and
// the line is cut to 255 bytes, never inside a UTF-8 sequence.
std::vector<AddressCase> addressCases() {
    const std::string a255(255, 'a');
    return {
        {"Empty", "", kInvalid},
        {"OnlyBlanks", "   ", std::string("   ") + kInvalid},
        {"PrintfDirectives", "%s %n %x %d%%", std::string("%s %n %x %d%%") + kInvalid},
        {"Length255", a255, a255},
        {"Length256", a255 + "b", a255},
        {"Length1000", std::string(1000, 'z'), std::string(255, 'z')},
        // 128 two-byte characters: the 255-byte cut would end inside the
        // last one, so it goes whole.
        {"CutBeforeASplitSequence", twoByte(128), twoByte(127)},
        // Bytes that are no UTF-8 are kept as they came, byte for byte.
        {"NotUtf8", "\xFF\xFE\x80xyz", std::string("\xFF\xFE\x80xyz") + kInvalid},
    };
}

class AddressTexts : public netlab::ClientWindowTest,
                     public ::testing::WithParamInterface<AddressCase> {};

TEST_P(AddressTexts, LogOneWholeLineAndNothingElse) {
    const AddressCase& tc = GetParam();
    harness::runWithWorker([&](Window window) {
        int result = -1;
        EXPECT_EQ(traceLines(window, tc.address, &result), std::vector<std::string>{tc.line});
        EXPECT_EQ(result, 0);
        EXPECT_EQ(windowText(window), "Hopskein");
    });
}

INSTANTIATE_TEST_SUITE_P(Awkward, AddressTexts, ::testing::ValuesIn(addressCases()),
                         [](const ::testing::TestParamInfo<AddressCase>& info) {
                             return std::string(info.param.name);
                         });

long residentKb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

using ManyTraces = netlab::ClientWindowTest;

// Each trace loads icmp.so, opens its socket and starts the socket layer;
// a thousand of them (to r1, one probe each) leave the process's
// descriptors, threads and memory where they were.
TEST_F(ManyTraces, AThousandLeaveNothingBehind) {
    harness::runWithWorker([](Window window) {
        SettingsValues.Timeout = 1000;
        SettingsValues.MaxTimeout = 5;
        SettingsValues.DoDNS = 0;
        int result = -1;
        auto traceR1 = [&] {
            traceLines(window, netlab::kRouter1, &result);
            return result == 1;
        };
        for (int i = 0; i < 20; ++i) // caches, the tree's one node, the log's pages
            ASSERT_TRUE(traceR1());
        const int fds = harness::openDescriptors(), threads = harness::ownThreads();
        const long kb = residentKb();
        int completed = 0;
        for (int i = 0; i < 1000; ++i)
            completed += traceR1();
        EXPECT_EQ(completed, 1000);
        EXPECT_EQ(harness::openDescriptors(), fds);
        EXPECT_EQ(harness::ownThreads(), threads);
        // A leak of even a few dozen bytes a trace would show; under a
        // sanitizer, which keeps freed memory aside for a while, its own
        // leak check at exit stands in.
        if (!kSanitized) {
            EXPECT_LT(residentKb() - kb, 512) << "resident " << kb << " kB before";
        }
    });
}

} // namespace
