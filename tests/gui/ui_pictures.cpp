// Writes a picture of each dialog template as it is built, for checking
// that every text fits its control: ui_pictures FOLDER writes
// FOLDER/template-101.png, -105.png and -119.png.
#include "platform/ui/ui_test.h"
#include "resources/resource.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace platform;

namespace {

INT_PTR leaveAll(Window, std::uint32_t, WPARAM, LPARAM) {
    return FALSE;
}

int grabTemplate(const std::string& folder, int id) {
    int ok = 0;
    test::whenIdle([&] {
        test::processEvents(50);
        Window d = test::findDialog(id);
        std::string path = folder + "/template-" + std::to_string(id) + ".png";
        ok = d && test::grabWindow(d, path.c_str());
        endDialog(d, 0);
    });
    dialogBoxParam(moduleInstance(), id, nullptr, leaveAll, 0);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    test::startApplication();
    int ok = 1;
    for (int id : {res::MainDialog, res::SettingsDialog, res::AboutDialog})
        ok &= grabTemplate(argv[1], id);
    return ok ? 0 : 1;
}
