// Running the real main window in a test: the entry on the UI thread, the
// test's body on a worker thread that reaches the window only through the
// synchronous calls, as a trace does.
#pragma once

#include "platform/ui/ui.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace harness {

// Runs WinMain. Once the main window is up, script runs on the UI thread
// inside the main window's loop; when it returns and the window still runs,
// the window is ended with the Close command (after a first one that stops
// a run still active, and the run's end).
void runMainWindow(const std::function<void(platform::Window)>& script);

// As runMainWindow, with body on a worker thread; the UI thread serves the
// worker's calls meanwhile.
void runWithWorker(const std::function<void(platform::Window)>& body);

// Runs fn on the UI thread and waits for it (from any thread).
void onUi(const std::function<void()>& fn);

// One echo reply of a scripted trace.
struct Hop {
    const char* text;
    std::uint32_t ms;
};

// Does to the tree what a trace does with its replies: startAtRoot, then
// recordHop for each hop and markDestination where the hop is destination.
void traceHops(platform::Window window, const std::vector<Hop>& hops, const char* destination);

// The tree as text, one node a line, indented by level:
//   label [image] then "+" for the children flag, "open" when expanded,
//   "dns" when dnsDone is set, "sel" for the selected node;
// "s=N" follows the image when the selected image differs.
std::string dumpTree(platform::Window window);

// The log's lines now, top to bottom (from any thread).
std::vector<std::string> logLines(platform::Window window);

// The process's open descriptors, and its threads that bear its own name
// (as every thread of ours does; Qt's pool threads, which it starts and ends
// at its own pace, are named apart).
int openDescriptors();
int ownThreads();

// 1 when the test program runs in a network namespace of its own (see
// app_gui_main.cpp), so that reverse lookups of test addresses fail at once
// and send nothing beyond this machine.
extern int networkIsolated;

// The outer rectangle of control id in the main window's client coordinates.
platform::Rect controlRect(platform::Window window, int id);

} // namespace harness
