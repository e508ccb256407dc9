# The tracer in the real main window, offscreen, with the scripted echo
# module of tests/fakes in place of icmp.so.
if(TARGET hopskein-app)
  hopskein_window_test(trace_gui_test LABEL gui
    FAKES fake-icmp-scripted fake-icmp-no-send
    SOURCES trace_harness.cpp trace_lines.cpp trace_settings.cpp)
endif()
