// A dialog procedure that records what it receives, and a way to run a
// template with a script that drives it from inside its modal loop.
#pragma once

#include "platform/ui/ui_test.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace recorder {

struct Message {
    std::uint32_t message;
    platform::WPARAM wParam;
    platform::LPARAM lParam;
};

// Every message the procedure got since the last clear(), WM_PAINT left out.
extern std::vector<Message> messages;
// What the procedure answers to WM_INITDIALOG, WM_CLOSE and everything else.
extern platform::INT_PTR initAnswer, closeAnswer;
// Runs for each message before it is recorded (may be empty).
extern std::function<void(platform::Window, const Message&)> onMessage;

void clear();
platform::INT_PTR proc(platform::Window dialog, std::uint32_t message, platform::WPARAM wParam,
                       platform::LPARAM lParam);

// The WM_COMMAND ids (with codes) received, in order, as "id/code".
std::vector<std::string> commands();

// Runs template id modally with proc; script runs inside the run with the
// dialog and ends it (else the run is ended with -2 afterwards). The run's
// result.
platform::INT_PTR run(int templateId, const std::function<void(platform::Window)>& script,
                      platform::LPARAM init = 0);

// Runs body on a worker while the UI thread keeps serving; waits for it.
void onWorker(const std::function<void()>& body);

} // namespace recorder
