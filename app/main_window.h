// The program's entry and its one main window: a modal dialog from template
// 101 with menu 104 that holds the route tree, the log, the address field,
// the address history and three push buttons.
//
// The dialog procedure initialises the window, lays its controls out on
// every size change and dispatches the commands of the buttons, the menu and
// the keys. appendLog is how a trace writes the log from its worker thread.
#pragma once

#include "platform/ui/ui.h"
#include "trace/route_tracer.h" // appendLog, declared with the tracer that calls it

#include <cstdint>

// The module instance the entry was given; the program's resources.
extern platform::Instance appInstance;

// Private message posted by a single trace run at its end: the address field
// takes the focus with its whole text selected. Both parameters are 0.
inline constexpr std::uint32_t FocusAddressMessage = platform::WM_USER + 100;

// The dialog procedure of template 101.
platform::INT_PTR mainDialogProc(platform::Window window, std::uint32_t message,
                                 platform::WPARAM wParam, platform::LPARAM lParam);

// Places the controls for the main window's present client size.
void layoutMainWindow(platform::Window window);
