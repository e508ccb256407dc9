// The dialog manager's message boxes: plain text with an OK button, asked
// for from any thread, blocking only the caller.
#pragma once

#include "platform/ui/ui_windows.h"

#include <cstdint>
#include <string>

namespace platform {

// Message box flags and result.
inline constexpr std::uint32_t MB_OK = 0x0000;
inline constexpr std::uint32_t MB_ICONERROR = 0x0010;
inline constexpr std::uint32_t MB_SYSTEMMODAL = 0x1000;

// ---- Message boxes ---------------------------------------------------------

// MessageBoxA with an OK button: text and caption shown as plain text,
// MB_ICONERROR shows the error icon, MB_SYSTEMMODAL keeps the box on top.
// owner must be nullptr. Blocks only the caller until the box is dismissed
// (on the UI thread in a nested loop, so every window stays usable).
// Returns IDOK once the box was dismissed, or 0 when no box could be shown
// or it went away undismissed: no UI, the UI ended while it was shown, or
// the loop it waited in was ended from outside.
int messageBox(Window owner, const char* text, const char* caption, std::uint32_t flags);

} // namespace platform
