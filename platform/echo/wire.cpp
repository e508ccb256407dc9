// Encoding and checking the helper's messages.
#include "platform/echo/wire.h"

#include <cstring>

namespace platform::echo {

namespace {

// The width comes from the argument's type, so a field's type in wire.h fixes how many bytes land
// here; widening one would overwrite its neighbour. memcpy copes with offsets that are not aligned
// for T.
template <typename T> void put(std::uint8_t* out, std::size_t at, T value) {
    std::memcpy(out + at, &value, sizeof value);
}

template <typename T> T get(const std::uint8_t* p, std::size_t at) {
    T value;
    std::memcpy(&value, p + at, sizeof value);
    return value;
}

} // namespace

// Request layout: kind, ttl, tos, flags, destination, timeout, identifier,
// sequence, size, two zero bytes.
std::size_t encodeRequest(const Request& r, std::uint8_t* out) {
    // Clearing the header first gives bytes 18 and 19 the zeros that decodeRequest insists on.
    std::memset(out, 0, kRequestHeader);
    out[0] = kRequestEcho;
    out[1] = r.ttl;
    out[2] = r.tos;
    out[3] = r.flags;
    put(out, 4, r.destination);
    put(out, 8, r.timeoutMs);
    put(out, 12, r.identifier);
    put(out, 14, r.sequence);
    put(out, 16, r.size);
    // With no data the pointer may be null, which memcpy must not be given even for zero bytes.
    if (r.size)
        std::memcpy(out + kRequestHeader, r.data, r.size);
    return kRequestHeader + r.size;
}

int decodeRequest(const std::uint8_t* p, std::size_t n, Request* r) {
    // The length test stands first, so bytes 18 and 19 are read only once the header is known to
    // be there.
    if (n < kRequestHeader || p[0] != kRequestEcho || p[18] != 0 || p[19] != 0)
        return 0;
    std::uint16_t size = get<std::uint16_t>(p, 16);
    // The sum is a size_t and cannot wrap at 16 bits. A size of 32 needs n to be exactly 52; a
    // cut-off message and one with trailing bytes both fail.
    if (n != kRequestHeader + size)
        return 0;
    *r = Request{get<std::uint32_t>(p, 4),
                 get<std::uint32_t>(p, 8),
                 get<std::uint16_t>(p, 12),
                 get<std::uint16_t>(p, 14),
                 p[1],
                 p[2],
                 p[3],
                 size,
                 p + kRequestHeader};
    // Until this point a refusal leaves *r untouched. Its data borrows from p, so the buffer must
    // outlive the request.
    return 1;
}

// Response layout: code, address, status, round trip, ttl, tos, flags, a zero
// byte, dataSize, two zero bytes.
std::size_t encodeResponse(const Response& r, std::uint8_t* out) {
    std::memset(out, 0, kResponseHeader);
    put(out, 0, r.code);
    put(out, 4, r.address);
    put(out, 8, r.status);
    put(out, 12, r.roundTripMs);
    out[16] = r.ttl;
    out[17] = r.tos;
    out[18] = r.flags;
    put(out, 20, r.dataSize);
    if (r.dataSize)
        std::memcpy(out + kResponseHeader, r.data, r.dataSize);
    return kResponseHeader + r.dataSize;
}

int decodeResponse(const std::uint8_t* p, std::size_t n, std::size_t maxData, Response* r) {
    if (n < kResponseHeader || p[19] != 0 || p[22] != 0 || p[23] != 0)
        return 0;
    std::uint16_t size = get<std::uint16_t>(p, 20);
    // A message consistent in itself is still refused when it carries more than maxData bytes, so
    // a caller can size its copy by that limit.
    if (n != kResponseHeader + size || size > maxData)
        return 0;
    *r = Response{get<std::uint32_t>(p, 0),
                  get<std::uint32_t>(p, 4),
                  get<std::uint32_t>(p, 8),
                  get<std::uint32_t>(p, 12),
                  p[16],
                  p[17],
                  p[18],
                  size,
                  p + kResponseHeader};
    return 1;
}

} // namespace platform::echo
