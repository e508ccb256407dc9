// Trace runs: a single trace of the address field, or a trace of every
// history entry, carried out on a worker thread.
//
// workerHandle is set on the UI thread when a run starts and emptied by the
// worker at its end; stopRequested is set on the UI thread and read by the
// tracer before every probe. Both are read afresh at every use.
#pragma once

#include "platform/threads.h"
#include "platform/ui/ui.h"
#include "trace/route_tracer.h" // stopRequested, declared with the tracer that reads it

#include <atomic>
#include <cstdint>

// The thread of the active run; 0 when none is active.
extern std::atomic<platform::ThreadHandle> workerHandle;

enum class TraceRunKind { Single, List };

// Starts a run of the given kind unless one is active. Not built yet: does
// nothing.
void startTraceRun(platform::Window window, TraceRunKind kind);

// Asks the active run to stop. Not built yet: does nothing.
void requestStop(platform::Window window);
