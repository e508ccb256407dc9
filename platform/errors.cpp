// The thread's last error and the system's message texts.
#include "platform/errors.h"

#include <cstring>

namespace {
thread_local std::uint32_t lastError = 0;
thread_local std::string loaderMessage; // of the thread's latest failed load
} // namespace

extern "C" std::uint32_t GetLastError(void) {
    return lastError;
}

extern "C" void SetLastError(std::uint32_t code) {
    lastError = code;
}

namespace platform {

std::string systemMessage(std::uint32_t code) {
    if (code == kModuleLoadFailed)
        return loaderMessage;
    if (code > 0x7FFFFFFFu)
        return {};
    // strerrordesc_np knows exactly the errno values and gives nullptr for
    // the rest, where strerror would make up "Unknown error N".
    const char* text = strerrordesc_np(static_cast<int>(code));
    return text ? std::string(text) : std::string();
}

void setModuleLoadFailed(const char* message) {
    loaderMessage = message;
    SetLastError(kModuleLoadFailed);
}

} // namespace platform
