// The echo helper installed setuid root, as the package's postinst leaves it
// where a file system keeps no capabilities: it serves a user whom no ping
// socket admits, and holds neither root's id nor any capability meanwhile.
#include "tests/net/echo_fixture.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace netlab;

namespace {

// The id and capability lines of each child process of ours.
std::string childPrivileges() {
    std::string lines;
    const std::string self = std::to_string(getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream status(entry.path() / "status");
        std::string line, kept;
        bool ours = false;
        while (std::getline(status, line)) {
            ours = ours || line == "PPid:\t" + self;
            if (line.starts_with("Uid:") || line.starts_with("CapPrm:") ||
                line.starts_with("CapEff:"))
                kept += line + "\n";
        }
        if (ours)
            lines += kept;
    }
    return lines;
}

class EchoSetuidHelper : public EchoNetwork {};

TEST_P(EchoSetuidHelper, ServesAsTheUserWithoutCapabilities) {
    const std::string helper = staged[Way::None] + "/hopskein-echo";
    ASSERT_EQ(chown(helper.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(helper.c_str(), 04755), 0);
    std::string results = runWithHandle(
        [](const EchoApi& api, IcmpHandle h, std::string* out) {
            ProbeResult r = probe(api, h, kDestA, 64, 1000);
            *out += childPrivileges();
            *out += r.status == 0 && r.count == 1 ? "answered\n" : "unanswered\n";
        },
        Way::None);
    chmod(helper.c_str(), 0755);
    EXPECT_EQ(results, "Uid:\t65534\t65534\t65534\t65534\n"
                       "CapPrm:\t0000000000000000\nCapEff:\t0000000000000000\nanswered\n");
}

INSTANTIATE_TEST_SUITE_P(Ways, EchoSetuidHelper, ::testing::Values(Way::None), wayParamName);

} // namespace
