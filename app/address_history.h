// The address history (list 1003) and the completion of the address field
// from it.
#pragma once

#include "platform/ui/ui.h"

// 1: the next change of the address field runs the completion; 0: it only
// sets this back to 1. UI thread only.
extern int completionArmed;

// The main window's handling of a change of the address field; its result is
// the procedure's. Not built yet: does nothing and returns TRUE.
platform::INT_PTR completeAddress(platform::Window window);

// The handling of a double-click in the history. Not built yet: does nothing
// and returns TRUE.
platform::INT_PTR pickHistoryEntry(platform::Window window);
