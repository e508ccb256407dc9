// The Settings and About dialogs, opened from the main window's menu. Both
// run modally without an owner and return when closed.
#pragma once

#include "platform/ui/ui.h"

// Not built yet: does nothing.
void showSettingsDialog(platform::Instance instance);

// Not built yet: does nothing.
void showAboutDialog(platform::Instance instance);
