// Echo requests over a socket of our own: the ICMP datagram ("ping") socket
// or the raw ICMP socket. Used by icmp.so for the first two ways and by the
// helper for the third; sets no last error, so the helper needs no platform.
#pragma once

#include "platform/echo/wire.h"

#include <cstddef>
#include <cstdint>

namespace platform::echo {

struct EchoSocket {
    int fd = -1;
    int datagram = 0;                // ping socket: the kernel owns the identifier
    std::uint16_t identifier = 0;    // its bound port on a ping socket
    int ttl = -1, tos = -1, df = -1; // options last set, -1 unknown
    std::uint8_t* buffer = nullptr;  // one packet, sent or received
};

// Open a socket of each kind: 1, or 0 with *err the errno.
int openDatagramSocket(EchoSocket* s, int* err);
int openRawSocket(EchoSocket* s, int* err);
void closeEchoSocket(EchoSocket* s);

// Sends request (its identifier is ignored on a ping socket) and waits up to
// its time-out for the answer. *response gets code 0 and the answer, its
// echoed data copied to dataOut (room for request.size bytes), or a nonzero
// code: an IP status or an errno. While it waits, cancelFd (if >= 0) turning
// readable or hung up ends the wait with ECANCELED.
void sendEcho(EchoSocket* s, const Request& request, int cancelFd, Response* response,
              std::uint8_t* dataOut);

// The monotonic clock in nanoseconds, the one every deadline here is on.
std::int64_t monotonicNs();

} // namespace platform::echo
