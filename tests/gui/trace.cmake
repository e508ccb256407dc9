# The tracer in the real main window, offscreen, with the scripted echo
# module of tests/fakes in place of icmp.so.
if(TARGET hopskein-app)
  add_executable(trace_gui_test
    ${CMAKE_CURRENT_LIST_DIR}/app_gui_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_lsan.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_harness.cpp
    ${CMAKE_CURRENT_LIST_DIR}/trace_harness.cpp
    ${CMAKE_CURRENT_LIST_DIR}/trace_lines.cpp)
  target_include_directories(trace_gui_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(trace_gui_test PRIVATE hopskein-app hopskein-ui-test GTest::gtest ${CMAKE_DL_LIBS})
  target_compile_definitions(trace_gui_test PRIVATE FAKE_ECHO_ROOT="${FAKE_ECHO_ROOT}")
  add_dependencies(trace_gui_test fake-icmp-scripted fake-icmp-no-send)
  gtest_discover_tests(trace_gui_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
