// ICMP echo requests and the recognition of their answers.
#include "platform/echo/packet.h"
#include "platform/echo.h"

#include <cstring>

namespace platform::echo {

namespace {

constexpr std::uint8_t kEchoReply = 0;
constexpr std::uint8_t kDestUnreachable = 3;
constexpr std::uint8_t kSourceQuench = 4;
constexpr std::uint8_t kEchoRequest = 8;
constexpr std::uint8_t kTimeExceeded = 11;
constexpr std::uint8_t kParameterProblem = 12;
constexpr std::uint8_t kProtocolIcmp = 1;
constexpr std::size_t kIpHeaderMin = 20;
// IPv4 header fields that share a byte or word with others.
constexpr std::uint8_t kIhlMask = 0x0F;               // byte 0: header length in words
constexpr std::uint8_t kDontFragmentBit = 0x40;       // byte 6: the flags' DF bit
constexpr std::uint16_t kFragmentOffsetMask = 0x1FFF; // word 6: fragment offset

std::uint16_t get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

std::uint32_t getAddress(const std::uint8_t* p) {
    std::uint32_t a;
    std::memcpy(&a, p, 4);
    return a;
}

// An IPv4 header at p, n bytes available: its length in bytes, or 0 when it
// is no sane header of an ICMP packet.
std::size_t ipHeaderLength(const std::uint8_t* p, std::size_t n) {
    if (n < kIpHeaderMin || (p[0] >> 4) != 4)
        return 0;
    std::size_t length = static_cast<std::size_t>(p[0] & kIhlMask) * 4;
    if (length < kIpHeaderMin || length > n || p[9] != kProtocolIcmp)
        return 0;
    return length;
}

int sameData(const std::uint8_t* p, std::size_t n, const Probe& probe) {
    return n == probe.size && (n == 0 || std::memcmp(p, probe.data, n) == 0);
}

// Whether the n quoted bytes at p begin with our echo request: the header
// with our identifier and sequence, then as much of our data as was quoted.
int quotesOurRequest(const std::uint8_t* p, std::size_t n, const Probe& probe) {
    if (n < kIcmpHeaderSize || p[0] != kEchoRequest || p[1] != 0)
        return 0;
    if (get16(p + 4) != probe.identifier || get16(p + 6) != probe.sequence)
        return 0;
    std::size_t quoted = n - kIcmpHeaderSize;
    if (quoted > probe.size)
        quoted = probe.size;
    return quoted == 0 || std::memcmp(p + kIcmpHeaderSize, probe.data, quoted) == 0;
}

// Whether the echo reply (ICMP message at p, n bytes) answers probe.
int isOurEchoReply(const std::uint8_t* p, std::size_t n, const Probe& probe) {
    return n >= kIcmpHeaderSize && p[0] == kEchoReply && p[1] == 0 &&
           get16(p + 4) == probe.identifier && get16(p + 6) == probe.sequence &&
           sameData(p + kIcmpHeaderSize, n - kIcmpHeaderSize, probe);
}

// The error at icmp (n bytes of ICMP message) quotes an IPv4 packet: whether
// that packet is our request to our destination.
int quotesOurPacket(const std::uint8_t* icmp, std::size_t n, const Probe& probe) {
    const std::uint8_t* inner = icmp + kIcmpHeaderSize;
    std::size_t innerSize = n - kIcmpHeaderSize;
    std::size_t innerHeader = ipHeaderLength(inner, innerSize);
    if (innerHeader == 0 || (get16(inner + 6) & kFragmentOffsetMask) != 0)
        return 0;
    if (getAddress(inner + 16) != probe.destination)
        return 0;
    return quotesOurRequest(inner + innerHeader, innerSize - innerHeader, probe);
}

} // namespace

std::uint32_t errorStatus(std::uint8_t type, std::uint8_t code) {
    switch (type) {
    case kDestUnreachable:
        switch (code) {
        case 0:  // net
        case 6:  // net unknown
        case 9:  // net administratively prohibited
        case 11: // net unreachable for TOS
            return IP_DEST_NET_UNREACHABLE;
        case 2:
            return IP_DEST_PROT_UNREACHABLE;
        case 3:
            return IP_DEST_PORT_UNREACHABLE;
        case 4:
            return IP_PACKET_TOO_BIG;
        case 5:
            return IP_BAD_ROUTE;
        default: // host, and every other reason the host cannot be reached
            return IP_DEST_HOST_UNREACHABLE;
        }
    case kTimeExceeded:
        return code == 0 ? IP_TTL_EXPIRED_TRANSIT : code == 1 ? IP_TTL_EXPIRED_REASSEM : 0;
    case kParameterProblem:
        return IP_PARAM_PROBLEM;
    case kSourceQuench:
        return IP_SOURCE_QUENCH;
    default:
        return 0;
    }
}

std::uint16_t internetChecksum(const std::uint8_t* p, std::size_t n) {
    std::uint32_t sum = 0;
    for (; n > 1; p += 2, n -= 2)
        sum += get16(p);
    if (n == 1)
        sum += static_cast<std::uint32_t>(p[0]) << 8;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

void buildEchoRequest(const Probe& probe, std::uint8_t* out) {
    out[0] = kEchoRequest;
    out[1] = 0;
    out[2] = out[3] = 0;
    out[4] = static_cast<std::uint8_t>(probe.identifier >> 8);
    out[5] = static_cast<std::uint8_t>(probe.identifier);
    out[6] = static_cast<std::uint8_t>(probe.sequence >> 8);
    out[7] = static_cast<std::uint8_t>(probe.sequence);
    if (probe.size)
        std::memcpy(out + kIcmpHeaderSize, probe.data, probe.size);
    std::uint16_t sum = internetChecksum(out, kIcmpHeaderSize + probe.size);
    out[2] = static_cast<std::uint8_t>(sum >> 8);
    out[3] = static_cast<std::uint8_t>(sum);
}

int parseRawPacket(const std::uint8_t* p, std::size_t n, const Probe& probe, Answer* answer) {
    std::size_t header = ipHeaderLength(p, n);
    if (header == 0)
        return 0;
    std::size_t total = get16(p + 2);
    if (total < header + kIcmpHeaderSize || total > n)
        return 0;
    const std::uint8_t* icmp = p + header;
    std::size_t size = total - header;
    // A raw socket also sees packets the ICMP layer will drop as corrupt.
    if (internetChecksum(icmp, size) != 0)
        return 0;
    std::uint32_t source = getAddress(p + 12);
    std::uint8_t flags = p[6] & kDontFragmentBit ? IP_FLAG_DF : 0;
    Answer a{source, 0, p[8], p[1], flags, nullptr, 0};
    if (icmp[0] == kEchoReply) {
        if (source != probe.destination || !isOurEchoReply(icmp, size, probe))
            return 0;
        a.data = icmp + kIcmpHeaderSize;
        a.dataSize = probe.size;
    } else {
        a.status = errorStatus(icmp[0], icmp[1]);
        if (a.status == 0 || !quotesOurPacket(icmp, size, probe))
            return 0;
    }
    *answer = a;
    return 1;
}

int parseDatagramReply(const std::uint8_t* p, std::size_t n, std::uint32_t source,
                       const Probe& probe, Answer* answer) {
    if (source != probe.destination || !isOurEchoReply(p, n, probe))
        return 0;
    *answer = Answer{source, 0, 0, 0, 0, p + kIcmpHeaderSize, probe.size};
    return 1;
}

int parseQueuedError(const QueuedError& error, const std::uint8_t* quoted, std::size_t n,
                     const Probe& probe, Answer* answer) {
    std::uint32_t status = errorStatus(error.type, error.code);
    if (status == 0 || error.destination != probe.destination)
        return 0;
    if (!quotesOurRequest(quoted, n, probe))
        return 0;
    *answer = Answer{error.offender, status, 0, 0, 0, nullptr, 0};
    return 1;
}

} // namespace platform::echo
