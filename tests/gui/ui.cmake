# The dialog manager in real windows, offscreen.
if(TARGET hopskein-ui-test)
  add_executable(ui_gui_test
    ${CMAKE_CURRENT_LIST_DIR}/ui_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui_recorder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui_dialogs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui_threads.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui_controls.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui_tree.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui_row_pictures.cpp)
  target_include_directories(ui_gui_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  # The text masks are checked against Qt's own drawing.
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  target_link_libraries(ui_gui_test PRIVATE hopskein-ui-test GTest::gtest Qt6::Widgets)
  gtest_discover_tests(ui_gui_test PROPERTIES LABELS gui ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

  # Before the application object and after its end: a process per test.
  add_executable(ui_lifetime_test ${CMAKE_CURRENT_LIST_DIR}/ui_lifetime.cpp)
  target_link_libraries(ui_lifetime_test PRIVATE hopskein-ui-test GTest::gtest)
  gtest_discover_tests(ui_lifetime_test PROPERTIES LABELS gui ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

  # Pictures of the three templates, for checking that every text fits:
  #   build/NAME/bin/ui_pictures FOLDER
  add_executable(ui_pictures ${CMAKE_CURRENT_LIST_DIR}/ui_pictures.cpp)
  target_link_libraries(ui_pictures PRIVATE hopskein-ui-test)
endif()
