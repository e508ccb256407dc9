// The entry of window test programs that trace from the client namespace:
// the network is built first, then the process moves into the client, and
// only then is the application object made, so that every thread of the
// window and of its traces sends from there. Listing the tests builds
// nothing.
#include "tests/net/client_window.h"

#include "platform/ui/ui_test.h"
#include "tests/gui/app_harness.h"

#include <cstdlib>
#include <unistd.h>

namespace netlab {
Network clientNetwork;
std::string clientMissing;
std::string clientProblem;
} // namespace netlab

int harness::networkIsolated = 1;

namespace {

// Builds the network and enters its client; the home namespace, or -1.
int enterTestNetwork() {
    using namespace netlab;
    clientMissing = missingPrerequisite();
    if (!clientMissing.empty())
        return -1;
    std::string error;
    int home = -1;
    if (!buildNetwork(&clientNetwork, &error) ||
        !addLongPath(&clientNetwork, kLongPathRouters, &error) ||
        !enterClient(clientNetwork, &home, &error)) {
        clientProblem = "could not build or enter the namespace network:\n" + error;
        return -1;
    }
    return home;
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    const int home = enterTestNetwork();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char config[] = "/tmp/hopskein-net-test-XXXXXX";
    const bool fresh = mkdtemp(config) != nullptr;
    if (fresh)
        setenv("XDG_CONFIG_HOME", config, 1);
    platform::test::startApplication();
    const int result = RUN_ALL_TESTS();
    if (home >= 0)
        netlab::leaveClient(home);
    netlab::tearDown(&netlab::clientNetwork);
    if (fresh)
        rmdir(config);
    return result;
}
