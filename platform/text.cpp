// Texts cut to a buffer's size on a character boundary, and printf-style
// formatting into such texts.
#include "platform/text.h"

#include <cstdarg>
#include <cstdio>

namespace platform {

// A UTF-8 continuation byte is 10xxxxxx.
constexpr unsigned char kContinuationMask = 0xC0;
constexpr unsigned char kContinuationBits = 0x80;

static bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & kContinuationMask) == kContinuationBits;
}

// The length a lead byte announces, 0 for a byte that leads nothing.
static std::size_t sequenceLength(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 0xF8 ? 0 : u >= 0xF0 ? 4 : u >= 0xE0 ? 3 : u >= 0xC0 ? 2 : u < 0x80 ? 1 : 0;
}

std::string cutText(std::string_view text, std::size_t max) {
    if (text.size() <= max)
        return std::string(text);
    // When the first byte dropped continues a sequence, find its lead byte
    // (at most three back) and drop the whole sequence if it straddles.
    std::size_t end = max;
    std::size_t lead = end;
    while (lead > 0 && end - lead < 3 && isContinuation(text[lead]))
        --lead;
    if (lead < end && sequenceLength(text[lead]) > end - lead)
        end = lead;
    return std::string(text.substr(0, end));
}

static std::string formatV(std::size_t max, const char* format, va_list args) {
    va_list again;
    va_copy(again, args);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, format, args);
    std::string out;
    if (n < 0) {
        va_end(again);
        return out;
    }
    if (static_cast<std::size_t>(n) < sizeof small) {
        out.assign(small, static_cast<std::size_t>(n));
    } else {
        out.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, again);
        out.resize(static_cast<std::size_t>(n));
    }
    va_end(again);
    return out.size() > max ? cutText(out, max) : out;
}

static bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

int readUnsignedDecimal(std::string_view text, std::uint32_t* value) {
    *value = 0;
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    const std::size_t digits = i;
    std::uint64_t v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        v = v * 10 + static_cast<unsigned>(text[i] - '0');
        // Stop at the first digit too many, before v itself can overflow.
        if (v > 0xFFFFFFFFu)
            return 0;
        ++i;
    }
    if (i == digits)
        return 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    if (i != text.size())
        return 0;
    *value = static_cast<std::uint32_t>(v);
    return 1;
}

std::string formatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = formatV(kTextMax, format, args);
    va_end(args);
    return out;
}

std::string formatTextLimited(std::size_t max, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = formatV(max, format, args);
    va_end(args);
    return out;
}

} // namespace platform
