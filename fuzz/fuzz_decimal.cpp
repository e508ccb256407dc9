// Fuzz target: the dialog fields' number reader. Every input is read as a
// field's text and must not crash; a text that reads must hold exactly its
// number. The first four bytes also give a word that, written as decimal
// between blanks chosen by the next bytes, must read back as that word.
#include "platform/text.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// The blanks that bits of b choose: up to three, each a space or a tab.
std::string blanks(std::uint8_t b) {
    std::string out;
    for (int i = 0; i < (b & 3); ++i)
        out += (b >> (2 + i)) & 1 ? '\t' : ' ';
    return out;
}

// The same reading done the plain way: blanks, digits, blanks.
bool spellsNumber(std::string_view text, std::uint32_t value) {
    std::size_t a = text.find_first_not_of(" \t");
    std::size_t b = text.find_last_not_of(" \t");
    if (a == std::string_view::npos)
        return false;
    std::string_view digits = text.substr(a, b - a + 1);
    std::size_t nonzero = digits.find_first_not_of('0');
    std::string_view significant =
        nonzero == std::string_view::npos ? std::string_view("0") : digits.substr(nonzero);
    return digits.find_first_not_of("0123456789") == std::string_view::npos &&
           significant == std::to_string(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view all(reinterpret_cast<const char*>(data), size);
    std::uint32_t value = 1;
    int read = platform::readUnsignedDecimal(all, &value);
    if (read ? !spellsNumber(all, value) : value != 0)
        __builtin_trap();

    if (size < 6)
        return 0;
    const std::uint32_t word = static_cast<std::uint32_t>(data[0]) << 24 |
                               static_cast<std::uint32_t>(data[1]) << 16 |
                               static_cast<std::uint32_t>(data[2]) << 8 | data[3];
    std::string text = blanks(data[4]) + std::to_string(word) + blanks(data[5]);
    if (platform::readUnsignedDecimal(text, &value) != 1 || value != word)
        __builtin_trap();
    return 0;
}
