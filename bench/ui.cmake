# The window's cost per log line and per tree node, from a worker thread.
# Run: build/NAME/bin/bench_ui (prints ratios; not a test).
if(TARGET hopskein-app)
  add_executable(bench_ui ${CMAKE_CURRENT_LIST_DIR}/ui_bench.cpp)
  target_link_libraries(bench_ui PRIVATE hopskein-app hopskein-ui-test)
endif()
