// One place where system calls cut short by a signal are tried again.
//
// A signal that arrives while a call blocks makes it fail with EINTR unless
// the handler was installed with SA_RESTART, which nothing here can promise:
// handlers belong to whoever loads us (the program, a test, a library), and
// some calls (poll, nanosleep, calls with a socket time-out) are never
// restarted by the kernel. The Windows calls these layers stand in for are
// not interrupted that way, so every blocking call goes through here and its
// caller sees it finish or fail for a reason of its own.
//
// Header only and free of the platform library, so that the echo helper,
// which links nothing of ours, uses the same function.
#pragma once

#include <cerrno>

namespace platform {

// No Windows counterpart: calls call() until it returns anything but -1
// with errno EINTR, and returns that. A call that waits for a time given
// with it must work out the time left inside call(), or every signal would
// start its wait afresh.
template <typename Call> auto retryOnInterrupt(Call call) -> decltype(call()) {
    decltype(call()) result;
    do
        result = call();
    while (result == -1 && errno == EINTR);
    return result;
}

} // namespace platform
