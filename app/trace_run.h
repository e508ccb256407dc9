// Trace runs: a single trace of the address field, or a trace of every
// history entry, carried out on a worker thread.
//
// workerHandle is set on the UI thread when a run starts and emptied at the
// run's end; stopRequested is set on the UI thread and read by the tracer
// before every probe. Both are read afresh at every use.
//
// The worker reaches the window only through the dialog manager's
// synchronous calls and one posted message (FocusAddressMessage, after a
// single run), so every control changes on the UI thread alone and the UI
// thread never waits for the worker. The end of a run (the controls enabled
// again, the Close button's text, workerHandle emptied) is one synchronous
// call: no command can be served in its middle.
#pragma once

#include "platform/threads.h"
#include "platform/ui/ui.h"
#include "trace/route_tracer.h" // stopRequested, declared with the tracer that reads it

#include <atomic>
#include <cstdint>

// The thread of the active run; 0 when none is active. The worker threads
// are detached: a finished worker's thread is released when it ends, and
// the handle is only a token of the active run.
extern std::atomic<platform::ThreadHandle> workerHandle;

enum class TraceRunKind { Single, List };

// The start command (UI thread). Nothing while a run is active. Otherwise
// clears stopRequested, disables the address field and the two start
// buttons, relabels the Close button "&Stop" and starts the worker. When no
// thread can be made: the message box "**** Failed to create Thread ****"
// and nothing undone, so the controls stay as for a run while workerHandle
// is empty (a Close command then ends the window; the menu can start again).
void startTraceRun(platform::Window window, TraceRunKind kind);

// The stop request (UI thread): the Close button reads "Stopping" and is
// disabled, and stopRequested is set. Nothing waits for the worker.
void requestStop(platform::Window window);

// The thread routines; arg is the main window.
//  single: empties the log, reads the address field once (at most 255
//    bytes), traces it, remembers it when the trace reached its probes, ends
//    the run and posts FocusAddressMessage.
//  list: empties the log once, takes the history's count once and traces
//    every entry in list order whatever each trace gives, also after a stop
//    request; then ends the run.
void singleTraceWorker(void* window);
void listTraceWorker(void* window);

// Adds text to the end of the history unless it is empty or an entry equals
// it with letter case ignored (that older entry keeps its letter case).
// Called on the worker of a single run.
void rememberAddress(platform::Window window, const char* text);
