// The dialog manager's icons and image lists: icons from the module's
// resources, a window's icon, and image lists that views show by index.
// An image list belongs to its creator until imageListDestroy; the views
// that show it never free it. Failure values: nullptr, -1 or 0 as each
// operation says.
#pragma once

#include "platform/ui/ui_windows.h"

#include <cstdint>
#include <string>

namespace platform {

// setWindowIcon kinds.
inline constexpr int ICON_SMALL = 0;
inline constexpr int ICON_BIG = 1;

// Image list flags.
inline constexpr std::uint32_t ILC_MASK = 0x0001;
inline constexpr std::uint32_t ILC_COLOR16 = 0x0010;

// ---- Icons and image lists ---------------------------------------------

// LoadIconA: icon id of instance, or nullptr. The icon is shared (as icons
// loaded from resources are): destroyIcon on it is harmless.
Icon loadIcon(Instance instance, int id);
// DestroyIcon
int destroyIcon(Icon icon);
// WM_SETICON with ICON_SMALL or ICON_BIG: the window's icon.
void setWindowIcon(Window window, int kind, Icon icon);

// ImageList_Create: images cx x cy, room for initial, growing by grow.
ImageList imageListCreate(int cx, int cy, std::uint32_t flags, int initial, int grow);
// ImageList_ReplaceIcon(list, -1, icon): appends a copy of the icon's image
// of the list's size (and its description); the new index, or -1.
int imageListAddIcon(ImageList list, Icon icon);
// ImageList_GetImageCount
int imageListCount(ImageList list);
// The description of image index ("" when none).
std::string imageListDescription(ImageList list, int index);
// ImageList_Destroy: frees the list; views that still show it show no
// images from then on. 1 on success.
int imageListDestroy(ImageList list);

} // namespace platform
