// The thread's last error and the system's message texts.
//
// GetLastError/SetLastError have C linkage and live in the platform core
// library (libhopskein-platform.so), which the program and every module it
// loads link: a code set inside icmp.so is the code the tracer then reads.
// The word is thread-local; a new thread starts with 0.
//
// Codes are 32-bit words. Values below 11000 are Linux errno values passed
// through as they are; 11001..11022 are the IP status codes of the echo
// library; 11001..11004 after a name lookup are the lookup errors of
// sockets.h. Codes with bit 29 set (the bit Windows leaves to applications)
// are this platform's own: kModuleLoadFailed below.
#pragma once

#include <cstdint>
#include <string>

extern "C" {
// GetLastError
std::uint32_t GetLastError(void);
// SetLastError
void SetLastError(std::uint32_t code);
}

namespace platform {

// A module file was found but the loader refused it (not a library, a
// library it needs is missing, a symbol unresolved ...). Its text is the
// loader's own message, which names the file and the reason.
inline constexpr std::uint32_t kModuleLoadFailed = 0x20000001u;

// FormatMessageA for a system code: the system's text for an errno value;
// for kModuleLoadFailed the loader's message of the thread's latest failed
// load; empty when the system has none (every code it does not know).
std::string systemMessage(std::uint32_t code);

// No Windows counterpart: sets the last error to kModuleLoadFailed and
// keeps message (the loader's, never nullptr) as its text on this thread.
void setModuleLoadFailed(const char* message);

// The errno value err as a last-error code (EINTR-free callers only).
inline void setLastErrorFromErrno(int err) {
    SetLastError(static_cast<std::uint32_t>(err));
}

} // namespace platform
