// A loadable module that sets the last error, to show that the code a module
// sets is the one its loader reads.
#include "platform/errors.h"

extern "C" __attribute__((visibility("default"))) void setCode(std::uint32_t code) {
    SetLastError(code);
}
