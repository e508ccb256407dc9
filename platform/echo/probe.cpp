// Sending echo requests and waiting for their answers on our own socket.
//
// Both sockets see more than our answers: the raw socket every ICMP packet
// the host receives, the ping socket the late replies and errors of earlier
// requests. Everything read is checked by the parsers of packet.h, and only
// an answer that quotes this very request ends the wait.
//
// An ICMP error that reaches a socket also leaves a pending socket error,
// which the next send or receive would return instead of working. We clear it
// before sending and treat such a receive failure as "read again".
#include "platform/echo/probe.h"
#include "platform/echo.h"

#include "platform/echo/packet.h"
#include "platform/eintr.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::echo {

namespace {

using platform::retryOnInterrupt;

constexpr std::size_t kBufferSize = 65536 + 64;
constexpr int kReceiveBuffer = 1 << 20;

int allocateBuffer(EchoSocket* s, int* err) {
    s->buffer = static_cast<std::uint8_t*>(std::malloc(kBufferSize));
    if (s->buffer)
        return 1;
    *err = ENOMEM;
    closeEchoSocket(s);
    return 0;
}

int setOption(int fd, int level, int name, int value) {
    return setsockopt(fd, level, name, &value, sizeof value);
}

// Brings TTL, TOS and the DF choice to what the request asks, touching only
// what changed since the last request.
int applyOptions(EchoSocket* s, const Request& r) {
    int df = (r.flags & IP_FLAG_DF) ? 1 : 0;
    if (r.ttl != s->ttl) {
        if (setOption(s->fd, IPPROTO_IP, IP_TTL, r.ttl) != 0)
            return 0;
        s->ttl = r.ttl;
    }
    if (r.tos != s->tos) {
        if (setOption(s->fd, IPPROTO_IP, IP_TOS, r.tos) != 0)
            return 0;
        s->tos = r.tos;
    }
    if (df != s->df) {
        int how = df ? IP_PMTUDISC_DO : IP_PMTUDISC_DONT;
        if (setOption(s->fd, IPPROTO_IP, IP_MTU_DISCOVER, how) != 0)
            return 0;
        s->df = df;
    }
    return 1;
}

// Clears the pending socket error that an earlier request's ICMP error
// left behind. What earlier requests left in the queues is read and refused
// while this one waits.
void clearPending(EchoSocket* s) {
    int error = 0;
    socklen_t length = sizeof error;
    getsockopt(s->fd, SOL_SOCKET, SO_ERROR, &error, &length);
}

// Sends the request in s->buffer. An ICMP error of an earlier request that
// lands between clearPending() and the send leaves a pending error, which
// the ping socket's send returns instead of sending; that failed call has
// consumed it, so the send is tried again. A failure of the send itself
// repeats and is returned.
long sendRequest(EchoSocket* s, std::size_t length, const sockaddr_in& to) {
    const sockaddr* address = reinterpret_cast<const sockaddr*>(&to);
    for (int tries = 0;; tries++) {
        long n = retryOnInterrupt(
            [&] { return sendto(s->fd, s->buffer, length, 0, address, sizeof to); });
        if (n >= 0 || !s->datagram || tries >= 3)
            return n;
    }
}

// A failed send as the caller sees it: an IP status where one applies.
std::uint32_t sendFailure(int err) {
    switch (err) {
    case EHOSTUNREACH:
        return IP_DEST_HOST_UNREACHABLE;
    case ENETUNREACH:
        return IP_DEST_NET_UNREACHABLE;
    case EMSGSIZE:
        return IP_PACKET_TOO_BIG;
    default:
        return static_cast<std::uint32_t>(err);
    }
}

// The TTL and TOS control messages of a received packet.
void readControl(msghdr* m, Answer* a, QueuedError* error, int* isIcmpError) {
    for (cmsghdr* c = CMSG_FIRSTHDR(m); c; c = CMSG_NXTHDR(m, c)) {
        if (c->cmsg_level != IPPROTO_IP)
            continue;
        if (c->cmsg_type == IP_TTL && c->cmsg_len >= CMSG_LEN(sizeof(int))) {
            int ttl;
            std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
            a->ttl = static_cast<std::uint8_t>(ttl);
        } else if (c->cmsg_type == IP_TOS && c->cmsg_len >= CMSG_LEN(1)) {
            a->tos = *CMSG_DATA(c);
        } else if (c->cmsg_type == IP_RECVERR && error &&
                   c->cmsg_len >= CMSG_LEN(sizeof(sock_extended_err) + sizeof(sockaddr_in))) {
            sock_extended_err e;
            std::memcpy(&e, CMSG_DATA(c), sizeof e);
            sockaddr_in offender;
            std::memcpy(&offender, CMSG_DATA(c) + sizeof e, sizeof offender);
            *isIcmpError = e.ee_origin == SO_EE_ORIGIN_ICMP;
            error->type = e.ee_type;
            error->code = e.ee_code;
            error->offender = offender.sin_addr.s_addr;
        }
    }
}

// One receive into s->buffer: its length, 0 when nothing is queued, -1 for
// a failure to skip (a pending error, now cleared, or an interruption).
// errorQueue selects the ping socket's error queue.
long receiveOne(EchoSocket* s, int errorQueue, sockaddr_in* from, msghdr* m, char* control,
                std::size_t controlSize) {
    iovec io{s->buffer, kBufferSize};
    *m = msghdr{};
    m->msg_name = from;
    m->msg_namelen = sizeof *from;
    m->msg_iov = &io;
    m->msg_iovlen = 1;
    m->msg_control = control;
    m->msg_controllen = controlSize;
    long n = recvmsg(s->fd, m, MSG_DONTWAIT | (errorQueue ? MSG_ERRQUEUE : 0));
    if (n >= 0)
        return n == 0 ? -1 : n;
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
}

// Whether the packet just received (size bytes in s->buffer, m its
// message header) answers probe; fills *answer when it does.
int recognise(EchoSocket* s, int errorQueue, msghdr* m, const sockaddr_in& from, std::size_t size,
              const Probe& probe, Answer* answer) {
    if (!s->datagram)
        return parseRawPacket(s->buffer, size, probe, answer);
    Answer control{};
    QueuedError error{};
    int isIcmpError = 0;
    readControl(m, &control, errorQueue ? &error : nullptr, &isIcmpError);
    int ours;
    if (errorQueue) {
        error.destination = from.sin_addr.s_addr;
        ours = isIcmpError && parseQueuedError(error, s->buffer, size, probe, answer);
    } else {
        ours = parseDatagramReply(s->buffer, size, from.sin_addr.s_addr, probe, answer);
    }
    if (ours) {
        answer->ttl = control.ttl;
        answer->tos = control.tos;
    }
    return ours;
}

// Reads one queue until it is empty or our answer is found. A flood cannot
// hold us past the deadline: the clock is checked every 64 packets.
int readQueue(EchoSocket* s, int errorQueue, const Probe& probe, std::int64_t deadline,
              Answer* answer) {
    char control[512];
    for (int count = 1; count < 1 << 20; count++) {
        if (count % 64 == 0 && monotonicNs() >= deadline)
            return 0;
        sockaddr_in from{};
        msghdr m;
        long n = receiveOne(s, errorQueue, &from, &m, control, sizeof control);
        if (n == 0)
            return 0;
        if (n > 0 && !(m.msg_flags & MSG_TRUNC) &&
            recognise(s, errorQueue, &m, from, static_cast<std::size_t>(n), probe, answer))
            return 1;
    }
    return 0;
}

// Waits until our answer arrives, the deadline passes or cancelFd stirs:
// 1 with *answer and *arrival, 0 for the deadline, -1 for cancelFd. The
// queues are read before the first poll: on a short path the answer is often
// in before sendto() has returned.
int awaitAnswer(EchoSocket* s, const Probe& probe, std::int64_t deadline, int cancelFd,
                Answer* answer, std::int64_t* arrival) {
    short ready = POLLIN | POLLERR;
    for (;;) {
        if ((s->datagram && (ready & POLLERR) && readQueue(s, 1, probe, deadline, answer)) ||
            ((ready & (POLLIN | POLLERR)) && readQueue(s, 0, probe, deadline, answer))) {
            *arrival = monotonicNs();
            return 1;
        }
        std::int64_t left = deadline - monotonicNs();
        if (left <= 0)
            return 0;
        pollfd fds[2] = {{s->fd, POLLIN, 0}, {cancelFd, POLLIN, 0}};
        timespec wait{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
        // EINTR only shortens the wait; the loop measures afresh.
        ready = 0;
        if (ppoll(fds, cancelFd >= 0 ? 2 : 1, &wait, nullptr) > 0) {
            if (cancelFd >= 0 && fds[1].revents)
                return -1;
            ready = fds[0].revents;
        }
    }
}

} // namespace

std::int64_t monotonicNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int openDatagramSocket(EchoSocket* s, int* err) {
    *s = EchoSocket{};
    s->fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (s->fd < 0) {
        *err = errno;
        return 0;
    }
    s->datagram = 1;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    socklen_t length = sizeof any;
    // Binding now gives the socket its identifier (the port) before the
    // first request; IP_RECVERR brings router errors to the error queue.
    if (bind(s->fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 ||
        getsockname(s->fd, reinterpret_cast<sockaddr*>(&any), &length) != 0 ||
        setOption(s->fd, IPPROTO_IP, IP_RECVERR, 1) != 0 ||
        setOption(s->fd, IPPROTO_IP, IP_RECVTTL, 1) != 0 ||
        setOption(s->fd, IPPROTO_IP, IP_RECVTOS, 1) != 0) {
        *err = errno;
        closeEchoSocket(s);
        return 0;
    }
    s->identifier = ntohs(any.sin_port);
    setOption(s->fd, SOL_SOCKET, SO_RCVBUF, kReceiveBuffer);
    return allocateBuffer(s, err);
}

int openRawSocket(EchoSocket* s, int* err) {
    *s = EchoSocket{};
    s->fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (s->fd < 0) {
        *err = errno;
        return 0;
    }
    // Only the messages that can answer an echo request get through.
    icmp_filter filter{~((1u << ICMP_ECHOREPLY) | (1u << ICMP_DEST_UNREACH) |
                         (1u << ICMP_SOURCE_QUENCH) | (1u << ICMP_TIME_EXCEEDED) |
                         (1u << ICMP_PARAMETERPROB))};
    if (setsockopt(s->fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter) != 0) {
        *err = errno;
        closeEchoSocket(s);
        return 0;
    }
    setOption(s->fd, SOL_SOCKET, SO_RCVBUF, kReceiveBuffer);
    return allocateBuffer(s, err);
}

void closeEchoSocket(EchoSocket* s) {
    if (s->fd >= 0)
        close(s->fd);
    std::free(s->buffer);
    *s = EchoSocket{};
}

void sendEcho(EchoSocket* s, const Request& r, int cancelFd, Response* response,
              std::uint8_t* dataOut) {
    *response = Response{};
    if (r.ttl == 0) {
        response->code = IP_BAD_OPTION; // Linux cannot send TTL 0
        return;
    }
    if (!applyOptions(s, r)) {
        response->code = static_cast<std::uint32_t>(errno);
        return;
    }
    Probe probe{r.destination, s->datagram ? s->identifier : r.identifier, r.sequence, r.data,
                r.size};
    buildEchoRequest(probe, s->buffer);
    clearPending(s);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = r.destination;
    std::int64_t sent = monotonicNs();
    if (sendRequest(s, kIcmpHeaderSize + r.size, to) < 0) {
        response->code = sendFailure(errno);
        return;
    }
    Answer a{};
    std::int64_t arrival = 0;
    int got = awaitAnswer(s, probe, sent + static_cast<std::int64_t>(r.timeoutMs) * 1000000,
                          cancelFd, &a, &arrival);
    if (got <= 0) {
        response->code = got == 0 ? IP_REQ_TIMED_OUT : ECANCELED;
        return;
    }
    if (a.dataSize)
        std::memcpy(dataOut, a.data, a.dataSize);
    *response = Response{
        0,      a.address, a.status, static_cast<std::uint32_t>((arrival - sent) / 1000000),
        a.ttl,  a.tos,     a.flags,  a.dataSize,
        dataOut};
}

} // namespace platform::echo
