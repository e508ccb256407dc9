// hopskein-echo: the small privileged part of the echo library.
//
// Started by icmp.so with one end of a SOCK_SEQPACKET socketpair as fd 3,
// when the process may open neither a ping socket nor a raw socket. It is
// installed with the file capability cap_net_raw (or setuid root): it opens
// its raw socket, drops every capability (and root's user id) for good, says
// hello, then serves one echo request at a time (wire.h) until the socket
// closes. A malformed message ends it.
#include "platform/echo/probe.h"
#include "platform/echo/wire.h"
#include "platform/eintr.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <sys/capability.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform::echo;
using platform::retryOnInterrupt;

namespace {

constexpr int kControlFd = 3;

// Clears the permitted, effective and inheritable sets and forbids gaining
// any back through exec. Installed setuid root (where the file system keeps
// no capabilities), it first becomes its user again for good, so that no
// file of root's stays open to it.
int dropCapabilities() {
    const uid_t user = getuid();
    if (geteuid() != user && setresuid(user, user, user) != 0)
        return 0;
    cap_t none = cap_init();
    if (!none)
        return 0;
    int done = cap_set_proc(none) == 0;
    cap_free(none);
    return done && prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
}

int sendAll(const std::uint8_t* p, std::size_t n) {
    long sent = retryOnInterrupt([&] { return send(kControlFd, p, n, MSG_NOSIGNAL); });
    return sent == static_cast<long>(n);
}

// Serves requests until the socket closes (0) or a message is malformed (1).
int serve(EchoSocket* s) {
    static std::uint8_t in[kRequestHeader + kMaxData];
    static std::uint8_t out[kResponseHeader + kMaxData];
    static std::uint8_t echoed[kMaxData];
    for (;;) {
        long n = retryOnInterrupt([] { return recv(kControlFd, in, sizeof in, MSG_TRUNC); });
        if (n <= 0)
            return 0;
        Request r;
        if (static_cast<std::size_t>(n) > sizeof in || !decodeRequest(in, n, &r))
            return 1;
        Response answer;
        sendEcho(s, r, kControlFd, &answer, echoed);
        if (answer.code == ECANCELED)
            return 0;
        if (!sendAll(out, encodeResponse(answer, out)))
            return 0;
    }
}

} // namespace

int main() {
    struct stat st;
    if (fstat(kControlFd, &st) != 0 || !S_ISSOCK(st.st_mode)) {
        std::fputs("hopskein-echo: started by icmp.so only\n", stderr);
        return 2;
    }
    close_range(kControlFd + 1, ~0u, 0);
    EchoSocket s;
    int err = 0;
    int opened = openRawSocket(&s, &err);
    if (!dropCapabilities()) {
        closeEchoSocket(&s);
        opened = 0;
        err = EPERM;
    }
    std::uint32_t hello = opened ? 0 : static_cast<std::uint32_t>(err ? err : EPERM);
    if (!sendAll(reinterpret_cast<std::uint8_t*>(&hello), sizeof hello) || !opened)
        return 1;
    int status = serve(&s);
    closeEchoSocket(&s);
    return status;
}
