// The test program of the main window and the route tree: the application
// object is made after GoogleTest has read its flags, so listing the tests
// needs no display. Settings come from a fresh folder, never the user's.
#include "platform/ui/ui_test.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char config[] = "/tmp/hopskein-app-test-XXXXXX";
    const bool fresh = mkdtemp(config) != nullptr;
    if (fresh)
        setenv("XDG_CONFIG_HOME", config, 1);
    platform::test::startApplication();
    const int result = RUN_ALL_TESTS();
    if (fresh)
        rmdir(config);
    return result;
}
