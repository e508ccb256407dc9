# The main window and the route tree in real windows, offscreen.
if(TARGET hopskein-app)
  hopskein_window_test(app_gui_test LABEL gui
    FAKES fake-icmp-scripted
    SOURCES app_main_window.cpp app_dialogs.cpp routetree_merge.cpp)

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
