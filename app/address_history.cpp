// The address history and the completion of the address field from it.
#include "app/address_history.h"

#include "resources/resource.h"

#include <string>

using namespace platform;

int completionArmed = 0;

INT_PTR completeAddress(Window window) {
    if (completionArmed != 1) {
        completionArmed = 1;
        return FALSE;
    }
    std::string typed = dialogItemText(window, res::AddressEdit);
    typed.erase(0, typed.find_first_not_of(' '));
    // Every entry begins with the empty text; completing it would put the
    // first entry back into a field the user just emptied, and again after
    // every Backspace.
    if (typed.empty())
        return TRUE;
    Window history = dialogItem(window, res::AddressHistory);
    const int found = listFindString(history, -1, typed.c_str());
    if (found != LB_ERR) {
        std::string entry;
        listText(history, found, &entry);
        completionArmed = 0;
        setDialogItemText(window, res::AddressEdit, entry.c_str());
        editSetSelection(dialogItem(window, res::AddressEdit), static_cast<int>(typed.size()), -1);
    }
    return TRUE;
}

INT_PTR pickHistoryEntry(Window window) {
    Window history = dialogItem(window, res::AddressHistory);
    const int selected = listCurSel(history);
    if (selected == LB_ERR)
        return TRUE;
    std::string entry;
    listText(history, selected, &entry);
    setDialogItemText(window, res::AddressEdit, entry.c_str());
    Window edit = dialogItem(window, res::AddressEdit);
    setFocus(edit);
    editSetSelection(edit, 0, -1);
    return TRUE;
}
