# The main window and the route tree in real windows, offscreen.
if(TARGET hopskein-app)
  add_executable(app_gui_test
    ${CMAKE_CURRENT_LIST_DIR}/app_gui_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_lsan.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_harness.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_main_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_dialogs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/routetree_merge.cpp)
  target_include_directories(app_gui_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(app_gui_test PRIVATE hopskein-app hopskein-ui-test GTest::gtest)
  target_compile_definitions(app_gui_test PRIVATE FAKE_ECHO_ROOT="${FAKE_ECHO_ROOT}")
  add_dependencies(app_gui_test fake-icmp-scripted)
  # Each test program sets its own config folder (no settings file of the
  # user's is read) and leak suppressions (app_lsan.cpp).
  gtest_discover_tests(app_gui_test PROPERTIES LABELS gui ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

  # The pictures of the main window and the two dialogs for the README:
  #   build/NAME/bin/app_screenshot docs/main-window.png docs/settings-dialog.png docs/about-dialog.png
  add_executable(app_screenshot ${CMAKE_CURRENT_LIST_DIR}/app_screenshot.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_lsan.cpp)
  target_link_libraries(app_screenshot PRIVATE hopskein-app hopskein-ui-test)
  add_test(NAME app_screenshot COMMAND app_screenshot ${CMAKE_CURRENT_BINARY_DIR}/main-window.png
    ${CMAKE_CURRENT_BINARY_DIR}/settings-dialog.png ${CMAKE_CURRENT_BINARY_DIR}/about-dialog.png)
  set_tests_properties(app_screenshot PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/app-config")
endif()
