// The route tracer: one trace of one address with ICMP echo requests of
// rising TTL, one at a time, through the echo library "ICMP.DLL" loaded for
// this trace alone; and the short texts of the echo library's failure codes.
//
// A trace runs on the worker thread of a trace run. Everything it does to the
// window (the title, the log lines, the tree through its RouteCursor) goes
// through the dialog manager's synchronous calls, carried out on the UI
// thread while the worker waits. It reads stopRequested once per probe and
// the Timeout and MaxTimeout settings live, at every use.
//
// Resources: the socket layer, the echo library and the echo handle are
// taken in that order and given back newest first on every return; the
// window's title is "Hopskein" again whenever TraceRoute returns after it
// set another. Every line and title is cut to 255 bytes (never inside a
// UTF-8 sequence).
#pragma once

#include "platform/ui/ui.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// ---- What the tracer relies on from the program that runs it ---------------
// Defined by the main window and its trace runs (app/); declared here, with
// the tracer that calls them, so that nothing below app/ includes app/.

// Adds text as the last line of list, selects it (which scrolls it into
// view) and repaints the list before returning. Called on a trace's worker;
// a line the list refuses leaves the selection alone.
void appendLog(platform::Window list, const char* text);

// 1 once the user asked the active run to stop; set on the UI thread, read by
// the tracer before every probe.
extern std::atomic<std::uint32_t> stopRequested;

// ---- Status texts -------------------------------------------------------------

// The size of the buffer StatusText writes; the longest table text has 32
// characters.
inline constexpr std::size_t kStatusTextSize = 64;

// The text of a failure code for the "err: " of a trace's failure lines,
// always written to out (kStatusTextSize bytes, zero-terminated):
//  - 11001..11022 (compared as signed): the IP status name and the code,
//    e.g. "IP_REQ_TIMED_OUT (11010)";
//  - any other code: "(%d) " with the code as a signed number, and then a
//    message box with the system's text for the code under the caption
//    "Other Error", shown with no owner; returns only when it is closed, so
//    it holds up the calling trace alone.
void StatusText(std::uint32_t code, char* out);

// ---- The trace ----------------------------------------------------------------

// The payload size of every echo request, also shown in the start line.
inline constexpr std::uint16_t kRequestSize = 32;

// Traces addressText (a host name or dotted IPv4 address, at most 255 bytes,
// possibly empty) in window, the main window. 1 when the trace reached its
// probe loop, whatever ended it (the destination answered, MaxTimeout failed
// probes, a stop request, also before the first probe; a failure to close
// the echo handle does not change it); 0 when it failed before (socket layer,
// resolution, echo library, its entry points, the echo handle), after
// logging the failure's line.
int TraceRoute(platform::Window window, const char* addressText);
