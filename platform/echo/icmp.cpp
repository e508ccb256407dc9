// icmp.so: the echo library's three entry points over the three ways to an
// ICMP socket (see platform/echo.h). Errors are set once, here, at the
// boundary; the layers below return codes.
#include "platform/echo.h"

#include "platform/echo/helper_link.h"
#include "platform/echo/probe.h"
#include "platform/echo/wire.h"
#include "platform/errors.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <sys/random.h>
#include <unistd.h>

namespace {

using namespace platform::echo;

constexpr std::uint8_t kDefaultTtl = 64;

// One handle uses either socket or helper, and viaHelper says which. Calls on a handle share its
// sequence and buffers without a lock, so they must not overlap.
struct EchoHandle {
    EchoSocket socket; // the first two ways
    HelperLink helper; // the third
    int viaHelper = 0;
    std::uint16_t identifier = 0;
    std::uint16_t sequence = 0;
};

std::uint16_t randomWord() {
    std::uint16_t word = 0;
    // GRND_NONBLOCK makes the call fail rather than wait for the entropy pool; process id and
    // stack address then stand in.
    if (getrandom(&word, sizeof word, GRND_NONBLOCK) != sizeof word)
        word = static_cast<std::uint16_t>(getpid() ^ reinterpret_cast<std::uintptr_t>(&word));
    return word;
}

// Identifiers for the raw socket and the helper: random per process, then
// counted, so that two handles of one process never share one.
std::uint16_t nextIdentifier() {
    // Seeded once, on the first call; fetch_add returns the old value, so the first handle gets
    // the random word itself.
    static std::atomic<std::uint16_t> next{randomWord()};
    return next.fetch_add(1);
}

int validHandle(IcmpHandle handle) {
    return handle != nullptr && handle != ICMP_INVALID_HANDLE;
}

} // namespace

extern "C" __attribute__((visibility("default"))) IcmpHandle IcmpCreateFile(void) {
    // With nothrow, running out of memory becomes ENOMEM instead of an exception leaving a C
    // function.
    EchoHandle* h = new (std::nothrow) EchoHandle;
    if (!h) {
        SetLastError(ENOMEM);
        return ICMP_INVALID_HANDLE;
    }
    h->identifier = nextIdentifier();
    h->sequence = randomWord();
    int err = 0;
    // Each open resets the socket and overwrites err when it fails, so after both fail err holds
    // the raw socket's errno.
    if (openDatagramSocket(&h->socket, &err) || openRawSocket(&h->socket, &err))
        return h;
    // Without a helper that could say why, the reason is the raw socket's.
    h->helper.message = new (std::nothrow) std::uint8_t[kResponseHeader + kMaxData];
    int helperErr = 0;
    HelperStart started =
        h->helper.message ? startHelper(&h->helper, kHelloWaitMs, &helperErr) : HelperStart::Failed;
    if (started == HelperStart::Serving) {
        h->viaHelper = 1;
        return h;
    }
    // A refusal carries the errno of the helper's own attempt. Other failures stay in helperErr:
    // with no helper installed, the caller sees the raw socket's EPERM, say, not ENOENT.
    if (started == HelperStart::Refused)
        err = helperErr;
    delete[] h->helper.message;
    delete h;
    SetLastError(static_cast<std::uint32_t>(err));
    return ICMP_INVALID_HANDLE;
}

extern "C" __attribute__((visibility("default"))) int IcmpCloseHandle(IcmpHandle handle) {
    if (!validHandle(handle)) {
        SetLastError(EBADF);
        return 0;
    }
    EchoHandle* h = static_cast<EchoHandle*>(handle);
    closeEchoSocket(&h->socket);
    endHelper(&h->helper);
    // The link only borrows this buffer, so it goes after the helper has ended.
    delete[] h->helper.message;
    delete h;
    return 1;
}

extern "C" __attribute__((visibility("default"))) std::uint32_t
IcmpSendEcho(IcmpHandle handle, std::uint32_t destination, const void* data, std::uint16_t size,
             const IP_OPTION_INFORMATION* options, void* replyBuffer, std::uint32_t replySize,
             std::uint32_t timeoutMs) {
    if (!validHandle(handle)) {
        SetLastError(EBADF);
        return 0;
    }
    if (size && !data) {
        SetLastError(EINVAL);
        return 0;
    }
    // The echoed bytes follow the record in the same buffer: 32 bytes of data need
    // sizeof(ICMP_ECHO_REPLY) + 32.
    if (!replyBuffer || replySize < sizeof(ICMP_ECHO_REPLY) + size) {
        SetLastError(IP_BUF_TOO_SMALL);
        return 0;
    }
    EchoHandle* h = static_cast<EchoHandle*>(handle);
    // The new sequence number keeps a late reply to the previous request from matching this one. A
    // ping socket ignores the identifier here and uses its own.
    Request r{destination,
              timeoutMs,
              h->identifier,
              ++h->sequence,
              options ? options->Ttl : kDefaultTtl,
              options ? options->Tos : std::uint8_t{0},
              options ? options->Flags : std::uint8_t{0},
              size,
              static_cast<const std::uint8_t*>(data)};
    std::uint8_t* dataOut = static_cast<std::uint8_t*>(replyBuffer) + sizeof(ICMP_ECHO_REPLY);
    Response answer;
    if (h->viaHelper)
        helperEcho(&h->helper, r, &answer, dataOut);
    else
        sendEcho(&h->socket, r, -1, &answer, dataOut);
    // Code is nonzero only when no answer came. A router's ICMP error is an answer: an expired TTL
    // gives code 0, returns 1 and shows in Status.
    if (answer.code != 0) {
        SetLastError(answer.code);
        return 0;
    }
    ICMP_ECHO_REPLY reply{};
    reply.Address = answer.address;
    reply.Status = answer.status;
    reply.RoundTripTime = answer.roundTripMs;
    reply.DataSize = answer.dataSize;
    reply.Reserved = 1;
    reply.Data = dataOut;
    reply.Options.Ttl = answer.ttl;
    reply.Options.Tos = answer.tos;
    reply.Options.Flags = answer.flags;
    // Copied bytewise, since the caller's buffer need not be aligned for the record.
    std::memcpy(replyBuffer, &reply, sizeof reply);
    return 1;
}
