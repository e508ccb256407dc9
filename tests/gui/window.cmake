# The route tree's repaints and lookup writes, and the main window over a
# saved settings file, in real windows offscreen. Reverse lookups in this
# program are scripted (scripted_lookups.h), so it is a program of its own.
if(TARGET hopskein-app)
  hopskein_window_test(window_gui_test
    FAKES fake-icmp-scripted
    SOURCES scripted_lookups.cpp routetree_repaints.cpp app_saved_settings.cpp)
endif()
