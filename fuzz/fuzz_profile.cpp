// Fuzz target: the INI reader and writer on arbitrary file content. The
// first bytes choose the names; the rest is the file.
#include "platform/profile.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view all(reinterpret_cast<const char*>(data), size);
    std::string_view section = "Settings", key = "Timeout";
    if (all.size() > 2 && all[0] == '\x01') {
        std::size_t s = static_cast<unsigned char>(all[1]) % 8;
        if (all.size() > 2 + s) {
            section = all.substr(2, s);
            all.remove_prefix(2 + s);
        }
    }
    std::uint32_t before = platform::profileTextReadInt(all, section, key, 7);
    (void)before;
    std::optional<std::string> written = platform::profileTextWrite(all, section, key, "-42");
    // A write that succeeds must read back what it wrote.
    if (written && platform::profileTextReadInt(*written, section, key, 7) != 0u - 42u)
        __builtin_trap();
    return 0;
}
