// icmp.so's end of the helper: a child process on a socketpair that it waits
// for only until a deadline.
#include "platform/echo/helper_link.h"

#include "platform/echo.h"
#include "platform/echo/probe.h"
#include "platform/eintr.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform::echo {

namespace {

constexpr int kHelperFd = 3;

// The helper lives beside this library, in the build tree as when installed.
// Empty when this library's own path is unknown: a bare name would be looked
// for in the working folder, which is no place to run a program from.
std::string helperPath() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&startHelper), &info) || !info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return path.substr(0, slash + 1) + "hopskein-echo";
}

// Whether fd turns readable (or hung up) before the deadline. A signal only
// cuts the wait short; it goes on for the time that is left.
int readableBefore(int fd, std::int64_t deadline) {
    pollfd p{fd, POLLIN, 0};
    int ready = retryOnInterrupt([&] {
        std::int64_t left = std::max<std::int64_t>(deadline - monotonicNs(), 0);
        timespec wait{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
        return ppoll(&p, 1, &wait, nullptr);
    });
    return ready > 0;
}

// One message from the helper into out, waited for until the deadline: its
// length, or 0 for none (deadline passed, helper gone, or a failure).
std::size_t receiveBefore(int fd, void* out, std::size_t size, std::int64_t deadline) {
    if (!readableBefore(fd, deadline))
        return 0;
    long n = retryOnInterrupt([&] { return recv(fd, out, size, MSG_DONTWAIT); });
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// Hands the encoded request to the helper, starting one first when none
// runs. A helper that is gone shows as a send that fails with EPIPE or
// ECONNRESET; it is replaced once. 0, or the code the request fails with.
std::uint32_t sendBefore(HelperLink* link, std::size_t length, std::int64_t deadline) {
    for (int tries = 0; tries < 2; tries++) {
        int err = 0;
        std::int64_t leftMs = std::min((deadline - monotonicNs()) / 1000000, kHelloWaitMs);
        if (link->fd < 0 && startHelper(link, leftMs, &err) != HelperStart::Serving)
            return static_cast<std::uint32_t>(err);
        long n =
            retryOnInterrupt([&] { return send(link->fd, link->message, length, MSG_NOSIGNAL); });
        if (n == static_cast<long>(length))
            return 0;
        if (n >= 0 || (errno != EPIPE && errno != ECONNRESET))
            return n < 0 ? static_cast<std::uint32_t>(errno) : EPROTO;
        endHelper(link);
    }
    return IP_REQ_TIMED_OUT;
}

// Whether our child pid, running or dead, is still there to be reaped.
// Only we reap the helper, so while it is, the pid is the helper's and no
// other's; a program that lets the system reap its children (SIGCHLD
// ignored) may have lost it already, and then the pid may be another's.
int unreaped(pid_t pid) {
    siginfo_t info{};
    return retryOnInterrupt([&] {
               return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
           }) == 0;
}

} // namespace

HelperStart startHelper(HelperLink* link, std::int64_t waitMs, int* err) {
    std::string path = helperPath();
    int pair[2];
    if (path.empty() || socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        *err = path.empty() ? ENOENT : errno;
        return HelperStart::Failed;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pair[1], kHelperFd);
    char name[] = "hopskein-echo";
    char* argv[] = {name, nullptr};
    int spawned = posix_spawn(&link->pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pair[1]);
    link->fd = pair[0];
    if (spawned != 0) {
        link->pid = -1;
        endHelper(link);
        *err = spawned;
        return HelperStart::Failed;
    }
    std::uint32_t hello[2] = {}; // room for more, to tell a longer message
    std::int64_t deadline = monotonicNs() + std::max<std::int64_t>(waitMs, 0) * 1000000;
    std::size_t n = receiveBefore(link->fd, hello, sizeof hello, deadline);
    if (n == kHelloSize && hello[0] == 0)
        return HelperStart::Serving;
    endHelper(link);
    *err = n == kHelloSize ? static_cast<int>(hello[0]) : IP_REQ_TIMED_OUT;
    return n == kHelloSize ? HelperStart::Refused : HelperStart::Failed;
}

void endHelper(HelperLink* link) {
    if (link->fd >= 0)
        close(link->fd);
    if (link->pid > 0 && unreaped(link->pid)) {
        kill(link->pid, SIGKILL);
        retryOnInterrupt([&] { return waitpid(link->pid, nullptr, 0); });
    }
    link->fd = -1;
    link->pid = -1;
}

void helperEcho(HelperLink* link, const Request& r, Response* response, std::uint8_t* dataOut) {
    *response = Response{};
    std::int64_t deadline =
        monotonicNs() + (static_cast<std::int64_t>(r.timeoutMs) + kHelperGraceMs) * 1000000;
    std::uint32_t code = sendBefore(link, encodeRequest(r, link->message), deadline);
    if (code != 0) {
        response->code = code;
        return;
    }
    std::size_t n = receiveBefore(link->fd, link->message, kResponseHeader + kMaxData, deadline);
    if (n == 0 || !decodeResponse(link->message, n, r.size, response)) {
        // Stopped, dead or talking nonsense: a helper like that is no use.
        *response = Response{};
        response->code = n == 0 ? IP_REQ_TIMED_OUT : EPROTO;
        endHelper(link);
        return;
    }
    if (response->dataSize)
        std::memcpy(dataOut, response->data, response->dataSize);
    response->data = dataOut;
}

} // namespace platform::echo
