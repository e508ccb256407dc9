# The echo library on the namespace network, through its C interface only.
add_executable(echo_net_test echo_net_test.cpp echo_flood_test.cpp)
target_link_libraries(echo_net_test PRIVATE hopskein-netlab GTest::gtest_main)
gtest_discover_tests(echo_net_test PROPERTIES LABELS net TIMEOUT 300)
