# Trace runs, the address history and completion in the real main window,
# offscreen, with the scripted echo module of tests/fakes.
if(TARGET hopskein-app)
  add_executable(runs_gui_test
    ${CMAKE_CURRENT_LIST_DIR}/app_gui_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_lsan.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_harness.cpp
    ${CMAKE_CURRENT_LIST_DIR}/trace_harness.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_runs.cpp)
  target_include_directories(runs_gui_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(runs_gui_test PRIVATE hopskein-app hopskein-ui-test GTest::gtest ${CMAKE_DL_LIBS})
  target_compile_definitions(runs_gui_test PRIVATE FAKE_ECHO_ROOT="${FAKE_ECHO_ROOT}")
  add_dependencies(runs_gui_test fake-icmp-scripted)
  gtest_discover_tests(runs_gui_test PROPERTIES LABELS gui ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
