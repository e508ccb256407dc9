# Trace runs, the address history and completion in the real main window,
# offscreen, with the scripted echo module of tests/fakes.
if(TARGET hopskein-app)
  hopskein_window_test(runs_gui_test LABEL gui
    FAKES fake-icmp-scripted
    SOURCES trace_harness.cpp app_runs.cpp)
endif()
