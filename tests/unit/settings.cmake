# The settings store through the real file.
add_executable(settings_test settings_store_test.cpp)
target_link_libraries(settings_test PRIVATE hopskein-settings GTest::gtest_main)
gtest_discover_tests(settings_test)
