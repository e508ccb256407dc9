// icmp.so: the echo library's three entry points over the three ways to an
// ICMP socket (see platform/echo.h). Errors are set once, here, at the
// boundary; the layers below return codes.
#include "platform/echo.h"

#include "platform/echo/probe.h"
#include "platform/echo/wire.h"
#include "platform/eintr.h"
#include "platform/errors.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <new>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace platform::echo;
using platform::retryOnInterrupt;

constexpr int kHelperFd = 3;
constexpr int kHelloWaitMs = 5000;
constexpr std::uint8_t kDefaultTtl = 64;

struct EchoHandle {
    EchoSocket socket; // the first two ways
    int helperFd = -1; // the third: our end of the socketpair
    pid_t helperPid = -1;
    std::uint8_t* message = nullptr; // one helper message
    std::uint16_t identifier = 0;
    std::uint16_t sequence = 0;
};

std::uint16_t randomWord() {
    std::uint16_t word = 0;
    if (getrandom(&word, sizeof word, GRND_NONBLOCK) != sizeof word)
        word = static_cast<std::uint16_t>(getpid() ^ reinterpret_cast<std::uintptr_t>(&word));
    return word;
}

// Identifiers for the raw socket and the helper: random per process, then
// counted, so that two handles of one process never share one.
std::uint16_t nextIdentifier() {
    static std::atomic<std::uint16_t> next{randomWord()};
    return next.fetch_add(1);
}

// The helper lives beside this library, in the build tree as when installed.
// Empty when this library's own path is unknown: a bare name would be looked
// for in the working folder, which is no place to run a program from.
std::string helperPath() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&IcmpCreateFile), &info) || !info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return path.substr(0, slash + 1) + "hopskein-echo";
}

void stopHelper(EchoHandle* h) {
    if (h->helperFd >= 0)
        close(h->helperFd);
    if (h->helperPid > 0)
        retryOnInterrupt([&] { return waitpid(h->helperPid, nullptr, 0); });
    h->helperFd = -1;
    h->helperPid = -1;
}

// Waits up to kHelloWaitMs for the helper's hello. A signal only cuts the
// wait short; it goes on for the time that is left.
int receiveHello(int fd, std::uint32_t* hello) {
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pollfd p{fd, POLLIN, 0};
    int ready = retryOnInterrupt([&] {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        long spentMs = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        return spentMs < kHelloWaitMs ? poll(&p, 1, static_cast<int>(kHelloWaitMs - spentMs)) : 0;
    });
    if (ready != 1)
        return 0;
    long n = retryOnInterrupt([&] { return recv(fd, hello, sizeof *hello, 0); });
    return n == static_cast<long>(kHelloSize);
}

// Starts the helper on a socketpair and waits for its hello. 1 when it has
// its raw socket; else 0, *err the errno it reported (unchanged when it could
// not be started at all).
int startHelper(EchoHandle* h, int* err) {
    std::string path = helperPath();
    int pair[2];
    if (path.empty() || socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pair[1], kHelperFd);
    char name[] = "hopskein-echo";
    char* argv[] = {name, nullptr};
    int spawned = posix_spawn(&h->helperPid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pair[1]);
    h->helperFd = pair[0];
    if (spawned != 0) {
        h->helperPid = -1;
        stopHelper(h);
        return 0;
    }
    std::uint32_t hello = 0;
    if (receiveHello(h->helperFd, &hello)) {
        if (hello == 0)
            return 1;
        *err = static_cast<int>(hello);
    }
    stopHelper(h);
    return 0;
}

// One request through the helper.
void helperEcho(EchoHandle* h, const Request& r, Response* response, std::uint8_t* dataOut) {
    *response = Response{};
    std::size_t length = encodeRequest(r, h->message);
    long n = retryOnInterrupt([&] { return send(h->helperFd, h->message, length, MSG_NOSIGNAL); });
    if (n < 0) {
        response->code = static_cast<std::uint32_t>(errno);
        return;
    }
    n = retryOnInterrupt(
        [&] { return recv(h->helperFd, h->message, kResponseHeader + kMaxData, 0); });
    if (n <= 0) {
        response->code = n == 0 ? EPIPE : static_cast<std::uint32_t>(errno);
        return;
    }
    if (!decodeResponse(h->message, static_cast<std::size_t>(n), r.size, response)) {
        *response = Response{};
        response->code = EPROTO;
        return;
    }
    if (response->dataSize)
        std::memcpy(dataOut, response->data, response->dataSize);
    response->data = dataOut;
}

int validHandle(IcmpHandle handle) {
    return handle != nullptr && handle != ICMP_INVALID_HANDLE;
}

} // namespace

extern "C" __attribute__((visibility("default"))) IcmpHandle IcmpCreateFile(void) {
    EchoHandle* h = new (std::nothrow) EchoHandle;
    if (!h) {
        SetLastError(ENOMEM);
        return ICMP_INVALID_HANDLE;
    }
    h->identifier = nextIdentifier();
    h->sequence = randomWord();
    int err = 0;
    if (openDatagramSocket(&h->socket, &err) || openRawSocket(&h->socket, &err))
        return h;
    h->message = new (std::nothrow) std::uint8_t[kResponseHeader + kMaxData];
    if (h->message && startHelper(h, &err))
        return h;
    delete[] h->message;
    delete h;
    SetLastError(static_cast<std::uint32_t>(err));
    return ICMP_INVALID_HANDLE;
}

extern "C" __attribute__((visibility("default"))) int IcmpCloseHandle(IcmpHandle handle) {
    if (!validHandle(handle)) {
        SetLastError(EBADF);
        return 0;
    }
    EchoHandle* h = static_cast<EchoHandle*>(handle);
    closeEchoSocket(&h->socket);
    stopHelper(h);
    delete[] h->message;
    delete h;
    return 1;
}

extern "C" __attribute__((visibility("default"))) std::uint32_t
IcmpSendEcho(IcmpHandle handle, std::uint32_t destination, const void* data, std::uint16_t size,
             const IP_OPTION_INFORMATION* options, void* replyBuffer, std::uint32_t replySize,
             std::uint32_t timeoutMs) {
    if (!validHandle(handle)) {
        SetLastError(EBADF);
        return 0;
    }
    if (size && !data) {
        SetLastError(EINVAL);
        return 0;
    }
    if (!replyBuffer || replySize < sizeof(ICMP_ECHO_REPLY) + size) {
        SetLastError(IP_BUF_TOO_SMALL);
        return 0;
    }
    EchoHandle* h = static_cast<EchoHandle*>(handle);
    Request r{destination,
              timeoutMs,
              h->identifier,
              ++h->sequence,
              options ? options->Ttl : kDefaultTtl,
              options ? options->Tos : std::uint8_t{0},
              options ? options->Flags : std::uint8_t{0},
              size,
              static_cast<const std::uint8_t*>(data)};
    std::uint8_t* dataOut = static_cast<std::uint8_t*>(replyBuffer) + sizeof(ICMP_ECHO_REPLY);
    Response answer;
    if (h->helperFd >= 0)
        helperEcho(h, r, &answer, dataOut);
    else
        sendEcho(&h->socket, r, -1, &answer, dataOut);
    if (answer.code != 0) {
        SetLastError(answer.code);
        return 0;
    }
    ICMP_ECHO_REPLY reply{};
    reply.Address = answer.address;
    reply.Status = answer.status;
    reply.RoundTripTime = answer.roundTripMs;
    reply.DataSize = answer.dataSize;
    reply.Reserved = 1;
    reply.Data = dataOut;
    reply.Options.Ttl = answer.ttl;
    reply.Options.Tos = answer.tos;
    reply.Options.Flags = answer.flags;
    std::memcpy(replyBuffer, &reply, sizeof reply);
    return 1;
}
