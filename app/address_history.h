// The address history (list 1003) and the completion of the address field
// from it. The history is not sorted: entries stand in the order they were
// first traced, and only rememberAddress (trace_run.h) adds them.
#pragma once

#include "platform/ui/ui.h"

// 1: the next change of the address field runs the completion; 0: it only
// sets this back to 1. UI thread only.
extern int completionArmed;

// The main window's handling of a change of the address field; its result is
// the procedure's. When armed: the field's text without its leading spaces
// (0x20 only) is looked up as the start of an entry, letter case ignored,
// from the top; the first such entry replaces the field's text, with the
// part not typed selected. An empty lookup text completes nothing, so the
// field can be emptied. FALSE for the change the completion made itself,
// else TRUE.
platform::INT_PTR completeAddress(platform::Window window);

// The handling of a double-click in the history: the selected entry goes
// into the address field (and through the completion, so a higher entry
// that it begins wins), which takes the focus with its whole text selected.
// Nothing when no entry is selected. TRUE.
platform::INT_PTR pickHistoryEntry(platform::Window window);
