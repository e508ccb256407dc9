// Fuzzes the helper's message checks: whatever they accept must encode back
// to exactly the bytes they were given.
#include "platform/echo/wire.h"

#include <cstdint>
#include <cstring>
#include <vector>

using namespace platform::echo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::vector<std::uint8_t> again(kResponseHeader + kMaxData);
    Request request;
    if (decodeRequest(data, size, &request)) {
        std::size_t n = encodeRequest(request, again.data());
        if (n != size || std::memcmp(again.data(), data, size) != 0)
            __builtin_trap();
    }
    Response response;
    if (decodeResponse(data, size, 64, &response)) {
        if (response.dataSize > 64)
            __builtin_trap();
        std::size_t n = encodeResponse(response, again.data());
        if (n != size || std::memcmp(again.data(), data, size) != 0)
            __builtin_trap();
    }
    return 0;
}
