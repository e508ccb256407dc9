// What IcmpSendEcho adds over the bare round trip, for each way to a socket.
//
// On the namespace network (four hops to destA), the median duration of
// IcmpSendEcho over many requests is set against the median round trip of
// the same echo sent and received on a bare socket of the same kind (ping
// socket for the ping way, raw socket for the raw and helper ways), in
// alternating blocks of one run. Needs root.
// Usage: bench_echo [requests, default 2000, rounded up to whole blocks]
#include "tests/net/netlab.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace netlab;

namespace {

constexpr int kWarmUp = 200;
constexpr int kBlock = 100;

std::int64_t nowNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void appendTime(std::string* out, std::int64_t ns) {
    out->append(reinterpret_cast<const char*>(&ns), sizeof ns);
}

// One echo on a bare socket: send, then read until our reply is in.
int bareEcho(int fd, bool raw, std::uint16_t sequence) {
    std::uint8_t packet[40] = {8, 0, 0, 0, 0x12, 0x34};
    packet[6] = static_cast<std::uint8_t>(sequence >> 8);
    packet[7] = static_cast<std::uint8_t>(sequence);
    for (int i = 0; i < 32; i++)
        packet[8 + i] = payloadByte(i);
    std::uint16_t sum = checksum(packet, sizeof packet);
    packet[2] = static_cast<std::uint8_t>(sum >> 8);
    packet[3] = static_cast<std::uint8_t>(sum);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address(kDestA);
    if (sendto(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
        return 0;
    std::uint8_t in[2048];
    for (;;) {
        long n = recv(fd, in, sizeof in, 0);
        std::size_t at = raw && n > 0 ? static_cast<std::size_t>(in[0] & 0x0F) * 4 : 0;
        if (n < 0)
            return 0;
        // A ping socket's identifier is its port; a raw socket sees all replies.
        bool ours = static_cast<std::size_t>(n) >= at + 8 && in[at] == 0 &&
                    in[at + 6] == packet[6] && in[at + 7] == packet[7] &&
                    (!raw || (in[at + 4] == packet[4] && in[at + 5] == packet[5]));
        if (ours)
            return 1;
    }
}

// A bare socket of the kind the way uses, opened inside the client
// namespace by this (root) process; the measuring child inherits it.
int openBareSocket(const Network& net, bool raw) {
    int home = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    int client = open(("/run/netns/" + net.client).c_str(), O_RDONLY | O_CLOEXEC);
    int fd = -1;
    if (home >= 0 && client >= 0 && setns(client, CLONE_NEWNET) == 0) {
        int range = open("/proc/sys/net/ipv4/ping_group_range", O_WRONLY | O_CLOEXEC);
        if (range >= 0 && write(range, "0 2147483647", 12) == 12)
            fd = socket(AF_INET, raw ? SOCK_RAW : SOCK_DGRAM, IPPROTO_ICMP);
        if (range >= 0)
            close(range);
        if (setns(home, CLONE_NEWNET) != 0)
            std::abort(); // never go on in the wrong namespace
    }
    for (int f : {home, client})
        if (f >= 0)
            close(f);
    return fd;
}

// What the other socket's traffic left in the bare socket's queue.
void drain(int fd) {
    std::uint8_t in[2048];
    while (recv(fd, in, sizeof in, MSG_DONTWAIT) >= 0) {
    }
}

// Blocks of bare round trips and of IcmpSendEcho calls, in turn, so that
// both meet the same machine; a raw socket sees the other's replies too,
// which costs only the first request of a block. Times go to *bare and *calls.
int alternate(const EchoApi& api, int fd, bool raw, int count, std::string* bare,
              std::string* calls) {
    IcmpHandle h = api.create();
    if (h == ICMP_INVALID_HANDLE)
        return 0;
    std::uint8_t payload[32];
    for (int i = 0; i < 32; i++)
        payload[i] = payloadByte(i);
    std::vector<std::uint8_t> reply(sizeof(ICMP_ECHO_REPLY) + 64);
    IP_OPTION_INFORMATION options{64, 0, 0, 0, nullptr};
    std::uint32_t destination = address(kDestA);
    for (int i = 0; i < kWarmUp + count; i += kBlock) {
        drain(fd);
        for (int j = i; j < i + kBlock; j++) {
            std::int64_t start = nowNs();
            if (!bareEcho(fd, raw, static_cast<std::uint16_t>(j)))
                return api.close(h), 0;
            if (j >= kWarmUp)
                appendTime(bare, nowNs() - start);
        }
        for (int j = i; j < i + kBlock; j++) {
            std::int64_t start = nowNs();
            std::uint32_t n =
                api.send(h, destination, payload, sizeof payload, &options, reply.data(),
                         static_cast<std::uint32_t>(reply.size()), 1000);
            std::int64_t took = nowNs() - start;
            if (n != 1 || reinterpret_cast<const ICMP_ECHO_REPLY*>(reply.data())->Status != 0)
                return api.close(h), 0;
            if (j >= kWarmUp)
                appendTime(calls, took);
        }
    }
    return api.close(h);
}

double median(const std::string& bytes) {
    std::vector<std::int64_t> t(bytes.size() / sizeof(std::int64_t));
    std::memcpy(t.data(), bytes.data(), t.size() * sizeof(std::int64_t));
    if (t.empty())
        return 0;
    std::sort(t.begin(), t.end());
    return t.size() % 2 ? double(t[t.size() / 2]) : (t[t.size() / 2 - 1] + t[t.size() / 2]) / 2.0;
}

int measure(const Network& net, Way way, int count) {
    bool raw = way != Way::Ping;
    std::string dir = stageModule(way);
    int fd = openBareSocket(net, raw);
    std::string results, error, bare, calls;
    int ok = !dir.empty() && fd >= 0 &&
             runInClient(
                 net, way, dir,
                 [&](const EchoApi& api, std::string* out) {
                     int done = alternate(api, fd, raw, count, &bare, &calls);
                     *out = bare + calls;
                     return done;
                 },
                 &results, &error);
    removeStaged(dir);
    if (fd >= 0)
        close(fd);
    if (!ok) {
        std::fprintf(stderr, "%s: %s\n", wayName(way), error.c_str());
        return 0;
    }
    bare = results.substr(0, results.size() / 2);
    calls = results.substr(results.size() / 2);
    double send = median(calls) / 1000, trip = median(bare) / 1000;
    std::printf("%-7s %12.1f us %14.1f us %10.1f us %8.2f\n", wayName(way), send, trip, send - trip,
                trip > 0 ? send / trip : 0.0);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    int count = argc > 1 ? (std::atoi(argv[1]) + kBlock - 1) / kBlock * kBlock : 2000;
    std::string missing = missingPrerequisite(), error;
    if (!missing.empty() || count < 1) {
        std::fprintf(stderr, "bench_echo: %s\n", missing.empty() ? "bad count" : missing.c_str());
        return 1;
    }
    Network net;
    if (!buildNetwork(&net, &error)) {
        std::fprintf(stderr, "bench_echo: %s\n", error.c_str());
        return 1;
    }
    std::printf("IcmpSendEcho against the bare round trip, 4 hops to %s, median of %d\n", kDestA,
                count);
    std::printf("%-7s %15s %17s %13s %8s\n", "way", "IcmpSendEcho", "bare round trip", "added",
                "ratio");
    int ok = 1;
    for (Way way : {Way::Ping, Way::Raw, Way::Helper})
        ok &= measure(net, way, count);
    tearDown(&net);
    return ok ? 0 : 1;
}
