# The echo helper installed setuid root (the package's fallback), on the
# namespace network.
add_executable(echo_setuid_test echo_setuid_test.cpp)
target_link_libraries(echo_setuid_test PRIVATE hopskein-netlab GTest::gtest_main)
gtest_discover_tests(echo_setuid_test PROPERTIES LABELS net TIMEOUT 120)
