// Running traces against the scripted echo module.
#include "trace_harness.h"

#include "app_harness.h"
#include "platform/modules.h"
#include "platform/sockets.h"
#include "resources/resource.h"
#include "trace/route_tracer.h"

#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <unistd.h>

using namespace platform;

namespace harness {

namespace {

std::string moduleFolder = std::string(FAKE_ECHO_ROOT) + "/scripted";

std::string recordPath() {
    // The process id keeps test programs that run at the same time from writing to one record.
    return "/tmp/hopskein-echo-record-" + std::to_string(getpid());
}

std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    // A file that cannot be opened gives no lines, so a trace that recorded no calls ends with an
    // empty list.
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool moduleIsLoaded() {
    // RTLD_NOLOAD loads nothing and gives a handle only for a module already in the process. That
    // handle counts as a reference, so it is closed again or the check itself would keep the
    // module loaded.
    void* h = dlopen((moduleFolder + "/icmp.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h)
        dlclose(h);
    return h != nullptr;
}

} // namespace

void useEchoModule(const char* variant) {
    moduleFolder = std::string(FAKE_ECHO_ROOT) + "/" + variant;
    setModuleDirectory(moduleFolder.c_str());
}

void setEchoScript(const std::string& script) {
    setenv("HOPSKEIN_ECHO_SCRIPT", script.c_str(), 1);
}

TraceResult runTrace(Window window, const char* address) {
    const std::string record = recordPath();
    // A record left by an earlier trace would otherwise be read as calls of this one.
    unlink(record.c_str());
    setenv("HOPSKEIN_ECHO_RECORD", record.c_str(), 1);
    listResetContent(dialogItem(window, res::LogPane));
    TraceResult r;
    r.result = TraceRoute(window, address);
    r.lines = logLines(window);
    r.calls = readLines(record);
    r.title = windowText(window);
    r.socketStarts = socketsStartCount();
    r.moduleLoaded = moduleIsLoaded();
    unlink(record.c_str());
    return r;
}

std::string pingingLine(const char* destination) {
    return "Pinging " + std::string(destination) + " with 32 bytes of data:";
}

std::string completeLine(int hops) {
    return "Traceroute complete: Destination is " + std::to_string(hops) + " hops away";
}

std::vector<int> sentTtls(const std::vector<std::string>& calls) {
    std::vector<int> ttls;
    // The prefix is 9 characters long and atoi stops at the first character that is no digit, so
    // "send ttl=12 timeout=1000" gives 12.
    for (const std::string& c : calls)
        if (c.rfind("send ttl=", 0) == 0)
            ttls.push_back(std::atoi(c.c_str() + 9));
    return ttls;
}

} // namespace harness
