# Real traces in the real main window, offscreen, from the client namespace.
if(TARGET hopskein-app)
  add_executable(trace_net_test ${CMAKE_CURRENT_LIST_DIR}/client_main.cpp
    ${CMAKE_SOURCE_DIR}/tests/gui/app_harness.cpp
    ${CMAKE_SOURCE_DIR}/tests/gui/app_lsan.cpp
    ${CMAKE_SOURCE_DIR}/tests/gui/trace_harness.cpp
    ${CMAKE_CURRENT_LIST_DIR}/trace_net_test.cpp)
  target_link_libraries(trace_net_test PRIVATE hopskein-app hopskein-ui-test hopskein-netlab
    GTest::gtest ${CMAKE_DL_LIBS})
  target_compile_definitions(trace_net_test PRIVATE FAKE_ECHO_ROOT="${FAKE_ECHO_ROOT}")
  add_dependencies(trace_net_test icmp hopskein-echo)
  gtest_discover_tests(trace_net_test PROPERTIES LABELS net TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
