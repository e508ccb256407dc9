// The dialog manager's test program: the application object is made after
// GoogleTest has read its flags, so listing the tests needs no display.
#include "platform/ui/ui_test.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Under the leak checker: fontconfig, below Qt, keeps caches it never frees.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::test::startApplication();
    return RUN_ALL_TESTS();
}
