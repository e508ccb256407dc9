// The dialog manager, all of it: one include for callers that use several
// of its services. Each header below states its own contract:
//   ui_windows.h   handles, messages, dialogs and their runs, calls to the
//                  UI thread, windows by id, texts, state and geometry
//   ui_controls.h  edits, push buttons and check boxes
//   ui_lists.h     the list box, the tree view and the report list view
//   ui_images.h    icons and image lists
//   ui_msgbox.h    message boxes
#pragma once

#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_images.h"
#include "platform/ui/ui_lists.h"
#include "platform/ui/ui_msgbox.h"
#include "platform/ui/ui_windows.h"
