// ICMP packets of the echo library: building requests and recognising answers.
//
// Everything here is pure: bytes in, a verdict and a record out, no system
// calls, so that the parsers can be fuzzed and fed canned packets. Packets
// from the network are hostile; every length is checked before it is read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::echo {

// The request we sent, to recognise its answers.
struct Probe {
    std::uint32_t destination; // network order
    std::uint16_t identifier;  // host order
    std::uint16_t sequence;    // host order
    const std::uint8_t* data;
    std::uint16_t size;
};

// An answer to a Probe.
struct Answer {
    std::uint32_t address; // who answered, network order
    std::uint32_t status;  // 0 for an echo reply, else the IP status of the error
    std::uint8_t ttl;
    std::uint8_t tos;
    std::uint8_t flags;       // IP_FLAG_DF when the answer had it
    const std::uint8_t* data; // echoed bytes, inside the parsed packet
    std::uint16_t dataSize;
};

inline constexpr std::size_t kIcmpHeaderSize = 8;

// The IP status for an ICMP error of this type and code; 0 for a message
// that is no error report of ours (echo, redirect, anything else).
std::uint32_t errorStatus(std::uint8_t type, std::uint8_t code);

// The Internet checksum of n bytes.
std::uint16_t internetChecksum(const std::uint8_t* p, std::size_t n);

// Writes the echo request for probe into out (room for kIcmpHeaderSize +
// probe.size bytes), checksum included.
void buildEchoRequest(const Probe& probe, std::uint8_t* out);

// A packet from a raw ICMP socket: IPv4 header, then an ICMP message. 1 and
// *answer filled when it answers probe, else 0.
int parseRawPacket(const std::uint8_t* p, std::size_t n, const Probe& probe, Answer* answer);

// An ICMP message from a datagram socket's normal queue (no IP header); the
// kernel gives its source and, through control messages, its TTL and TOS.
int parseDatagramReply(const std::uint8_t* p, std::size_t n, std::uint32_t source,
                       const Probe& probe, Answer* answer);

// An ICMP error from a datagram socket's error queue: the kernel's report
// (type, code, offender, the destination the quoted request went to) and the
// quoted ICMP message.
struct QueuedError {
    std::uint8_t type;
    std::uint8_t code;
    std::uint32_t offender;    // network order
    std::uint32_t destination; // network order
};
int parseQueuedError(const QueuedError& error, const std::uint8_t* quoted, std::size_t n,
                     const Probe& probe, Answer* answer);

} // namespace platform::echo
