// The socket layer over the resolver: dotted texts with inet_addr's rules,
// forward lookups through getaddrinfo, reverse lookups through getnameinfo.
#include "platform/sockets.h"

#include "platform/errors.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace platform {

namespace {
// Converts IPv4 words to and from text, asks the system resolver for names and addresses, and
// counts starts across all threads. Both lookups return 1 or 0; a resolver failure goes through
// lookupErrorFromResolver into the thread's last error, which lastLookupError reads back. The
// lookups do not consult the start count.
std::atomic<int> startCount{0};

// Resolver failures as the well-known lookup codes, translated here once.
std::uint32_t lookupErrorFromResolver(int rc) {
    switch (rc) {
    case EAI_NONAME:
        return kHostNotFound;
    case EAI_AGAIN:
        return kTryAgain;
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
        return kNoData;
    // System and memory failures of the resolver also end here; their own detail is not kept.
    default:
        return kNoRecovery;
    }
}
} // namespace

int socketsStart() {
    startCount.fetch_add(1);
    return 0;
}

void socketsEnd() {
    startCount.fetch_sub(1);
}

int socketsStartCount() {
    return startCount.load();
}

std::uint32_t parseDottedAddress(const char* text) {
    return inet_addr(text);
}

std::string dottedAddress(std::uint32_t address) {
    in_addr in{};
    in.s_addr = address;
    char text[INET_ADDRSTRLEN];
    if (!inet_ntop(AF_INET, &in, text, sizeof text))
        return {};
    return text;
}

int lookupHostByName(const char* name, HostEntry* entry) {
    if (!name || !*name) {
        SetLastError(kHostNotFound);
        return 0;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM; // one result per address
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    int rc = getaddrinfo(name, nullptr, &hints, &found);
    if (rc != 0) {
        SetLastError(lookupErrorFromResolver(rc));
        return 0;
    }
    // The resolver puts the canonical name on the first result only. It is copied here because
    // freeaddrinfo releases it below.
    entry->officialName = found->ai_canonname ? found->ai_canonname : name;
    entry->addresses.clear();
    for (addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in in;
            std::memcpy(&in, a->ai_addr, sizeof in);
            entry->addresses.push_back(in.sin_addr.s_addr);
        }
    }
    freeaddrinfo(found);
    // On this failure the entry has already been changed; when getaddrinfo itself fails it is
    // untouched.
    if (entry->addresses.empty()) {
        SetLastError(kNoData);
        return 0;
    }
    return 1;
}

int lookupHostByAddress(std::uint32_t address, HostEntry* entry) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = address;
    char host[NI_MAXHOST];
    int rc = getnameinfo(reinterpret_cast<sockaddr*>(&in), sizeof in, host, sizeof host, nullptr, 0,
                         NI_NAMEREQD);
    if (rc != 0) {
        SetLastError(lookupErrorFromResolver(rc));
        return 0;
    }
    entry->officialName = host;
    entry->addresses.assign(1, address);
    return 1;
}

// A successful lookup does not reset the code, so read it only after a 0 result and before another
// call sets the last error.
std::uint32_t lastLookupError() {
    return GetLastError();
}

} // namespace platform
