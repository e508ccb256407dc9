// Fuzzes the answer parsers with one fixed request. The first byte picks the
// parser: 0 a raw socket's packet, 1 a ping socket's reply, 2 a ping socket's
// queued error (the next two bytes its type and code), the rest is the packet.
#include "platform/echo/packet.h"

#include <cstdint>
#include <cstring>

using namespace platform::echo;

namespace {

constexpr std::uint32_t kDestination = 0x020064c6; // 198.51.100.2, network order

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    std::uint8_t payload[32];
    for (int i = 0; i < 32; i++)
        payload[i] = static_cast<std::uint8_t>(0x20 + i);
    Probe probe{kDestination, 0x1234, 7, payload, sizeof payload};
    Answer a{};
    const std::uint8_t* p = data + 3;
    std::size_t n = size - 3;
    int ours = 0;
    switch (data[0] % 3) {
    case 0:
        ours = parseRawPacket(p, n, probe, &a);
        break;
    case 1:
        ours = parseDatagramReply(p, n, kDestination, probe, &a);
        break;
    default:
        ours = parseQueuedError(QueuedError{data[1], data[2], 0x01020304, kDestination}, p, n,
                                probe, &a);
    }
    if (!ours)
        return 0;
    if (a.status == 0) {
        check(a.dataSize == probe.size && a.data >= p && a.data + a.dataSize <= p + n);
        check(std::memcmp(a.data, payload, a.dataSize) == 0);
    } else {
        check(a.status >= 11002 && a.status <= 11016 && a.dataSize == 0);
    }
    return 0;
}
