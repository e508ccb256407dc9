# The rules of the list box and the tree view, without a display.
if(TARGET hopskein-ui-models)
  add_executable(ui_models_test ui_list_model_test.cpp ui_tree_model_test.cpp)
  target_link_libraries(ui_models_test PRIVATE hopskein-ui-models GTest::gtest_main)
  gtest_discover_tests(ui_models_test)
endif()
