// Threads and the alertable sleep.
#pragma once

#include <cstdint>

namespace platform {

// A running thread; 0 is no thread.
using ThreadHandle = std::uintptr_t;

// CreateThread: starts body(arg) on a new, detached thread. Returns its
// handle, or 0 when no thread could be made (last error set). Never throws.
ThreadHandle createThread(void (*body)(void*), void* arg);

// SleepEx(ms, TRUE): sleeps ms milliseconds (restarted after signals).
void alertableSleep(std::uint32_t ms);

} // namespace platform
