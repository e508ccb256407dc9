# A real trace's time against its floor, on the test network's long path.
# Run as root: build/NAME/bin/bench_trace [TRACES] (prints ratios; not a test).
if(TARGET hopskein-app)
  add_executable(bench_trace ${CMAKE_CURRENT_LIST_DIR}/trace_bench.cpp
    ${CMAKE_SOURCE_DIR}/tests/gui/app_harness.cpp ${CMAKE_SOURCE_DIR}/tests/gui/app_lsan.cpp)
  target_link_libraries(bench_trace PRIVATE hopskein-app hopskein-ui-test hopskein-netlab GTest::gtest)
  add_dependencies(bench_trace icmp hopskein-echo)
  # The tracer's calls into the window, the tree, the pause and the echo
  # library, timed.
  target_link_options(bench_trace PRIVATE
    "LINKER:--wrap=_Z9appendLogPN8platform12WindowObjectEPKc"
    "LINKER:--wrap=_Z9recordHopP11RouteCursorjPKcj"
    "LINKER:--wrap=_Z15markDestinationP11RouteCursorj"
    "LINKER:--wrap=_ZN8platform14alertableSleepEj"
    "LINKER:--wrap=_ZN8platform11moduleEntryEPvPKc")
endif()
