// Texts of the program: UTF-8 in std::string, at most 255 bytes wherever the
// design speaks of a 256-byte text buffer (window texts, list entries, labels,
// log lines, titles).
//
// Contract:
//  - cutText() never splits a UTF-8 sequence: when the cut would fall inside
//    one, the whole sequence goes. Bytes that are not valid UTF-8 count as
//    single characters and may be cut anywhere.
//  - formatText() formats like snprintf into a text of at most kTextMax bytes;
//    a longer result is cut with cutText(), never overflows. Outside text is
//    always an argument of the format, never the format.
//  - readUnsignedDecimal() reads a field's number as the dialog manager
//    reads it: blanks (spaces, tabs), decimal digits whose value is at most
//    4294967295, blanks, and nothing else. Leading zeros are fine; a sign,
//    any other byte, no digits at all or a larger value make it fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The longest text a 256-byte buffer holds.
inline constexpr std::size_t kTextMax = 255;

// The longest prefix of text of at most max bytes that ends on a character.
std::string cutText(std::string_view text, std::size_t max = kTextMax);

// wsprintfA into a 256-byte buffer.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// As formatText(), with a limit of max bytes (a buffer of max + 1 bytes).
std::string formatTextLimited(std::size_t max, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// GetDlgItemInt's reading, unsigned: 1 and *value the number when text
// holds one as the contract says, else 0 and *value 0.
int readUnsignedDecimal(std::string_view text, std::uint32_t* value);

} // namespace platform
