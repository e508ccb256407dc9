// The Settings dialog (template 105) and the About dialog with its icon
// legend (template 119), opened from the main window's menu.
//
// Both run modally without an owner, each in its own nested loop on the UI
// thread: the main window stays usable while they are open, so several may
// be open at once, and the main window's run ends only after every dialog
// opened inside its command handling has closed. A trace goes on meanwhile.
#pragma once

#include "platform/ui/ui.h"

#include <cstdint>

// Shows the five settings; the only way out is the Close command, which
// stores every field into SettingsValues at once and, when all four numbers
// are valid, writes the settings file and closes. Returns once closed.
void showSettingsDialog(platform::Instance instance);

// Shows the legend of the tree's node images. Returns once closed.
void showAboutDialog(platform::Instance instance);

// Fills list 1000 of an About dialog with one column 250 pixels wide and
// the ten legend rows, each with the very BandImages entry the tree shows
// for that band and kind of node. The list borrows BandImages.
void fillIconLegend(platform::Window dialog);

// The dialog procedures of templates 105 and 119.
platform::INT_PTR settingsDialogProc(platform::Window dialog, std::uint32_t message,
                                     platform::WPARAM wParam, platform::LPARAM lParam);
platform::INT_PTR aboutDialogProc(platform::Window dialog, std::uint32_t message,
                                  platform::WPARAM wParam, platform::LPARAM lParam);

// ---- Shared by the dialogs and the main window ----------------------------

// Moves window so that it stands centred on the screen, raise pixels above
// the centre, keeping its size and Z order; flags are added to the move
// (SWP_SHOWWINDOW, SWP_NOACTIVATE). The halvings are signed divisions that
// truncate toward zero.
void centreOnScreen(platform::Window window, int raise, std::uint32_t flags);

// Runs template templateId of instance modally with no owner; a dialog that
// cannot be made is reported in the system-modal "Dialog Box Error" box.
void runOwnerlessDialog(platform::Instance instance, int templateId, platform::DialogProc proc);
