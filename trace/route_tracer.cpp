// The route tracer: resolution, the echo library bound for one trace, the
// probe loop with its averaged times, and the lines of every way to end.
#include "trace/route_tracer.h"

#include "platform/echo.h"
#include "platform/errors.h"
#include "platform/modules.h"
#include "platform/sockets.h"
#include "platform/text.h"
#include "platform/threads.h"
#include "resources/resource.h"
#include "routetree/route_tree.h"
#include "settings/settings_store.h"

#include <cstring>
#include <string>

using namespace platform;

namespace {

constexpr std::uint32_t kReplyBufferSize = 8216;
constexpr std::uint32_t kProbePauseMs = 10;
constexpr const char* kIdleTitle = "Hopskein";

// The echo library as bound for one trace.
struct EchoBinding {
    ModuleHandle library = nullptr;
    IcmpCreateFileFn create = nullptr;
    IcmpCloseHandleFn close = nullptr;
    IcmpSendEchoFn send = nullptr;
};

// The state of one trace; none of it outlives the call.
struct Trace {
    Window window = nullptr;
    RouteCursor cursor;
    std::uint32_t destinationAddress = 0;
    std::string destinationText;
    std::string officialName; // the host entry's name; empty without one
    bool hostEntry = false;
    std::uint32_t requestTimeout = 0;
    EchoBinding echo;
    IcmpHandle echoHandle = ICMP_INVALID_HANDLE;
    std::uint8_t requestData[kRequestSize] = {};
    IP_OPTION_INFORMATION requestOptions = {};
    alignas(ICMP_ECHO_REPLY) std::uint8_t replyBuffer[kReplyBufferSize] = {};
    char status[kStatusTextSize] = {};
};

// Each line goes to the window's log, looked up anew for every line.
void logLine(const Trace& trace, const std::string& line) {
    appendLog(dialogItem(trace.window, res::LogPane), line.c_str());
}

// The status text of the code the last echo call left, into trace.status.
const char* statusOfLastError(Trace* trace) {
    const std::uint32_t code = GetLastError();
    StatusText(code, trace->status);
    return trace->status;
}

// The averaged time of a reply after failedSinceReply failed probes at its
// TTL, each counted as one probe of timeoutMs. The sum is taken in 64 bits
// so that it cannot wrap; the result never exceeds the larger of timeoutMs
// and roundTripMs, so it fits 32 bits.
std::uint32_t averageTime(std::uint32_t failedSinceReply, std::uint32_t timeoutMs,
                          std::uint32_t roundTripMs) {
    const std::uint64_t failed = failedSinceReply;
    return static_cast<std::uint32_t>((failed * timeoutMs + roundTripMs) / (failed + 1));
}

// The text to trace as an address: a dotted text that reads as one other
// than 0.0.0.0 (and "255.255.255.255" exactly, the all-ones address) needs
// no lookup; every other text is looked up as a host name. 0 after logging
// the lookup's failure.
int resolve(Trace* trace, const char* addressText) {
    std::uint32_t value = parseDottedAddress(addressText);
    if (value == kAddressNone && std::strcmp(addressText, "255.255.255.255") != 0)
        value = 0;
    if (value != 0) {
        trace->destinationAddress = value;
        return 1;
    }
    HostEntry entry;
    if (!lookupHostByName(addressText, &entry)) {
        logLine(*trace, formatText("%s is an invalid address or hostname (err: %d)", addressText,
                                   static_cast<int>(lastLookupError())));
        return 0;
    }
    trace->destinationAddress = entry.addresses.front();
    trace->officialName = entry.officialName;
    trace->hostEntry = true;
    return 1;
}

// Loads "ICMP.DLL" and binds its three entry points, all looked up before
// they are tested together. 0 after logging the failure, the library freed.
int bindEcho(Trace* trace) {
    EchoBinding* echo = &trace->echo;
    echo->library = loadModule("ICMP.DLL");
    if (!echo->library) {
        logLine(*trace, "LoadLibrary() failed: Unable to locate ICMP.DLL!");
        return 0;
    }
    echo->create = reinterpret_cast<IcmpCreateFileFn>(moduleEntry(echo->library, "IcmpCreateFile"));
    echo->close =
        reinterpret_cast<IcmpCloseHandleFn>(moduleEntry(echo->library, "IcmpCloseHandle"));
    echo->send = reinterpret_cast<IcmpSendEchoFn>(moduleEntry(echo->library, "IcmpSendEcho"));
    if (!echo->create || !echo->close || !echo->send) {
        logLine(*trace, "GetProcAddr() failed for at least one function.");
        freeModule(echo->library);
        return 0;
    }
    return 1;
}

// Opens the echo handle; 0 after logging the failure, the library freed.
int openEcho(Trace* trace) {
    trace->echoHandle = trace->echo.create();
    if (trace->echoHandle != ICMP_INVALID_HANDLE)
        return 1;
    logLine(*trace, formatText("IcmpCreateFile() failed, err: %s", statusOfLastError(trace)));
    freeModule(trace->echo.library);
    return 0;
}

// One reply: its line, its tree work, then the decision. 1 when the
// destination's own echo reply ends the trace.
int takeReply(Trace* trace, std::uint32_t failedSinceReply, std::uint8_t probeTtl) {
    ICMP_ECHO_REPLY reply;
    std::memcpy(&reply, trace->replyBuffer, sizeof reply);
    const std::string hopText = dottedAddress(reply.Address);
    const std::uint32_t average =
        averageTime(failedSinceReply, SettingsValues.Timeout.load(), reply.RoundTripTime);
    logLine(*trace, formatText("Reply from %s: bytes=%d time=%ldms TTL=%u Avg time=%ldms",
                               hopText.c_str(), static_cast<int>(reply.DataSize),
                               static_cast<long>(static_cast<std::int32_t>(reply.RoundTripTime)),
                               static_cast<unsigned>(reply.Options.Ttl),
                               static_cast<long>(static_cast<std::int32_t>(average))));
    recordHop(&trace->cursor, reply.Address, hopText.c_str(), average);
    if (hopText == trace->destinationText)
        markDestination(&trace->cursor, average);
    if (reply.Status != IP_SUCCESS)
        return 0;
    logLine(*trace, formatText("Traceroute complete: Destination is %d hops away",
                               static_cast<int>(probeTtl)));
    return 1;
}

// The probes, one at a time with a pause between them. Ends on a stop
// request, the destination's echo reply, or MaxTimeout failed probes; a
// failed probe sends the same TTL again.
void probeLoop(Trace* trace) {
    std::uint8_t probeTtl = 0;
    std::uint32_t failedSinceReply = 0;
    std::int32_t failedProbes = 0;
    for (bool first = true;; first = false) {
        if (!first)
            alertableSleep(kProbePauseMs);
        ++probeTtl;
        if (stopRequested.load() != 0)
            return;
        trace->requestOptions.Ttl = probeTtl;
        const std::uint32_t replies = trace->echo.send(
            trace->echoHandle, trace->destinationAddress, trace->requestData, kRequestSize,
            &trace->requestOptions, trace->replyBuffer, kReplyBufferSize, trace->requestTimeout);
        if (replies != 0) {
            if (takeReply(trace, failedSinceReply, probeTtl))
                return;
            failedSinceReply = 0;
            continue;
        }
        ++failedSinceReply;
        logLine(*trace, formatText("IcmpSendEcho() failed, err: %s", statusOfLastError(trace)));
        --probeTtl;
        ++failedProbes;
        if (failedProbes >= static_cast<std::int32_t>(SettingsValues.MaxTimeout.load())) {
            logLine(*trace, formatText("Trace to %s Stopped Due to %i timeouts",
                                       trace->destinationText.c_str(),
                                       static_cast<int>(SettingsValues.MaxTimeout.load())));
            return;
        }
    }
}

// The payload: the 32 characters from the space up, restarting before 0x7E.
void fillRequest(Trace* trace) {
    std::uint8_t next = 0x20;
    for (std::uint8_t& byte : trace->requestData) {
        byte = next++;
        if (next >= 0x7E)
            next = 0x20;
    }
    trace->requestOptions = {};
}

void setTitle(const Trace& trace) {
    if (trace.hostEntry)
        setWindowText(trace.window, formatText("Hopskein - (%s) %s", trace.destinationText.c_str(),
                                               trace.officialName.c_str())
                                        .c_str());
    else
        setWindowText(trace.window,
                      formatText("Hopskein - %s", trace.destinationText.c_str()).c_str());
}

// From a bound echo handle to the end: the start line, the probes, the close.
void probeAndClose(Trace* trace) {
    fillRequest(trace);
    if (trace->hostEntry)
        logLine(*trace,
                formatText("Pinging %s [%s] with %d bytes of data:", trace->officialName.c_str(),
                           trace->destinationText.c_str(), static_cast<int>(kRequestSize)));
    else
        logLine(*trace, formatText("Pinging %s with %d bytes of data:",
                                   trace->destinationText.c_str(), static_cast<int>(kRequestSize)));
    probeLoop(trace);
    if (!trace->echo.close(trace->echoHandle))
        logLine(*trace, formatText("Error closing ICMP handle, err: %s", statusOfLastError(trace)));
    freeModule(trace->echo.library);
}

} // namespace

int TraceRoute(Window window, const char* addressText) {
    Trace trace;
    trace.window = window;
    trace.cursor = routeCursorFor(window);
    startAtRoot(&trace.cursor);
    const int started = socketsStart();
    if (started != 0) {
        logLine(trace, formatText("WSAStartup() failed, err: %d", started));
        return 0;
    }
    if (!resolve(&trace, addressText)) {
        socketsEnd();
        return 0;
    }
    trace.destinationText = dottedAddress(trace.destinationAddress);
    setTitle(trace);
    trace.requestTimeout = SettingsValues.Timeout.load();
    const int probed = bindEcho(&trace) && openEcho(&trace);
    if (probed)
        probeAndClose(&trace);
    socketsEnd();
    setWindowText(window, kIdleTitle);
    return probed;
}
