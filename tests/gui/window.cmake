# The route tree's repaints and lookup writes, and the main window over a
# saved settings file, in real windows offscreen. Reverse lookups in this
# program are scripted (scripted_lookups.h), so it is a program of its own.
if(TARGET hopskein-app)
  add_executable(window_gui_test
    ${CMAKE_CURRENT_LIST_DIR}/app_gui_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_lsan.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_harness.cpp
    ${CMAKE_CURRENT_LIST_DIR}/scripted_lookups.cpp
    ${CMAKE_CURRENT_LIST_DIR}/routetree_repaints.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_saved_settings.cpp)
  target_include_directories(window_gui_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(window_gui_test PRIVATE hopskein-app hopskein-ui-test GTest::gtest ${CMAKE_DL_LIBS})
  target_compile_definitions(window_gui_test PRIVATE FAKE_ECHO_ROOT="${FAKE_ECHO_ROOT}")
  add_dependencies(window_gui_test fake-icmp-scripted)
  gtest_discover_tests(window_gui_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
