// Window test programs that run inside the client namespace of the test
// network: client_main.cpp builds the network (with a long path of
// kLongPathRouters further routers), moves the whole process into the client
// before the application object exists, runs the tests and tears it all
// down. Tests derive from ClientWindowTest, which skips them without root
// (fails them in CI) and fails them when the network could not be built.
#pragma once

#include "tests/net/netlab.h"

#include <gtest/gtest.h>

#include <string>

namespace netlab {

inline constexpr int kLongPathRouters = 7; // r1 r2 r3, seven more, the destination: 11 hops

extern Network clientNetwork;
extern std::string clientMissing; // a prerequisite: root, ip, nft
extern std::string clientProblem; // the network could not be built or entered

class ClientWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!clientProblem.empty())
            FAIL() << clientProblem;
        if (clientMissing.empty())
            return;
        if (std::getenv("CI"))
            FAIL() << clientMissing << " (CI must run the net tests)";
        GTEST_SKIP() << "net tests skipped: " << clientMissing;
    }
};

} // namespace netlab
