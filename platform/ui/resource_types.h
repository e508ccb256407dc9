// The shapes of a module's resources: dialog templates, menus and icons as
// plain constant data. A module (resources/) defines one ResourceModule; its
// address is the module instance. The dialog manager reads it and never
// changes it.
//
// Template units are dialog units: 4 x-units are 6 pixels, 8 y-units are 13
// pixels (rounded to the nearest pixel), the metrics of an 8-point dialog
// font at 96 dpi. A dialog's cx, cy are the size of its client area.
#pragma once

#include <cstdint>

namespace platform {

// Window styles (WS_*), the ones a template here can carry.
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000;
inline constexpr std::uint32_t WS_GROUP = 0x00020000;
inline constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00010000; // on a dialog
inline constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000; // on a dialog
inline constexpr std::uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr std::uint32_t WS_SYSMENU = 0x00080000;
inline constexpr std::uint32_t WS_HSCROLL = 0x00100000;
inline constexpr std::uint32_t WS_VSCROLL = 0x00200000;
inline constexpr std::uint32_t WS_BORDER = 0x00800000;
inline constexpr std::uint32_t WS_CAPTION = 0x00C00000;
inline constexpr std::uint32_t WS_DISABLED = 0x08000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_POPUP = 0x80000000;

// Dialog styles (DS_*).
inline constexpr std::uint32_t DS_MODALFRAME = 0x0080;
inline constexpr std::uint32_t DS_CENTER = 0x0800;

// Extended styles (WS_EX_*).
inline constexpr std::uint32_t WS_EX_CLIENTEDGE = 0x0200;
inline constexpr std::uint32_t WS_EX_STATICEDGE = 0x20000;

// Control styles, by kind.
inline constexpr std::uint32_t SS_LEFT = 0x0000;
inline constexpr std::uint32_t ES_AUTOHSCROLL = 0x0080;
inline constexpr std::uint32_t BS_TYPEMASK = 0x000F; // the button type bits of a style
inline constexpr std::uint32_t BS_PUSHBUTTON = 0x0000;
inline constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x0001;
inline constexpr std::uint32_t BS_AUTOCHECKBOX = 0x0003;
inline constexpr std::uint32_t BS_GROUPBOX = 0x0007;
inline constexpr std::uint32_t LBS_NOTIFY = 0x0001;
inline constexpr std::uint32_t LBS_SORT = 0x0002;
inline constexpr std::uint32_t LBS_NOINTEGRALHEIGHT = 0x0100;
inline constexpr std::uint32_t LBS_DISABLENOSCROLL = 0x1000;
inline constexpr std::uint32_t TVS_HASBUTTONS = 0x0001;
inline constexpr std::uint32_t TVS_HASLINES = 0x0002;
inline constexpr std::uint32_t TVS_LINESATROOT = 0x0004;
inline constexpr std::uint32_t TVS_SHOWSELALWAYS = 0x0020;
inline constexpr std::uint32_t LVS_REPORT = 0x0001;
inline constexpr std::uint32_t LVS_SHAREIMAGELISTS = 0x0040;
inline constexpr std::uint32_t LVS_NOCOLUMNHEADER = 0x4000;

// The kinds of control a template can hold.
enum class ControlKind {
    Static,   // "STATIC": left-aligned text
    GroupBox, // "BUTTON" with BS_GROUPBOX
    Edit,     // "EDIT": one line
    Button,   // "BUTTON": push button (BS_PUSHBUTTON / BS_DEFPUSHBUTTON)
    CheckBox, // "BUTTON" with BS_AUTOCHECKBOX
    ListBox,  // "LISTBOX"
    TreeView, // "SysTreeView32"
    ListView, // "SysListView32"
};

// One control (DLGITEMTEMPLATE). id -1 is a control without an id.
struct ControlTemplate {
    int id;
    ControlKind kind;
    const char* text;
    int x, y, cx, cy;
    std::uint32_t style;
    std::uint32_t exStyle;
    const char* accessibleName = nullptr; // what a screen reader says; buttons say their text
};

// A dialog (DLGTEMPLATE). Controls in template order, which is the tab order.
struct DialogTemplate {
    int id;
    const char* title;
    int x, y, cx, cy;
    std::uint32_t style;
    std::uint32_t exStyle;
    int menuId; // 0: no menu
    const char* fontFace;
    int pointSize;
    const ControlTemplate* controls;
    int controlCount;
};

// Menu entry flags (MF_*).
inline constexpr std::uint32_t MF_POPUP = 0x0010;
inline constexpr std::uint32_t MF_SEPARATOR = 0x0800;
inline constexpr std::uint32_t MF_HELP = 0x4000; // right-justified on the bar
inline constexpr std::uint32_t MF_END = 0x0080;  // last entry of its level

// One menu entry (MENUITEMTEMPLATE), in the resource's flat order: a pop-up
// is followed by its entries, the last of which carries MF_END.
struct MenuEntry {
    std::uint32_t flags;
    int id; // commands only
    const char* text;
};

struct MenuTemplate {
    int id;
    const MenuEntry* entries;
    int entryCount;
};

// One picture of an icon: width x height pixels, 0xAARRGGBB, rows top down.
struct IconImage {
    int width;
    int height;
    const std::uint32_t* pixels;
};

// An icon group: its pictures, and what it shows in words (the accessible
// description of what displays it).
struct IconResource {
    int id;
    const IconImage* images;
    int imageCount;
    const char* description;
};

struct ResourceModule {
    const DialogTemplate* dialogs;
    int dialogCount;
    const MenuTemplate* menus;
    int menuCount;
    const IconResource* icons;
    int iconCount;
};

} // namespace platform

// The program's resources, defined by the resources library that the
// program links; main hands its address to WinMain.
extern const platform::ResourceModule programResources;
