// Writes the pictures of the README: the main window after two scripted
// traces that share their first hops and then part, driven from a worker
// thread as the tracer drives the window; and, when asked, the Settings
// dialog with the default settings and the About dialog with its legend,
// both opened from the main window's menu.
//
// Usage: app_screenshot MAIN.png [SETTINGS.png ABOUT.png]
#include "app/main_window.h"
#include "platform/sockets.h"
#include "platform/text.h"
#include "platform/ui/ui_test.h"
#include "resources/resource.h"
#include "routetree/route_tree.h"
#include "settings/settings_store.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace platform;

namespace {

struct Reply {
    const char* hop;
    std::uint32_t ms;
    std::uint32_t ttl;
};

// One trace as the tracer makes it: a start line, then per reply its line
// and its tree work, then the complete line.
void scriptedTrace(Window window, const char* destination, const Reply* replies, int count) {
    Window log = dialogItem(window, res::LogPane);
    RouteCursor cursor = routeCursorFor(window);
    startAtRoot(&cursor);
    setWindowText(window, formatText("Hopskein - %s", destination).c_str());
    appendLog(log, formatText("Pinging %s with %d bytes of data:", destination, 32).c_str());
    for (int i = 0; i < count; i++) {
        const Reply& r = replies[i];
        // Routers answer with an error that carries no data; the destination echoes 32 bytes.
        const int bytes = std::string(r.hop) == destination ? 32 : 0;
        appendLog(log, formatText("Reply from %s: bytes=%d time=%ldms TTL=%u Avg time=%ldms", r.hop,
                                  bytes, static_cast<long>(r.ms), r.ttl, static_cast<long>(r.ms))
                           .c_str());
        recordHop(&cursor, parseDottedAddress(r.hop), r.hop, r.ms);
        if (std::string(r.hop) == destination)
            markDestination(&cursor, r.ms);
    }
    appendLog(log, formatText("Traceroute complete: Destination is %d hops away", count).c_str());
    setWindowText(window, "Hopskein");
}

void script(Window window) {
    static const Reply first[] = {{"192.0.2.1", 2, 255},
                                  {"198.51.100.1", 14, 254},
                                  {"198.51.100.33", 230, 253},
                                  {"203.0.113.10", 420, 60}};
    static const Reply second[] = {{"192.0.2.1", 3, 255},
                                   {"198.51.100.1", 12, 254},
                                   {"198.51.100.65", 610, 253},
                                   {"203.0.113.129", 820, 252},
                                   {"203.0.113.77", 170, 58}};
    socketsStart();
    scriptedTrace(window, "203.0.113.10", first, 4);
    listResetContent(dialogItem(window, res::LogPane));
    scriptedTrace(window, "203.0.113.77", second, 5);
    listAddString(dialogItem(window, res::AddressHistory), "203.0.113.10");
    listAddString(dialogItem(window, res::AddressHistory), "203.0.113.77");
    setWindowText(dialogItem(window, res::AddressEdit), "203.0.113.77");
    socketsEnd();
}

// Opens the dialog of menuPath from the main window and writes its picture.
int grabDialog(Window window, const char* menuPath, int templateId, const char* path) {
    int written = 0;
    test::whenIdle([&] {
        Window dialog = test::findDialog(templateId);
        test::processEvents(50);
        written = dialog && test::grabWindow(dialog, path);
        endDialog(dialog, 0); // not the Close command: nothing is stored
    });
    return test::pickMenu(window, menuPath) && written;
}

// The defaults of the settings file, whatever the user's file holds.
void useDefaultSettings() {
    SettingsValues.MaxExpand = 32;
    SettingsValues.DoDNS = 0;
    SettingsValues.AutoDelay = 60;
    SettingsValues.Timeout = 1000;
    SettingsValues.MaxTimeout = 5;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: %s MAIN.png [SETTINGS.png ABOUT.png]\n", argv[0]);
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    test::startApplication();
    int written = 0;
    test::whenIdle([&] {
        Window window = test::findDialog(res::MainDialog);
        useDefaultSettings();
        std::atomic<bool> done{false};
        std::thread worker([&] {
            script(window);
            done = true;
        });
        test::waitUntil([&] { return done.load(); }, 30000);
        worker.join();
        test::processEvents(50);
        written = test::grabWindow(window, argv[1]);
        if (argc == 4)
            written = written && grabDialog(window, "&Settings", res::SettingsDialog, argv[2]) &&
                      grabDialog(window, "&Help/&About", res::AboutDialog, argv[3]);
        endDialog(window, 0);
    });
    WinMain(moduleInstance());
    if (!written) {
        std::fprintf(stderr, "could not write the pictures\n");
        return 1;
    }
    return 0;
}
