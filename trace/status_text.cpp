// The short texts of the echo library's failure codes.
#include "trace/route_tracer.h"

#include "platform/errors.h"
#include "platform/text.h"

#include <cstdio>
#include <string>

namespace {

constexpr std::int32_t kFirstStatus = 11001;

// One text a code, 11001 first; each carries its number.
constexpr const char* kStatusTexts[] = {
    "IP_BUF_TOO_SMALL (11001)",
    "IP_DEST_NET_UNREACHABLE (11002)",
    "IP_DEST_HOST_UNREACHABLE (11003)",
    "IP_DEST_PROT_UNREACHABLE (11004)",
    "IP_DEST_PORT_UNREACHABLE (11005)",
    "IP_NO_RESOURCES (11006)",
    "IP_BAD_OPTION (11007)",
    "IP_HW_ERROR (11008)",
    "IP_PACKET_TOO_BIG (11009)",
    "IP_REQ_TIMED_OUT (11010)",
    "IP_BAD_REQ (11011)",
    "IP_BAD_ROUTE (11012)",
    "IP_TTL_EXPIRED_TRANSIT (11013)",
    "IP_TTL_EXPIRED_REASSEM (11014)",
    "IP_PARAM_PROBLEM (11015)",
    "IP_SOURCE_QUENCH (11016)",
    "IP_OPTION_TOO_BIG (11017)",
    "IP_BAD_DESTINATION (11018)",
    "IP_ADDR_DELETED (11019)",
    "IP_SPEC_MTU_CHANGE (11020)",
    "IP_MTU_CHANGE (11021)",
    "IP_UNLOAD (11022)",
};
constexpr std::int32_t kStatusCount = sizeof kStatusTexts / sizeof kStatusTexts[0];

} // namespace

void StatusText(std::uint32_t code, char* out) {
    const std::int32_t signedCode = static_cast<std::int32_t>(code);
    if (signedCode >= kFirstStatus && signedCode < kFirstStatus + kStatusCount) {
        std::snprintf(out, kStatusTextSize, "%s", kStatusTexts[signedCode - kFirstStatus]);
        return;
    }
    // The line's text is written before the box holds up the trace.
    std::snprintf(out, kStatusTextSize, "(%d) ", signedCode);
    // The system has texts for its own codes only; any other still gets
    // its box, so that every such failure is seen.
    std::string message = platform::systemMessage(code);
    if (message.empty())
        message = platform::formatText("Unknown error %d.", signedCode);
    platform::messageBox(nullptr, message.c_str(), "Other Error", platform::MB_OK);
}
