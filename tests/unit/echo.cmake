# The echo library's pure parts: packets and the helper's messages.
add_executable(echo_packet_test echo_packet_test.cpp)
target_link_libraries(echo_packet_test PRIVATE hopskein-echo-core GTest::gtest_main)
gtest_discover_tests(echo_packet_test)
