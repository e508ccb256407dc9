// Resource ids: dialog templates, the menu and its commands, the icons and
// the controls of each dialog.
#pragma once

namespace res {

// Dialog templates.
inline constexpr int MainDialog = 101;
inline constexpr int SettingsDialog = 105;
inline constexpr int AboutDialog = 119;

// Menu 104 and its commands.
inline constexpr int MainMenu = 104;
inline constexpr int AboutCommand = 40001;
inline constexpr int SettingsCommand = 40002;
inline constexpr int TraceThisCommand = 40003;
inline constexpr int TraceListCommand = 40004;
inline constexpr int ExitCommand = 40005;

// Icons: the program's own, then the hop and destination pictures of the
// five latency bands, band 0 first.
inline constexpr int ProgramIcon = 103;
inline constexpr int HopIcon0 = 113;         // ... HopIcon0 + 4 = 117
inline constexpr int DestinationIcon0 = 121; // ... DestinationIcon0 + 4 = 125
inline constexpr int BandCount = 5;

// Main window controls (template 101).
inline constexpr int TraceThisButton = 1; // IDOK
inline constexpr int CloseButton = 2;     // IDCANCEL
inline constexpr int TraceListButton = 3;
inline constexpr int LogPane = 1000;
inline constexpr int RouteTreeView = 1001;
inline constexpr int AddressEdit = 1002;
inline constexpr int AddressHistory = 1003;
inline constexpr int AddressLabel = 1004;

// Settings dialog controls (template 105).
inline constexpr int MaxExpandField = 1005;
inline constexpr int AutoDelayField = 1007;
inline constexpr int DnsCheckBox = 1008;
inline constexpr int TimeoutField = 1009;
inline constexpr int MaxTimeoutField = 1010;
inline constexpr int SettingsCloseButton = 2;

// About dialog controls (template 119).
inline constexpr int LegendList = 1000;
inline constexpr int AboutCloseButton = 2;

} // namespace res
