/* The echo library's C interface: icmp.so and its helper hopskein-echo.
 *
 * icmp.so is loaded at run time (modules.h, "ICMP.DLL") and exports the three
 * functions below with C linkage. Failures set the thread's last error
 * (errors.h): an IP status code below, or a Linux errno value passed through.
 *
 * A handle owns one way to send ICMP echo requests, chosen when it is made:
 *   1. an unprivileged ICMP datagram socket, where net.ipv4.ping_group_range
 *      admits one of the caller's groups;
 *   2. a raw ICMP socket, where the caller has CAP_NET_RAW;
 *   3. the helper hopskein-echo beside icmp.so, which has the file capability
 *      cap_net_raw, opens a raw socket, drops every capability and serves
 *      requests over a socketpair. A helper that stops answering or dies
 *      costs the request it was serving (IP_REQ_TIMED_OUT, at most 100 ms
 *      past its time-out) and is killed; the next request starts a new one.
 * A handle is used by one thread at a time; handles are independent.
 *
 * The reply buffer receives one ICMP_ECHO_REPLY followed by the echoed data;
 * reply->Data points into the buffer. It belongs to the caller.
 */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct IP_OPTION_INFORMATION {
    uint8_t Ttl;         /* time to live; on a reply, the TTL it arrived with */
    uint8_t Tos;         /* type of service */
    uint8_t Flags;       /* IP_FLAG_DF: do not fragment */
    uint8_t OptionsSize; /* IP options are not supported: 0 */
    uint8_t* OptionsData;
} IP_OPTION_INFORMATION;

typedef struct ICMP_ECHO_REPLY {
    uint32_t Address;       /* who answered, network order */
    uint32_t Status;        /* IP_SUCCESS or an IP status code */
    uint32_t RoundTripTime; /* whole milliseconds from send to arrival */
    uint16_t DataSize;      /* echoed bytes at Data; 0 for an error report */
    uint16_t Reserved;      /* number of records in the buffer: 1 */
    void* Data;
    IP_OPTION_INFORMATION Options;
} ICMP_ECHO_REPLY;

typedef void* IcmpHandle;

#define ICMP_INVALID_HANDLE ((IcmpHandle) ~(uintptr_t)0)
#define IP_FLAG_DF 0x02

/* IP status codes. */
enum {
    IP_SUCCESS = 0,
    IP_BUF_TOO_SMALL = 11001,
    IP_DEST_NET_UNREACHABLE = 11002,
    IP_DEST_HOST_UNREACHABLE = 11003,
    IP_DEST_PROT_UNREACHABLE = 11004,
    IP_DEST_PORT_UNREACHABLE = 11005,
    IP_NO_RESOURCES = 11006,
    IP_BAD_OPTION = 11007,
    IP_HW_ERROR = 11008,
    IP_PACKET_TOO_BIG = 11009,
    IP_REQ_TIMED_OUT = 11010,
    IP_BAD_REQ = 11011,
    IP_BAD_ROUTE = 11012,
    IP_TTL_EXPIRED_TRANSIT = 11013,
    IP_TTL_EXPIRED_REASSEM = 11014,
    IP_PARAM_PROBLEM = 11015,
    IP_SOURCE_QUENCH = 11016
};

/* IcmpCreateFile: a new handle, or ICMP_INVALID_HANDLE with the last error
 * set to the errno of the last way tried (EPERM or EACCES when the system
 * allows none of them). */
IcmpHandle IcmpCreateFile(void);

/* IcmpCloseHandle: closes the handle (and ends its helper); nonzero on
 * success, 0 with the last error EBADF for a handle that is not one. */
int IcmpCloseHandle(IcmpHandle handle);

/* IcmpSendEcho: sends one echo request of size bytes to destination (network
 * order) with the TTL, TOS and DF flag of options (TTL 64 when options is
 * null) and waits up to timeoutMs for the answer: an echo reply from the
 * destination, or an ICMP error that quotes this very request. Returns 1 with
 * the record in replyBuffer, or 0 with the last error set: IP_REQ_TIMED_OUT
 * after the time-out, IP_BUF_TOO_SMALL when replySize cannot hold a record
 * plus size bytes, IP_BAD_OPTION for TTL 0, the IP status of a failed send,
 * or an errno. */
uint32_t IcmpSendEcho(IcmpHandle handle, uint32_t destination, const void* data, uint16_t size,
                      const IP_OPTION_INFORMATION* options, void* replyBuffer, uint32_t replySize,
                      uint32_t timeoutMs);

typedef IcmpHandle (*IcmpCreateFileFn)(void);
typedef int (*IcmpCloseHandleFn)(IcmpHandle);
typedef uint32_t (*IcmpSendEchoFn)(IcmpHandle, uint32_t, const void*, uint16_t,
                                   const IP_OPTION_INFORMATION*, void*, uint32_t, uint32_t);

#ifdef __cplusplus
}
#endif
