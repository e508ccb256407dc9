// What the main window and its two information dialogs share: placement in
// the screen's centre and the ownerless modal run with its error box.
#include "app/dialogs.h"

using namespace platform;

void centreOnScreen(Window window, int raise, std::uint32_t flags) {
    Rect screen = clientRect(desktopWindow());
    Rect own = windowRect(window);
    int x = (own.left - own.right) / 2 + screen.right / 2;
    int y = (own.top - own.bottom) / 2 + screen.bottom / 2 - raise;
    setWindowPos(window, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | flags);
}

void runOwnerlessDialog(Instance instance, int templateId, DialogProc proc) {
    if (dialogBoxParam(instance, templateId, nullptr, proc, 0) == -1)
        messageBox(nullptr, "Dialog Box Error", "System Error",
                   MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
}
