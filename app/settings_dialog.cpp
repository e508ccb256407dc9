// The Settings dialog: the five SettingsValues in four numeric fields and a
// check box. Its Close command takes every field into use at once; it
// writes the file and closes only when all four numbers are valid.
#include "app/dialogs.h"

#include "resources/resource.h"
#include "settings/settings_store.h"

using namespace platform;

namespace {

// WM_INITDIALOG: centred without offset or activation, the fields filled
// in the file's key order, the focus to the first tab stop (field 1005).
INT_PTR initSettingsDialog(Window dialog) {
    centreOnScreen(dialog, 0, SWP_NOACTIVATE);
    setDialogItemInt(dialog, res::MaxExpandField, SettingsValues.MaxExpand);
    checkDialogButton(dialog, res::DnsCheckBox,
                      SettingsValues.DoDNS != 0 ? BST_CHECKED : BST_UNCHECKED);
    setDialogItemInt(dialog, res::AutoDelayField, SettingsValues.AutoDelay);
    setDialogItemInt(dialog, res::TimeoutField, SettingsValues.Timeout);
    setDialogItemInt(dialog, res::MaxTimeoutField, SettingsValues.MaxTimeout);
    return TRUE;
}

// Stores field id's number into setting at once, 0 when the text is no
// number; a running trace reads it from then on. 1 when it was a number.
int storeField(Window dialog, int id, std::atomic<std::uint32_t>* setting) {
    int translated = 0;
    setting->store(dialogItemInt(dialog, id, &translated));
    return translated;
}

// The Close command. Every field is stored before any is judged, so an
// invalid one leaves the others in use and itself at 0.
INT_PTR closeSettingsDialog(Window dialog) {
    int valid = storeField(dialog, res::MaxExpandField, &SettingsValues.MaxExpand);
    SettingsValues.DoDNS = isDialogButtonChecked(dialog, res::DnsCheckBox) == BST_CHECKED ? 1 : 0;
    valid &= storeField(dialog, res::AutoDelayField, &SettingsValues.AutoDelay);
    valid &= storeField(dialog, res::TimeoutField, &SettingsValues.Timeout);
    valid &= storeField(dialog, res::MaxTimeoutField, &SettingsValues.MaxTimeout);
    if (valid) {
        saveSettings();
        endDialog(dialog, 0);
    } else {
        messageBox(nullptr, "Illegal Value", "Error", MB_OK);
    }
    return TRUE;
}

} // namespace

void showSettingsDialog(Instance instance) {
    runOwnerlessDialog(instance, res::SettingsDialog, settingsDialogProc);
}

// The Close command is IDCANCEL with notification 0: from the button, Enter
// (the button is the default one), Escape and the close box alike.
INT_PTR settingsDialogProc(Window dialog, std::uint32_t message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return initSettingsDialog(dialog);
    case WM_PAINT:
        beginPaint(dialog);
        endPaint(dialog);
        return TRUE;
    case WM_COMMAND:
        return wParam == makeWParam(IDCANCEL, BN_CLICKED) ? closeSettingsDialog(dialog) : FALSE;
    }
    return FALSE;
}
