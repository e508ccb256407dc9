// Placeholders for the Settings and About dialogs until they are built.
#include "app/dialogs_stub.h"

void showSettingsDialog(platform::Instance) {}

void showAboutDialog(platform::Instance) {}
