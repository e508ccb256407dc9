// Dialog templates 101 (main window), 105 (Settings) and 119 (About), menu
// 104, and the module record that holds them with the icons.
#include "resources/resource.h"

#include "platform/ui/resource_types.h"

using namespace platform;

namespace res {
// Describes the program's windows as constant tables. Each dialog has an array of controls,
// kDialogs pairs each array with its frame, style and font, and the main dialog names its menu by
// id. programResources gathers the dialogs, the menu and the icons defined elsewhere into one
// record. Tables refer to one another by pointer and count, so the arrays come before the tables
// that use them.
extern const IconResource kIcons[];
// An array declared without a bound has no size here, so sizeof cannot count kIcons and the count
// comes as its own object.
extern const int kIconCount;
} // namespace res

namespace {

// Base of the control styles below; a control built without WS_VISIBLE would start hidden.
constexpr std::uint32_t kChild = WS_VISIBLE;
constexpr std::uint32_t kEditStyle = kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr std::uint32_t kButtonStyle = kChild | WS_TABSTOP | BS_PUSHBUTTON;
constexpr std::uint32_t kLabelStyle = kChild | SS_LEFT | WS_GROUP;

// The rectangles tile the window: the tree ends at 0 + 132, where both lists start; the log's
// width 221 is the history's left edge, and 221 + 110 = 331 is the tree's width. The lists end at
// 132 + 88 = 220, where the button row begins, so resizing one control means moving its
// neighbours.
const ControlTemplate kMainControls[] = {
    {res::AddressLabel, ControlKind::Static, "Address:", 6, 224, 28, 8, kLabelStyle, 0},
    {res::AddressEdit, ControlKind::Edit, "", 34, 222, 108, 12, kEditStyle, 0, "Address"},
    {res::TraceThisButton, ControlKind::Button, "Trace This", 146, 221, 50, 14, kButtonStyle,
     WS_EX_STATICEDGE},
    {res::CloseButton, ControlKind::Button, "&Close", 291, 220, 40, 14, kButtonStyle,
     WS_EX_STATICEDGE},
    {res::RouteTreeView, ControlKind::TreeView, "Tree1", 0, 0, 331, 132,
     kChild | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
     WS_EX_CLIENTEDGE, "Route tree"},
    {res::LogPane, ControlKind::ListBox, "", 0, 132, 221, 88,
     kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT |
         LBS_DISABLENOSCROLL,
     0, "Trace log"},
    {res::AddressHistory, ControlKind::ListBox, "", 221, 132, 110, 88,
     kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0,
     "Address history"},
    {res::TraceListButton, ControlKind::Button, "Trace &List", 240, 220, 50, 14, kButtonStyle,
     WS_EX_STATICEDGE},
};

// Captions and frames share the id -1, so an id lookup cannot tell them apart; the fields and
// buttons have their own. A trailing string names an edit field whose own text is empty.
// AutoDelayField starts disabled.
const ControlTemplate kSettingsControls[] = {
    {-1, ControlKind::GroupBox, "Visual", 3, 0, 171, 40, kChild | BS_GROUPBOX, 0},
    {-1, ControlKind::Static, "Max Auto Expand:", 13, 10, 59, 8, kLabelStyle, 0},
    {res::MaxExpandField, ControlKind::Edit, "", 74, 8, 40, 12, kEditStyle, 0, "Max Auto Expand"},
    {res::DnsCheckBox, ControlKind::CheckBox, "Dns Lookup Hop addresses", 12, 24, 104, 10,
     kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 0},
    {-1, ControlKind::GroupBox, "General", 3, 42, 171, 33, kChild | BS_GROUPBOX, 0},
    {-1, ControlKind::Static, "Timeout:", 9, 56, 28, 8, kLabelStyle, 0},
    {res::TimeoutField, ControlKind::Edit, "", 37, 54, 30, 12, kEditStyle, 0, "Timeout (ms)"},
    {-1, ControlKind::Static, "ms", 69, 56, 10, 8, kLabelStyle, 0},
    {-1, ControlKind::Static, "Max Timeouts:", 91, 56, 47, 8, kLabelStyle, 0},
    {res::MaxTimeoutField, ControlKind::Edit, "", 138, 54, 29, 12, kEditStyle, 0, "Max Timeouts"},
    {-1, ControlKind::GroupBox, "Auto Trace", 3, 78, 171, 25, kChild | BS_GROUPBOX, 0},
    {-1, ControlKind::Static, "Delay between Auto trace:", 8, 91, 85, 8, kLabelStyle, 0},
    {res::AutoDelayField, ControlKind::Edit, "", 93, 89, 40, 12, kEditStyle | WS_DISABLED, 0,
     "Delay between Auto trace (seconds)"},
    {-1, ControlKind::Static, "Seconds", 135, 91, 29, 8, kLabelStyle, 0},
    {res::SettingsCloseButton, ControlKind::Button, "&Close", 124, 105, 50, 14,
     kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, WS_EX_STATICEDGE},
};

// LVS_SHAREIMAGELISTS keeps the list view from destroying its image lists when it closes.
// LegendList has the same number as the main window's LogPane, as ids need be unique only within
// one dialog.
const ControlTemplate kAboutControls[] = {
    {res::AboutCloseButton, ControlKind::Button, "&Close", 221, 132, 40, 15, kButtonStyle,
     WS_EX_STATICEDGE},
    {res::LegendList, ControlKind::ListView, "", 2, 11, 257, 116,
     kChild | WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SHAREIMAGELISTS, WS_EX_CLIENTEDGE,
     "Icon meanings"},
    {-1, ControlKind::GroupBox, "Icon Meanings", 0, 0, 261, 130, kChild | BS_GROUPBOX, 0},
    {-1, ControlKind::Static, "Home page: https://hopskein.example.org/", 5, 136, 210, 8,
     kLabelStyle, 0},
};

constexpr std::uint32_t kModalStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// Takes the array by reference, so N is deduced and a plain pointer does not compile;
// kMainControls gives 8.
template <std::size_t N> constexpr int countOf(const ControlTemplate (&)[N]) {
    return static_cast<int>(N);
}

const DialogTemplate kDialogs[] = {
    {res::MainDialog, "Hopskein", 0, 0, 332, 234,
     WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0,
     res::MainMenu, "MS Sans Serif", 8, kMainControls, countOf(kMainControls)},
    {res::SettingsDialog, "Settings", 0, 0, 177, 122, kModalStyle, 0, 0, "MS Sans Serif", 8,
     kSettingsControls, countOf(kSettingsControls)},
    {res::AboutDialog, "About", 0, 0, 262, 149, kModalStyle, 0, 0, "MS Sans Serif", 8,
     kAboutControls, countOf(kAboutControls)},
};

// A flat list that encodes nesting: MF_POPUP opens a submenu and MF_END marks the last entry of a
// level. Exit therefore closes Trace, Settings is again top level, Help ends the top level, and
// About ends Help's submenu.
const MenuEntry kMainMenu[] = {
    {MF_POPUP, 0, "&Trace"},
    {0, res::TraceThisCommand, "Trace This"},
    {0, res::TraceListCommand, "Trace list"},
    {MF_SEPARATOR, 0, ""},
    {MF_END, res::ExitCommand, "E&xit"},
    {0, res::SettingsCommand, "&Settings"},
    {MF_POPUP | MF_HELP | MF_END, 0, "&Help"},
    {MF_END, res::AboutCommand, "&About"},
};

const MenuTemplate kMenus[] = {
    {res::MainMenu, kMainMenu, static_cast<int>(sizeof kMainMenu / sizeof kMainMenu[0])},
};

} // namespace

// The menu count is the literal 1, so a second entry in kMenus needs it raised.
const ResourceModule programResources = {
    kDialogs,        static_cast<int>(sizeof kDialogs / sizeof kDialogs[0]), kMenus, 1, res::kIcons,
    res::kIconCount,
};
