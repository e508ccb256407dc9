# Route tree logic without a window: bands and labels.
add_executable(routetree_pure_test ${CMAKE_CURRENT_LIST_DIR}/routetree_pure.cpp)
target_link_libraries(routetree_pure_test PRIVATE hopskein-routetree-core GTest::gtest_main)
gtest_discover_tests(routetree_pure_test)
