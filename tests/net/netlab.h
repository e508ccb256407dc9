// The namespace test network, and running echo code inside it.
//
// buildNetwork() makes, for one run, a set of uniquely named network
// namespaces joined by veth pairs (addresses from the documentation ranges
// only):
//
//   client 192.0.2.2 -- r1 -- r2 -- r3 -+- destA 198.51.100.2
//     |       (.1)    (.6) | (.10) +- rejecting 198.51.100.6: nft answers every echo
//     |                    |       |    request with host unreachable; its further
//     |                    |       |    addresses 203.0.113.65 / .66 / .67 with port
//     |                    |       |    unreachable / protocol unreachable / net prohibited
//     |                    |       +- slow 198.51.100.10: answers late, from user space;
//     |                    |       |    refuses echo requests to 203.0.113.81 with host
//     |                    |       |    unreachable at once, from user space
//     |                    |       (r3 has no route for 198.51.100.200: net unreachable)
//     |                    +-- silent 192.0.2.14 -- destB 203.0.113.2
//     |                        (nft drops its time-exceeded messages)
//     +-- flood 192.0.2.18: sends the client unrelated ICMP on demand
//
// The r2-r3 link has an MTU of 1280. Routers and destinations have ICMP rate
// limits off; the client has reverse names in /etc/netns/CLIENT/hosts, the
// only source of names there (seen through `ip netns exec`). tearDown() removes all of it, and
// buildNetwork() first removes what dead runs left behind.
#pragma once

#include "platform/echo.h"

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace netlab {

inline constexpr const char* kClientAddress = "192.0.2.2";
inline constexpr const char* kRouter1 = "192.0.2.1";
inline constexpr const char* kRouter2 = "192.0.2.6";
inline constexpr const char* kRouter3 = "192.0.2.10";
inline constexpr const char* kSilentRouter = "192.0.2.14";
inline constexpr const char* kDestA = "198.51.100.2";
inline constexpr const char* kRejecting = "198.51.100.6";
inline constexpr const char* kSlow = "198.51.100.10";
inline constexpr const char* kUnrouted = "198.51.100.200";
inline constexpr const char* kDestB = "203.0.113.2";
// Further addresses of the rejecting destination, each refused its own way.
inline constexpr const char* kPortUnreachable = "203.0.113.65";
inline constexpr const char* kProtocolUnreachable = "203.0.113.66";
inline constexpr const char* kNetProhibited = "203.0.113.67";
inline constexpr const char* kFloodAddress = "192.0.2.18";
// A further address of the slow destination, refused from user space.
inline constexpr const char* kRefusedLate = "203.0.113.81";

// A reverse name of each address above, as the client's hosts file has it.
struct HostName {
    const char* address;
    const char* name;
};
extern const std::vector<HostName> kHostNames;

struct Network {
    std::string prefix; // unique for this run
    std::string client, router1, router2, router3, silent, destA, destB, rejecting, slow, flood;
    std::vector<std::string> longPath; // addLongPath's routers and destination
    std::vector<pid_t> daemons;        // started by us inside the namespaces
};

// Builds the network: 1, or 0 with *error saying what failed (what was made
// is removed again).
int buildNetwork(Network* net, std::string* error);
void tearDown(Network* net);

// Why the net tests cannot run here, or "" when they can (root, ip, nft).
std::string missingPrerequisite();

// Beyond r3, a chain of `routers` further routers (at most 30) to the
// destination longPathDestination(routers), 203.0.113.128/25: a path of
// routers + 4 hops from the client. 1, or 0 with *error.
int addLongPath(Network* net, int routers, std::string* error);
std::string longPathDestination(int routers);
// The address that namespace i of the long path (1 .. routers, then the
// destination) answers the client from.
std::string longPathAddress(int i);

// Moves this process into the client namespace, its hosts file and an
// nsswitch.conf that looks names up in it alone bound on /etc in a private
// mount namespace (as `ip netns exec` arranges), so
// that code run in-process, windows and all, traces from the client. Call
// it while the process has one thread: threads made later inherit the
// namespace. *home keeps the network namespace left, for leaveClient. 1, or
// 0 with *error saying what failed.
int enterClient(const Network& net, int* home, std::string* error);
// Back into the network namespace enterClient left (tearDown runs there);
// closes home.
int leaveClient(int home);

// The slow destination answers each echo request delayMs late (and refuses
// those to kRefusedLate at once).
int startSlowResponder(Network* net, unsigned delayMs);
// The flood namespace sends the client a steady stream of unrelated echo
// replies and ICMP errors (some spoofed from the routers and destinations).
pid_t startFlood(Network* net);
void stopDaemon(Network* net, pid_t pid);

// The network-order address of a dotted text.
std::uint32_t address(const char* dotted);

enum class Way { Ping, Raw, Helper, None };
const char* wayName(Way way);

// Copies icmp.so and what it needs into a fresh folder readable by everyone:
// for Helper with the helper given cap_net_raw+ep, for None with the helper
// as it is. Returns the folder, or "" when that failed.
std::string stageModule(Way way);
void removeStaged(const std::string& dir);

// The echo library's C interface, looked up in a loaded icmp.so.
struct EchoApi {
    IcmpCreateFileFn create;
    IcmpCloseHandleFn close;
    IcmpSendEchoFn send;
    std::uint32_t (*lastError)(void);
};

// Runs body in a child process inside the client namespace, made so that
// only `way` can work there: Ping opens net.ipv4.ping_group_range and runs
// as nobody; Raw closes it and keeps root; Helper and None close it and run
// as nobody without capabilities. icmp.so is loaded from moduleDir. What body
// appends to *out comes back in *results. 1 when body returned 1.
int runInClient(const Network& net, Way way, const std::string& moduleDir,
                const std::function<int(const EchoApi&, std::string* out)>& body,
                std::string* results, std::string* error);

// One probe as the tests record it.
struct ProbeResult {
    std::uint32_t count; // IcmpSendEcho's result
    std::uint32_t error; // the last error after it
    std::uint32_t address;
    std::uint32_t status;
    std::uint32_t roundTripMs;
    std::uint16_t dataSize;
    std::uint8_t ttl;
    std::uint8_t dataEchoed; // Data holds exactly the bytes sent
    std::int64_t elapsedUs;  // the call's own duration
};

// The payload byte i of a probe: 0x20 + i, restarting before 0x7E.
std::uint8_t payloadByte(std::size_t i);

// The Internet checksum of n bytes, for packets the tests build themselves.
std::uint16_t checksum(const std::uint8_t* p, std::size_t n);

// Sends one request with the payload above and records what came back.
ProbeResult probe(const EchoApi& api, IcmpHandle handle, const char* destination, std::uint8_t ttl,
                  std::uint32_t timeoutMs, std::uint16_t size = 32, std::uint8_t flags = 0,
                  std::uint32_t replySize = 0);

std::int64_t monotonicUs();

} // namespace netlab
