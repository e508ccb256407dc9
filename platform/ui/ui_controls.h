// The dialog manager's edits, push buttons and check boxes, reached by
// window or by dialog and id. As every operation of ui_windows.h: any
// thread, and the failure value (0, nothing changed) for a window that is
// not a live control of the kind.
//
// Character positions (editSetSelection) count bytes of the UTF-8 text.
#pragma once

#include "platform/ui/ui_windows.h"

#include <cstdint>
#include <string>

namespace platform {

// Check states.
inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;

// ---- Edit ------------------------------------------------------------------

// EM_SETSEL: selects bytes start..end of the text (end -1: to its end).
void editSetSelection(Window edit, int start, int end);
// EM_GETSEL: the selection's start and end.
void editSelection(Window edit, int* start, int* end);

// ---- Push button, check box -----------------------------------------------

// BM_SETCHECK / BM_GETCHECK.
void buttonSetCheck(Window button, int state);
int buttonCheck(Window button);
// CheckDlgButton / IsDlgButtonChecked.
int checkDialogButton(Window dialog, int id, int state);
int isDialogButtonChecked(Window dialog, int id);

} // namespace platform
