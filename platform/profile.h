// INI files read and written key by key, in the manner of the private-profile
// functions.
//
// Where a file lives: a name with a '/' is used as it stands; a bare name
// lives in $XDG_CONFIG_HOME/hopskein (an absolute $XDG_CONFIG_HOME, else
// ~/.config/hopskein), a folder made on the first write.
//
// The file: a UTF-8 byte-order mark first, if any, then lines ending in
// "\n" or "\r\n". "[name]" opens a section (blanks
// around it allowed); "key=value" is a key, blanks around the key and before
// the value ignored; lines starting with ';' or '#' are comments. Section and
// key names match with letter case ignored; the first match counts.
//
// Reading: an absent file, section or key gives the default. A value reads
// as an unsigned 32-bit number: decimal digits after leading blanks, up to
// the first other character, wrapping modulo 2^32; a leading '-' gives the
// two's complement, so "-1" reads 4294967295. A value without digits reads 0.
//
// Writing: every other byte of the file is kept as it was, line endings and
// comments included. An existing key's line gets the new value; a missing key
// goes after the section's last key; a missing section goes at the end. New
// lines take the file's own line ending ("\n" for a new file). The file is
// replaced atomically (temporary file in the same folder, flushed, renamed),
// keeping its permissions (and a byte-order mark): a write that fails leaves
// the old file untouched. A file without its owner's write permission, or
// one this process may not write, is not written.
// A file that is a symbolic link is replaced at its target; the link stays.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// GetPrivateProfileIntA
std::uint32_t profileReadInt(const char* section, const char* key, std::uint32_t defaultValue,
                             const char* file);

// WritePrivateProfileStringA: 1 when written, 0 when not (nothing changed)
// with the last error saying why: EINVAL for a missing argument or a name or
// value refused as below, else the errno of the failed step (making the
// folder, reading the file, writing and replacing it).
int profileWriteString(const char* section, const char* key, const char* value, const char* file);

// The path a file name resolves to, as above.
std::string profilePath(const char* file);

// The same read and write on a file's content, without the file: the pure
// parts, for tests and the fuzzer. profileTextWrite() returns the new content,
// or nothing when a name or the value holds a line break or a name is empty
// (such a write would add lines that were never asked for).
std::uint32_t profileTextReadInt(std::string_view content, std::string_view section,
                                 std::string_view key, std::uint32_t defaultValue);
std::optional<std::string> profileTextWrite(std::string_view content, std::string_view section,
                                            std::string_view key, std::string_view value);

} // namespace platform
