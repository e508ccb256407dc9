// Building node labels and reading their address back.
#include "routetree/hop_label.h"

#include "platform/sockets.h"
#include "platform/text.h"

std::string_view labelAddress(std::string_view label) {
    // substr(1) would throw on an empty view.
    if (label.empty())
        return label;
    std::string_view rest = label.substr(1);
    // Without a ')' find returns npos, and substr keeps the whole rest.
    return rest.substr(0, rest.find(')'));
}

std::string plainHopLabel(const char* hopText) {
    return platform::formatText("(%s)", hopText);
}

std::string lookupHopLabel(const char* hopText, const char* name) {
    if (name == nullptr)
        return plainHopLabel(hopText);
    return platform::formatText("(%s) %s", hopText, name);
}

std::string labelByReverseLookup(std::uint32_t hopAddress, const char* hopText) {
    platform::HostEntry entry;
    if (!platform::lookupHostByAddress(hopAddress, &entry))
        return lookupHopLabel(hopText, nullptr);
    return lookupHopLabel(hopText, entry.officialName.c_str());
}
