// The recording procedure and the scripted modal run of ui_recorder.h.
#include "ui_recorder.h"

#include "resources/resource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace platform;

namespace recorder {

std::vector<Message> messages;
INT_PTR initAnswer = TRUE, closeAnswer = FALSE;
std::function<void(Window, const Message&)> onMessage;

// Also puts the answers and the hook back to their defaults, so nothing set by one test reaches
// the next.
void clear() {
    messages.clear();
    initAnswer = TRUE;
    closeAnswer = FALSE;
    onMessage = nullptr;
}

INT_PTR proc(Window dialog, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT)
        return FALSE;
    // The hook gets this local copy, already recorded, so it stays valid even if the hook clears
    // or grows messages.
    Message m{message, wParam, lParam};
    messages.push_back(m);
    if (onMessage)
        onMessage(dialog, m);
    if (message == WM_INITDIALOG)
        return initAnswer;
    if (message == WM_CLOSE)
        return closeAnswer;
    return FALSE;
}

// A wParam with low word 2 and high word 0 gives "2/0".
std::vector<std::string> commands() {
    std::vector<std::string> out;
    for (const Message& m : messages)
        if (m.message == WM_COMMAND)
            out.push_back(std::to_string(loWord(m.wParam)) + "/" +
                          std::to_string(hiWord(m.wParam)));
    return out;
}

INT_PTR run(int templateId, const std::function<void(Window)>& script, LPARAM init) {
    // Queued before the modal call, which blocks until the dialog ends.
    test::whenIdle([templateId, &script] {
        Window d = test::findDialog(templateId);
        if (!d)
            return;
        script(d);
        // Looked up again because the script may have ended the dialog itself, as with 42, which
        // run then returns.
        if (test::findDialog(templateId) == d)
            endDialog(d, -2);
    });
    return dialogBoxParam(moduleInstance(), templateId, nullptr, proc, init);
}

void onWorker(const std::function<void()>& body) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        body();
        done = true;
    });
    // Joining straight away would block the UI thread that body's calls may need. EXPECT lets a
    // timeout still reach the join, as destroying a joinable thread terminates the program.
    EXPECT_TRUE(test::waitUntil([&] { return done.load(); }, 20000));
    worker.join();
}

} // namespace recorder
