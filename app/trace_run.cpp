// The run state shared by the UI thread and the worker. The runs themselves
// come with the tracer; until then a start or stop does nothing.
#include "app/trace_run.h"

std::atomic<platform::ThreadHandle> workerHandle{0};
std::atomic<std::uint32_t> stopRequested{0};

void startTraceRun(platform::Window, TraceRunKind) {}

void requestStop(platform::Window) {}
