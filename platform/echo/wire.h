// The protocol between icmp.so and its helper hopskein-echo.
//
// One SOCK_SEQPACKET socketpair, one message per datagram, all fields in
// host order (both ends run on the same machine):
//   hello    helper -> library, once: u32 errno of opening the raw socket (0: ready)
//   request  library -> helper: kRequestHeader bytes, then size data bytes
//   response helper -> library: kResponseHeader bytes, then dataSize data bytes
// One request is served at a time; the helper exits when the socket closes.
// Every message is checked for its exact length before a field is used.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::echo {

inline constexpr std::size_t kHelloSize = 4;
inline constexpr std::size_t kRequestHeader = 20;
inline constexpr std::size_t kResponseHeader = 24;
inline constexpr std::size_t kMaxData = 65535;
inline constexpr std::uint8_t kRequestEcho = 'E';

struct Request {
    std::uint32_t destination; // network order
    std::uint32_t timeoutMs;
    std::uint16_t identifier;
    std::uint16_t sequence;
    std::uint8_t ttl;
    std::uint8_t tos;
    std::uint8_t flags;
    std::uint16_t size;
    const std::uint8_t* data;
};

// code 0: an answer, the other fields filled; else the last error to set.
struct Response {
    std::uint32_t code;
    std::uint32_t address;
    std::uint32_t status;
    std::uint32_t roundTripMs;
    std::uint8_t ttl;
    std::uint8_t tos;
    std::uint8_t flags;
    std::uint16_t dataSize;
    const std::uint8_t* data;
};

// Writes request into out (kRequestHeader + size bytes); returns the length.
std::size_t encodeRequest(const Request& request, std::uint8_t* out);
// 1 and *request filled (data pointing into p) when the n bytes are one
// well-formed request, else 0.
int decodeRequest(const std::uint8_t* p, std::size_t n, Request* request);

std::size_t encodeResponse(const Response& response, std::uint8_t* out);
// As decodeRequest; a response may echo at most maxData bytes.
int decodeResponse(const std::uint8_t* p, std::size_t n, std::size_t maxData, Response* response);

} // namespace platform::echo
