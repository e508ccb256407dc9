# The platform core's contracts.
add_library(test-last-error-module MODULE last_error_module.cpp)
target_link_libraries(test-last-error-module PRIVATE hopskein-platform)
set_target_properties(test-last-error-module PROPERTIES PREFIX "" OUTPUT_NAME testmod
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/modules)

add_executable(platform_test platform_text_test.cpp platform_core_test.cpp platform_profile_test.cpp)
target_link_libraries(platform_test PRIVATE hopskein-platform GTest::gtest_main)
add_dependencies(platform_test test-last-error-module)
target_compile_definitions(platform_test PRIVATE
  TEST_MODULE_DIR="${CMAKE_CURRENT_BINARY_DIR}/modules")
gtest_discover_tests(platform_test)
