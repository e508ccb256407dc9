// The scripted reverse lookups of scripted_lookups.h: this program's own
// getnameinfo, which the platform library's lookups reach before the C
// library's.
#include "scripted_lookups.h"

#include <arpa/inet.h>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>

namespace {

// Guards current and addresses, which the test's thread and the looking-up threads share. It is
// not held while a script's action runs, so the action may itself call asked() or set another
// script.
std::mutex lock;
std::shared_ptr<lookups::Script> current;
std::vector<std::string> addresses;

using GetNameInfo = int (*)(const sockaddr*, socklen_t, char*, socklen_t, char*, socklen_t, int);

int systemLookup(const sockaddr* sa, socklen_t salen, char* host, socklen_t hostlen, char* serv,
                 socklen_t servlen, int flags) {
    // RTLD_NEXT finds the definition after this program's own; calling getnameinfo by name here
    // would come back to the function below without end. The static keeps the address after the
    // first call.
    static GetNameInfo next = reinterpret_cast<GetNameInfo>(dlsym(RTLD_NEXT, "getnameinfo"));
    return next ? next(sa, salen, host, hostlen, serv, servlen, flags) : EAI_FAIL;
}

} // namespace

namespace lookups {

Scripted::Scripted(Script script) {
    std::lock_guard<std::mutex> hold(lock);
    current = std::make_shared<Script>(std::move(script));
    // Only a new script empties the list. The destructor leaves it, so asked() still answers after
    // the script is gone.
    addresses.clear();
}

Scripted::~Scripted() {
    std::lock_guard<std::mutex> hold(lock);
    current.reset();
}

std::vector<std::string> asked() {
    std::lock_guard<std::mutex> hold(lock);
    return addresses;
}

} // namespace lookups

extern "C" int getnameinfo(const sockaddr* sa, socklen_t salen, char* host, socklen_t hostlen,
                           char* serv, socklen_t servlen, int flags) {
    std::shared_ptr<lookups::Script> script;
    {
        std::lock_guard<std::mutex> hold(lock);
        // The copied pointer keeps the script alive to the end of this lookup, even if its
        // Scripted is destroyed while the action runs.
        script = current;
    }
    if (!script || !sa || sa->sa_family != AF_INET || salen < sizeof(sockaddr_in))
        return systemLookup(sa, salen, host, hostlen, serv, servlen, flags);
    char dotted[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, dotted, sizeof dotted);
    {
        std::lock_guard<std::mutex> hold(lock);
        addresses.push_back(dotted);
    }
    if (script->during)
        script->during(dotted);
    auto name = script->names.find(dotted);
    if (name == script->names.end())
        return EAI_NONAME;
    // The terminating zero needs a byte too: a name of 7 characters fits a hostlen of 8, not 7.
    if (!host || name->second.size() >= hostlen)
        return EAI_OVERFLOW;
    std::memcpy(host, name->second.c_str(), name->second.size() + 1);
    return 0;
}
