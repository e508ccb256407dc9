// The test program of the main window and the route tree: the application
// object is made after GoogleTest has read its flags, so listing the tests
// needs no display. Settings come from a fresh folder, never the user's.
// Where it may, the program moves into a network namespace of its own with
// nothing but a loopback that is down: reverse lookups that the hosts file
// does not answer then fail at once instead of asking the system's resolver.
// Traces load the scripted echo module unless a test names another, so no
// window test sends a real probe.
#include "app_harness.h"
#include "platform/modules.h"
#include "platform/ui/ui_test.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sched.h>
#include <unistd.h>

int harness::networkIsolated = 0;

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    harness::networkIsolated = unshare(CLONE_NEWNET) == 0;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char config[] = "/tmp/hopskein-app-test-XXXXXX";
    const bool fresh = mkdtemp(config) != nullptr;
    if (fresh)
        setenv("XDG_CONFIG_HOME", config, 1);
#ifdef FAKE_ECHO_ROOT
    platform::setModuleDirectory(FAKE_ECHO_ROOT "/scripted");
#endif
    platform::test::startApplication();
    const int result = RUN_ALL_TESTS();
    if (fresh)
        rmdir(config);
    return result;
}
