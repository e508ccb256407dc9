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
// sockets.h.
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

// FormatMessageA for a system code: the system's text for an errno value,
// empty when the system has none (every code it does not know).
std::string systemMessage(std::uint32_t code);

// The errno value err as a last-error code (EINTR-free callers only).
inline void setLastErrorFromErrno(int err) {
    SetLastError(static_cast<std::uint32_t>(err));
}

} // namespace platform
