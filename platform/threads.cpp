// Threads and the alertable sleep over pthreads and nanosleep.
#include "platform/threads.h"

#include "platform/eintr.h"
#include "platform/errors.h"

#include <cerrno>
#include <ctime>
#include <new>
#include <pthread.h>
#include <sys/prctl.h>

namespace platform {

namespace {
struct Start {
    void (*body)(void*);
    void* arg;
};

void* runThread(void* raw) {
    Start start = *static_cast<Start*>(raw);
    delete static_cast<Start*>(raw);
    start.body(start.arg);
    return nullptr;
}
} // namespace

ThreadHandle createThread(void (*body)(void*), void* arg) {
    Start* start = new (std::nothrow) Start{body, arg};
    if (!start) {
        SetLastError(ENOMEM);
        return 0;
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    int err = pthread_create(&thread, &attr, runThread, start);
    pthread_attr_destroy(&attr);
    if (err != 0) {
        delete start;
        SetLastError(static_cast<std::uint32_t>(err));
        return 0;
    }
    return static_cast<ThreadHandle>(thread);
}

void alertableSleep(std::uint32_t ms) {
    // A pause paces probes: wake on time, not up to the 50 us late that a
    // thread's default timer slack allows (set once per sleeping thread).
    thread_local const int onTime = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    static_cast<void>(onTime);
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // A signal cuts nanosleep short; it reports the rest, which we sleep on.
    retryOnInterrupt([&] { return nanosleep(&left, &left); });
}

} // namespace platform
