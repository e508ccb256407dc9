// icmp.so's end of the helper hopskein-echo: starting it, handing it one
// request at a time, ending it.
//
// The helper is a child process on a socketpair (wire.h). The library never
// trusts it to answer: every wait for it has a deadline, and a helper that
// misses one (stopped, stuck) or dies while it serves a request is ended by
// that request, which then fails. Ended means killed, reaped and its socket
// closed; the next request starts a new helper. One found dead before a
// request reaches it is replaced by that request, which it then serves. A
// healthy helper answers within its request's time-out, so for it nothing
// of this shows.
#pragma once

#include "platform/echo/wire.h"

#include <cstdint>
#include <sys/types.h>

namespace platform::echo {

// How long past a request's time-out the helper may take to say so. It
// needs only to be scheduled; what it costs is the margin by which a request
// to a helper that stopped answering outlasts its time-out.
inline constexpr std::int64_t kHelperGraceMs = 100;
// How long a new helper may take to say hello.
inline constexpr std::int64_t kHelloWaitMs = 5000;

struct HelperLink {
    int fd = -1; // our end of the socketpair; -1 while no helper runs
    pid_t pid = -1;
    std::uint8_t* message = nullptr; // the caller's: kResponseHeader + kMaxData bytes
};

enum class HelperStart {
    Serving, // it has its raw socket and waits for requests
    Refused, // it started but could not open its raw socket: *err its errno
    Failed,  // it could not be started, or said nothing in time: *err why
};

// Starts the helper beside icmp.so and waits up to waitMs for its hello.
// Unless it is Serving, nothing of it is left. *err on Failed: the errno of
// the failed start (ENOENT when icmp.so's own folder is unknown), or
// IP_REQ_TIMED_OUT when the helper did not say hello in time.
HelperStart startHelper(HelperLink* link, std::int64_t waitMs, int* err);

// Ends the helper, answering or not, and leaves link without one. Never
// waits on the helper: a stopped one is killed like any other.
void endHelper(HelperLink* link);

// One request through the helper, as sendEcho() does it on a socket of our
// own. Starts a helper first when none runs, and replaces at once one found
// dead before the request reached it. A helper that dies while it serves the
// request, or has not answered kHelperGraceMs after its time-out, is ended:
// response->code is then IP_REQ_TIMED_OUT (EPROTO for an answer that is no
// well-formed response, which ends the helper too).
void helperEcho(HelperLink* link, const Request& request, Response* response,
                std::uint8_t* dataOut);

} // namespace platform::echo
