// The five settings of the program, held in memory for the whole run and
// moved between memory and the settings file "hopskn.ini", section
// "Settings".
//
// The fields are the interface: the tracer and the route tree read them
// directly, afresh at every use, on the worker thread; the Settings dialog
// writes them on the UI thread, one by one. Each is one 32-bit word read and
// written whole, so a reader sees the old or the new value, never a mixture.
// MaxExpand and MaxTimeout are signed where they are compared; read them as
// static_cast<std::int32_t>(SettingsValues.MaxExpand.load()).
#pragma once

#include <atomic>
#include <cstdint>

struct SettingsWords {
    std::atomic<std::uint32_t> MaxExpand{0};  // auto-expand depth limit (signed)
    std::atomic<std::uint32_t> DoDNS{0};      // reverse names on when not 0
    std::atomic<std::uint32_t> AutoDelay{0};  // seconds; only stored and shown
    std::atomic<std::uint32_t> Timeout{0};    // milliseconds per echo request
    std::atomic<std::uint32_t> MaxTimeout{0}; // failed probes that end a trace (signed)
};

// The settings of this run; zero until loadSettings().
extern SettingsWords SettingsValues;

// The settings file's name; a bare name, placed by the profile functions.
inline constexpr const char* kSettingsFile = "hopskn.ini";

// Reads the five keys, each absent one taking its default (32, 0, 60, 1000,
// 5). Never creates or changes the file.
void loadSettings();

// Writes all five keys as signed decimal text, in the order MaxExpand,
// DoDNS, AutoDelay, Timeout, MaxTimeout. A failed write is not reported.
void saveSettings();
