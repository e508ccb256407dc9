// Driving trace runs in the main window as a person does, for the window
// tests of runs: typing an address, pressing Enter, waiting for the run's
// end, and reading the history and the state of the controls. UI thread.
#pragma once

#include "app/trace_run.h"
#include "platform/ui/ui_test.h"
#include "resources/resource.h"

#include <string>
#include <vector>

namespace runs {

inline platform::Window item(platform::Window window, int id) {
    return platform::dialogItem(window, id);
}

// Empties the address field, focuses it and types text key by key.
inline void typeAddress(platform::Window window, const char* text) {
    platform::setDialogItemText(window, res::AddressEdit, "");
    platform::setFocus(item(window, res::AddressEdit));
    platform::test::typeText(item(window, res::AddressEdit), text);
}

// Types text and presses Enter: a single run.
inline void traceTyped(platform::Window window, const char* text) {
    typeAddress(window, text);
    platform::test::pressKey(item(window, res::AddressEdit), platform::test::VK_RETURN);
}

inline bool waitForRunEnd(int ms = 10000) {
    return platform::test::waitUntil([] { return workerHandle.load() == 0; }, ms);
}

inline std::vector<std::string> historyEntries(platform::Window window) {
    std::vector<std::string> entries;
    platform::Window history = item(window, res::AddressHistory);
    for (int i = 0, n = platform::listCount(history); i < n; ++i) {
        std::string text;
        platform::listText(history, i, &text);
        entries.push_back(text);
    }
    return entries;
}

// The run state as the controls show it: "idle", "running", "stopping", or
// what they show when it is none of those.
inline std::string runState(platform::Window window) {
    using platform::isWindowEnabled;
    const bool edit = isWindowEnabled(item(window, res::AddressEdit));
    const bool one = isWindowEnabled(item(window, res::TraceThisButton));
    const bool list = isWindowEnabled(item(window, res::TraceListButton));
    const bool close = isWindowEnabled(item(window, res::CloseButton));
    const std::string text = platform::windowText(item(window, res::CloseButton));
    if (edit && one && list && close && text == "&Close")
        return "idle";
    if (!edit && !one && !list && close && text == "&Stop")
        return "running";
    if (!edit && !one && !list && !close && text == "Stopping")
        return "stopping";
    return "edit=" + std::to_string(edit) + " this=" + std::to_string(one) +
           " list=" + std::to_string(list) + " close=" + std::to_string(close) + " '" + text + "'";
}

} // namespace runs
