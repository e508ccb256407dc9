// The dialog manager's test program: the application object is made after
// GoogleTest has read its flags, so listing the tests needs no display.
#include "platform/ui/ui_test.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::test::startApplication();
    return RUN_ALL_TESTS();
}
