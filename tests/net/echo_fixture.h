// A test fixture that owns one namespace network per test process, and the
// checks shared by the echo tests. Tests run their probes in a child inside
// the client namespace (netlab::runInClient) and check the recorded results.
#pragma once

#include "tests/net/netlab.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace netlab {

inline void record(std::string* out, const ProbeResult& r) {
    out->append(reinterpret_cast<const char*>(&r), sizeof r);
}

inline std::vector<ProbeResult> recorded(const std::string& bytes) {
    std::vector<ProbeResult> results(bytes.size() / sizeof(ProbeResult));
    if (!results.empty())
        std::memcpy(results.data(), bytes.data(), results.size() * sizeof(ProbeResult));
    return results;
}

// What one probe must bring back: a reply from address with status (and,
// for status 0, our data echoed) arriving with ttl.
struct Expected {
    const char* destination;
    std::uint8_t probeTtl;
    const char* address;
    std::uint32_t status;
    std::uint8_t arrivingTtl;
};

inline bool answers(const ProbeResult& r, const Expected& e, std::uint16_t size = 32) {
    return r.count == 1 && r.address == address(e.address) && r.status == e.status &&
           r.ttl == e.arrivingTtl &&
           (e.status == 0 ? r.dataSize == size && r.dataEchoed : r.dataSize == 0);
}

class EchoNetwork : public ::testing::TestWithParam<Way> {
protected:
    static constexpr unsigned kSlowDelayMs = 150;

    static void SetUpTestSuite() {
        missing = missingPrerequisite();
        if (!missing.empty())
            return;
        std::string error;
        if (problem.empty() && !buildNetwork(&net, &error))
            problem = "could not build the namespace network:\n" + error;
        if (problem.empty() && !startSlowResponder(&net, kSlowDelayMs))
            problem = "could not start the slow responder";
        for (Way way : {Way::Ping, Way::Raw, Way::Helper, Way::None}) {
            if (!problem.empty())
                break;
            staged[way] = stageModule(way);
            if (staged[way].empty())
                problem = std::string("could not stage icmp.so for the way ") + wayName(way);
        }
    }

    static void TearDownTestSuite() {
        tearDown(&net);
        missing.clear();
        problem.clear();
        for (auto& [way, dir] : staged)
            removeStaged(dir);
        staged.clear();
    }

    // Without root the tests skip, except in CI; a network that could not be
    // built is a failure everywhere.
    void SetUp() override {
        if (!problem.empty())
            FAIL() << problem;
        if (missing.empty())
            return;
        if (std::getenv("CI"))
            FAIL() << missing << " (CI must run the net tests)";
        GTEST_SKIP() << "net tests skipped: " << missing;
    }

    // Runs body in the client with one handle of the test's way.
    std::string
    runWithHandle(const std::function<void(const EchoApi&, IcmpHandle, std::string*)>& body,
                  Way way = GetParam()) {
        std::string results, error;
        int ok = runInClient(
            net, way, staged[way],
            [&](const EchoApi& api, std::string* out) {
                IcmpHandle handle = api.create();
                if (handle == ICMP_INVALID_HANDLE) {
                    *out = "IcmpCreateFile failed, last error " + std::to_string(api.lastError());
                    return 0;
                }
                body(api, handle, out);
                return api.close(handle);
            },
            &results, &error);
        EXPECT_TRUE(ok) << error;
        return results;
    }

    static inline Network net;
    static inline std::string missing; // a prerequisite: root, ip, nft
    static inline std::string problem; // set-up failed
    static inline std::map<Way, std::string> staged;
};

inline void PrintTo(Way way, std::ostream* os) {
    *os << wayName(way);
}

inline std::string wayParamName(const ::testing::TestParamInfo<Way>& info) {
    return wayName(info.param);
}

} // namespace netlab
