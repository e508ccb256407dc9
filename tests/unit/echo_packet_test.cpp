// The echo library's packet parsers and helper messages, fed canned bytes.
#include "platform/echo/packet.h"
#include "platform/echo/wire.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace platform::echo;

namespace {

using Bytes = std::vector<std::uint8_t>;

// inet_addr gives network byte order, which is what put32 copies unchanged into a header.
const std::uint32_t kDest = inet_addr("198.51.100.2");
const std::uint32_t kRouter = inet_addr("192.0.2.6");
const std::uint32_t kSelf = inet_addr("192.0.2.2");

// The payload counts from 0x20 to 0x3F, so a shifted or swapped byte shows up, and the two bytes
// of the identifier and of the sequence differ for the same reason. The probe points into this
// object's own payload: a copied Fixture would still point at the first one's bytes.
struct Fixture {
    Bytes payload = Bytes(32);
    Probe probe{};
    Fixture() {
        for (int i = 0; i < 32; i++)
            payload[i] = static_cast<std::uint8_t>(0x20 + i);
        probe = Probe{kDest, 0xBEEF, 0x0102, payload.data(), 32};
    }
};

void put32(Bytes& b, std::size_t at, std::uint32_t networkOrder) {
    std::memcpy(b.data() + at, &networkOrder, 4);
}

// Builds a 20-byte IPv4 header: 0x45 is version 4 with five 32-bit words. The total length is
// big-endian, so 60 is stored as 0x00 0x3C. The header's own checksum, bytes 10 and 11, stays
// zero.
Bytes ipHeader(std::uint32_t from, std::uint32_t to, std::size_t total, std::uint8_t ttl) {
    Bytes h(20);
    h[0] = 0x45;
    h[1] = 0x10; // TOS
    h[2] = static_cast<std::uint8_t>(total >> 8);
    h[3] = static_cast<std::uint8_t>(total);
    h[6] = 0x40; // DF
    h[8] = ttl;
    h[9] = 1;
    put32(h, 12, from);
    put32(h, 16, to);
    return h;
}

// Reuses the request builder for other types. Changing the type invalidates the checksum, so the
// field is zeroed, because the sum covers it too, and then computed again.
Bytes echoMessage(const Probe& p, std::uint8_t type) {
    Bytes m(kIcmpHeaderSize + p.size);
    buildEchoRequest(p, m.data());
    m[0] = type;
    m[2] = m[3] = 0;
    std::uint16_t sum = internetChecksum(m.data(), m.size());
    m[2] = static_cast<std::uint8_t>(sum >> 8);
    m[3] = static_cast<std::uint8_t>(sum);
    return m;
}

// Recomputes the ICMP checksum from icmpAt to the end of the packet. Needed after any change to a
// quoted request: without it the packet could be refused for its checksum and not for the change
// under test.
void seal(Bytes& packet, std::size_t icmpAt) {
    packet[icmpAt + 2] = packet[icmpAt + 3] = 0;
    std::uint16_t sum = internetChecksum(packet.data() + icmpAt, packet.size() - icmpAt);
    packet[icmpAt + 2] = static_cast<std::uint8_t>(sum >> 8);
    packet[icmpAt + 3] = static_cast<std::uint8_t>(sum);
}

// A raw socket's view of an echo reply from `from`.
Bytes rawReply(const Probe& p, std::uint32_t from) {
    Bytes m = echoMessage(p, 0);
    Bytes packet = ipHeader(from, kSelf, 20 + m.size(), 61);
    packet.insert(packet.end(), m.begin(), m.end());
    return packet;
}

// A raw socket's view of an error from kRouter quoting our request, with
// `quoted` bytes of the request's ICMP message.
Bytes rawError(const Probe& p, std::uint8_t type, std::uint8_t code, std::size_t quoted) {
    Bytes request = echoMessage(p, 8);
    // The quoted header states the length of the whole request even when fewer bytes of it follow,
    // as in a real error that cuts its quote short.
    Bytes inner = ipHeader(kSelf, p.destination, 20 + request.size(), 1);
    inner.insert(inner.end(), request.begin(), request.begin() + quoted);
    // Checksum and unused bytes start as zero; seal() fills in the checksum once the quote is in
    // place, since it covers the quote as well.
    Bytes icmp = {type, code, 0, 0, 0, 0, 0, 0};
    icmp.insert(icmp.end(), inner.begin(), inner.end());
    Bytes packet = ipHeader(kRouter, kSelf, 20 + icmp.size(), 63);
    packet.insert(packet.end(), icmp.begin(), icmp.end());
    seal(packet, 20);
    return packet;
}

int parsesRaw(const Bytes& b, const Probe& p, Answer* a) {
    return parseRawPacket(b.data(), b.size(), p, a);
}

// Status 0 means the message is no answer to a probe, as for a redirect (5) or an echo reply (0).
// An unknown unreachable code still counts, 3/200 giving 11003, while an unknown time exceeded
// code, 11/2, gives 0.
TEST(EchoPacket, ErrorTypesAndCodesMapToIpStatus) {
    struct Case {
        std::uint8_t type, code;
        std::uint32_t status;
    } cases[] = {
        {11, 0, 11013}, {11, 1, 11014}, {3, 0, 11002},  {3, 1, 11003},  {3, 2, 11004},
        {3, 3, 11005},  {3, 4, 11009},  {3, 5, 11012},  {3, 6, 11002},  {3, 7, 11003},
        {3, 9, 11002},  {3, 10, 11003}, {3, 11, 11002}, {3, 13, 11003}, {3, 200, 11003},
        {12, 0, 11015}, {12, 2, 11015}, {4, 0, 11016},  {5, 1, 0},      {0, 0, 0},
        {8, 0, 0},      {11, 2, 0},     {13, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorStatus(c.type, c.code), c.status) << int(c.type) << "/" << int(c.code);
}

TEST(EchoPacket, RequestsCarryIdentifierSequenceDataAndAValidChecksum) {
    // Sizes 1 and 31 make the message odd in length, where the checksum has a last byte without a
    // partner; size 0 is a header with no data at all.
    for (std::uint16_t size : {0, 1, 31, 32}) {
        Fixture f;
        f.probe.size = size;
        Bytes m(kIcmpHeaderSize + size);
        buildEchoRequest(f.probe, m.data());
        EXPECT_EQ(m[0], 8);
        EXPECT_EQ(m[4] << 8 | m[5], 0xBEEF);
        EXPECT_EQ(m[6] << 8 | m[7], 0x0102);
        // A sum taken over a message that already contains its correct checksum comes out as 0, so
        // this checks the stored value without computing it a second way.
        EXPECT_EQ(internetChecksum(m.data(), m.size()), 0) << size;
        EXPECT_TRUE(std::equal(m.begin() + 8, m.end(), f.payload.begin()));
    }
}

TEST(EchoPacket, RawEchoReplyGivesTheEchoedDataAndHeaderFields) {
    Fixture f;
    Bytes packet = rawReply(f.probe, kDest);
    Answer a{};
    ASSERT_TRUE(parsesRaw(packet, f.probe, &a));
    EXPECT_EQ(a.address, kDest);
    EXPECT_EQ(a.status, 0u);
    EXPECT_EQ(a.ttl, 61);
    EXPECT_EQ(a.tos, 0x10);
    // The flags are the top three bits of header byte 6: 0x40 >> 5 = 2, the don't-fragment bit.
    EXPECT_EQ(a.flags, 0x02);
    EXPECT_EQ(a.dataSize, 32);
    // The data is not copied: it points into the packet, past 20 bytes of IP and 8 of ICMP header,
    // so the packet must outlive the answer.
    EXPECT_EQ(a.data, packet.data() + 28);
}

TEST(EchoPacket, RawErrorsQuotingOurRequestNameTheReporter) {
    Fixture f;
    // RFC 792 routers quote only the first 8 bytes; Linux quotes all of it.
    for (std::size_t quoted : {std::size_t{8}, std::size_t{20}, std::size_t{40}}) {
        Answer a{};
        // The packet is a temporary, gone after this statement, so the checks below read only
        // values held in the answer itself. A quote of 8 bytes is the bare ICMP header, 20 adds 12
        // data bytes, and 40 is the whole request.
        ASSERT_TRUE(parsesRaw(rawError(f.probe, 11, 0, quoted), f.probe, &a)) << quoted;
        EXPECT_EQ(a.address, kRouter);
        EXPECT_EQ(a.status, 11013u);
        EXPECT_EQ(a.ttl, 63);
        EXPECT_EQ(a.dataSize, 0);
    }
    Answer a{};
    ASSERT_TRUE(parsesRaw(rawError(f.probe, 3, 4, 40), f.probe, &a));
    EXPECT_EQ(a.status, 11009u);
}

// Each case spoils one thing of an answer that would otherwise be ours.
TEST(EchoPacket, RawPacketsThatAreNotOurAnswerAreRefused) {
    Fixture f;
    // Shared by several cases, so each one resets it from f.probe first; otherwise a change made
    // by an earlier case would carry over.
    Probe other = f.probe;
    const Bytes reply = rawReply(f.probe, kDest);
    const Bytes error = rawError(f.probe, 11, 0, 40);
    // 20 bytes of outer IP header plus 8 of ICMP error header.
    const std::size_t inner = 28; // the quoted IP header within error
    Bytes changed = f.payload;
    changed[5] ^= 1;
    struct Case {
        const char* what;
        std::function<Bytes()> make;
    } cases[] = {
        {"identifier",
         [&] {
             // rawReply computes a correct checksum for the altered probe, so the wrong identifier
             // is all that separates this packet from our answer.
             other = f.probe;
             other.identifier++;
             return rawReply(other, kDest);
         }},
        {"sequence of an earlier request",
         [&] {
             other = f.probe;
             other.sequence--;
             return rawReply(other, kDest);
         }},
        {"reply from another host", [&] { return rawReply(f.probe, kRouter); }},
        {"other data",
         [&] {
             other = f.probe;
             other.data = changed.data();
             return rawReply(other, kDest);
         }},
        {"shorter data",
         [&] {
             other = f.probe;
             // The 31 bytes all equal the start of our payload, so the length is what has to give
             // the reply away.
             other.size = 31;
             return rawReply(other, kDest);
         }},
        {"checksum",
         [&] {
             Bytes b = reply;
             b[30] ^= 1;
             return b;
         }},
        {"IP version",
         [&] {
             Bytes b = reply;
             b[0] = 0x65;
             return b;
         }},
        {"header length below 20",
         [&] {
             Bytes b = reply;
             // The low half counts 32-bit words: 4 * 4 = 16 bytes, less than the smallest IPv4
             // header.
             b[0] = 0x44;
             return b;
         }},
        {"header length past the end",
         [&] {
             Bytes b = reply;
             // 15 * 4 = 60 bytes of header are claimed, but only 40 bytes are left in the buffer.
             b[0] = 0x4F;
             b.resize(40);
             return b;
         }},
        {"total length past the end",
         [&] {
             Bytes b = reply;
             // The reply is 20 + 8 + 32 = 60 bytes long; its header now claims 61.
             b[3] += 1;
             return b;
         }},
        {"not ICMP",
         [&] {
             Bytes b = reply;
             b[9] = 17;
             return b;
         }},
        {"redirect quoting our request", [&] { return rawError(f.probe, 5, 1, 40); }},
        {"time exceeded code 2", [&] { return rawError(f.probe, 11, 2, 40); }},
        {"quoted UDP",
         [&] {
             Bytes b = error;
             b[inner + 9] = 17;
             seal(b, 20);
             return b;
         }},
        {"quoted to another host",
         [&] {
             Bytes b = error;
             // The last byte of the quoted destination address, at offsets 16 to 19 of the IP
             // header.
             b[inner + 19] ^= 1;
             seal(b, 20);
             return b;
         }},
        {"quoted fragment",
         [&] {
             Bytes b = error;
             // Sets the fragment offset to 1, a unit of 8 bytes. What follows such a header is
             // from the middle of a message, so its bytes must not be read as an ICMP header.
             b[inner + 7] = 1;
             seal(b, 20);
             return b;
         }},
        {"quoted echo reply",
         [&] {
             Bytes b = error;
             // Offset 20 is the type of the quoted message. Only an echo request, type 8, can be
             // ours; 0 is a reply.
             b[inner + 20] = 0;
             seal(b, 20);
             return b;
         }},
        {"quoted identifier",
         [&] {
             Bytes b = error;
             // The quoted ICMP header starts at inner + 20, with the identifier at its bytes 4 and
             // 5 and the sequence at 6 and 7. Hence inner + 24 here and inner + 27 in the next
             // case.
             b[inner + 24] ^= 1;
             seal(b, 20);
             return b;
         }},
        {"quoted sequence",
         [&] {
             Bytes b = error;
             b[inner + 27] ^= 1;
             seal(b, 20);
             return b;
         }},
        {"quoted data",
         [&] {
             Bytes b = error;
             // Byte 12 of the quoted payload: 20 bytes of IP and 8 of ICMP header come before the
             // data. Data that is quoted must match, though a quote may also end before any data.
             b[inner + 40] ^= 1;
             seal(b, 20);
             return b;
         }},
        {"quoted header cut short", [&] { return rawError(f.probe, 11, 0, 7); }},
    };
    for (const Case& c : cases) {
        Answer a{};
        Bytes b = c.make();
        EXPECT_FALSE(parsesRaw(b, f.probe, &a)) << c.what;
    }
}

TEST(EchoPacket, EveryTruncationOfAnAnswerIsRefused) {
    Fixture f;
    for (const Bytes& full : {rawReply(f.probe, kDest), rawError(f.probe, 11, 0, 40)}) {
        // The headers keep the full length while the bytes run out, from an empty buffer up to one
        // byte short. The reply is 60 bytes long, the error 20 + 8 + 20 + 40 = 88.
        for (std::size_t n = 0; n < full.size(); n++) {
            Bytes cut(full.begin(), full.begin() + n);
            Answer a{};
            EXPECT_FALSE(parsesRaw(cut, f.probe, &a)) << n;
        }
    }
}

TEST(EchoPacket, DatagramRepliesAndQueuedErrorsAreMatchedLikeRawOnes) {
    Fixture f;
    Bytes reply = echoMessage(f.probe, 0);
    Answer a{};
    // A datagram socket delivers the message without its IP header, so the sender comes as an
    // argument and the data starts at byte 8, not 28.
    ASSERT_TRUE(parseDatagramReply(reply.data(), reply.size(), kDest, f.probe, &a));
    EXPECT_EQ(a.dataSize, 32);
    EXPECT_EQ(a.data, reply.data() + 8);
    EXPECT_FALSE(parseDatagramReply(reply.data(), reply.size(), kRouter, f.probe, &a));
    Probe later = f.probe;
    later.sequence++;
    EXPECT_FALSE(parseDatagramReply(reply.data(), reply.size(), kDest, later, &a));

    Bytes quoted = echoMessage(f.probe, 8);
    // Here the quote is the bare ICMP request with no IP header before it. The reporter and the
    // original destination come in the struct, and the destination must match the probe just as a
    // quoted header's would.
    QueuedError error{11, 0, kRouter, kDest};
    ASSERT_TRUE(parseQueuedError(error, quoted.data(), quoted.size(), f.probe, &a));
    EXPECT_EQ(a.address, kRouter);
    EXPECT_EQ(a.status, 11013u);
    EXPECT_FALSE(parseQueuedError(error, quoted.data(), quoted.size(), later, &a));
    // One byte less than the ICMP header, so the sequence cannot be read in full.
    EXPECT_FALSE(parseQueuedError(error, quoted.data(), 7, f.probe, &a));
    EXPECT_FALSE(
        parseQueuedError({5, 1, kRouter, kDest}, quoted.data(), quoted.size(), f.probe, &a));
    EXPECT_FALSE(
        parseQueuedError({11, 0, kRouter, kRouter}, quoted.data(), quoted.size(), f.probe, &a));
}

TEST(EchoWire, MessagesSurviveTheRoundTripAndWrongLengthsAreRefused) {
    Fixture f;
    Bytes buffer(kResponseHeader + kMaxData);
    // The timeout has all 32 bits set, so a field that was narrowed on its way through would not
    // come back equal.
    Request request{kDest, 0xFFFFFFFFu, 7, 9, 3, 0x10, 0x02, 32, f.payload.data()};
    std::size_t n = encodeRequest(request, buffer.data());
    ASSERT_EQ(n, kRequestHeader + 32);
    Request back{};
    ASSERT_TRUE(decodeRequest(buffer.data(), n, &back));
    EXPECT_EQ(back.destination, kDest);
    EXPECT_EQ(back.timeoutMs, 0xFFFFFFFFu);
    EXPECT_EQ(back.identifier, 7);
    EXPECT_EQ(back.sequence, 9);
    EXPECT_EQ(back.ttl, 3);
    EXPECT_EQ(back.tos, 0x10);
    EXPECT_EQ(back.flags, 0x02);
    EXPECT_TRUE(std::equal(back.data, back.data + back.size, f.payload.begin()));
    // The length must fit exactly: one byte missing and one byte too many are both refused.
    EXPECT_FALSE(decodeRequest(buffer.data(), n - 1, &back));
    EXPECT_FALSE(decodeRequest(buffer.data(), n + 1, &back));
    // The length is right again here, so it is the changed first byte that gets the message
    // refused.
    buffer[0] = 'X';
    EXPECT_FALSE(decodeRequest(buffer.data(), n, &back));

    Response response{0, kRouter, 11013, 5, 63, 0, 0, 32, f.payload.data()};
    n = encodeResponse(response, buffer.data());
    Response got{};
    // The 32 is the amount of data that was sent. A response carrying more is refused even if well
    // formed, as the call with 31 below shows.
    ASSERT_TRUE(decodeResponse(buffer.data(), n, 32, &got));
    EXPECT_EQ(got.address, kRouter);
    EXPECT_EQ(got.status, 11013u);
    EXPECT_EQ(got.roundTripMs, 5u);
    EXPECT_EQ(got.ttl, 63);
    EXPECT_EQ(got.dataSize, 32);
    EXPECT_FALSE(decodeResponse(buffer.data(), n, 31, &got)) << "more data than was sent";
    EXPECT_FALSE(decodeResponse(buffer.data(), n - 1, 32, &got));
    EXPECT_FALSE(decodeResponse(buffer.data(), kResponseHeader - 1, 32, &got));
}

} // namespace
