// Traces in the real main window with the scripted echo module: the script,
// the settings, and what a trace left behind (its lines, the calls the
// module saw, the title, the socket layer and the module's load).
#pragma once

#include "platform/ui/ui.h"

#include <cstdint>
#include <string>
#include <vector>

namespace harness {

// A variant folder of tests/fakes: "scripted", "no-send", "broken".
void useEchoModule(const char* variant);

// The script the next opened echo handle plays (see tests/fakes).
void setEchoScript(const std::string& script);

struct TraceResult {
    int result = -1;
    std::vector<std::string> lines; // the log, top to bottom
    std::vector<std::string> calls; // open / send ... / close, as recorded
    std::string title;              // after the return
    int socketStarts = -1;          // starts not ended, after the return
    bool moduleLoaded = true;       // the echo module, after the return
};

// Runs TraceRoute(window, address) on the calling worker thread with the
// module of the last useEchoModule and records what it left.
TraceResult runTrace(platform::Window window, const char* address);

// A trace's start line for a dotted destination without a host entry, and
// its complete line.
std::string pingingLine(const char* destination);
std::string completeLine(int hops);

// The TTLs of the recorded sends, in order.
std::vector<int> sentTtls(const std::vector<std::string>& calls);

} // namespace harness
