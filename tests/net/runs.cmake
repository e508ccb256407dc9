# Trace runs end to end: the main window in the client namespace with the
# real echo library found beside the executable.
if(TARGET hopskein-app)
  add_executable(runs_net_test ${CMAKE_CURRENT_LIST_DIR}/client_main.cpp
    ${CMAKE_SOURCE_DIR}/tests/gui/app_harness.cpp ${CMAKE_SOURCE_DIR}/tests/gui/app_lsan.cpp
    ${CMAKE_CURRENT_LIST_DIR}/runs_net_test.cpp)
  target_link_libraries(runs_net_test PRIVATE hopskein-app hopskein-ui-test hopskein-netlab GTest::gtest)
  gtest_discover_tests(runs_net_test PROPERTIES LABELS net TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
