// Processes inside the test network: the slow responder, the flood, and the
// child that drives icmp.so through its C interface with one way allowed.
#include "tests/net/netlab.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace netlab {

namespace {

// Serves allowOnly as both user id and group id.
constexpr uid_t kNobody = 65534;
// The alarm set in runInClient's child: a body that hangs is ended by SIGALRM, which the parent
// then reports as a killing signal.
constexpr unsigned kChildLimitSeconds = 240;

// Writes network byte order whatever the host's own: 0x1234 becomes the bytes 12 34.
void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

// The checksum covers its own field, which must therefore be zero while summing. Call this after
// the last change to the message.
void sealIcmp(std::uint8_t* icmp, std::size_t n) {
    put16(icmp + 2, 0);
    put16(icmp + 2, checksum(icmp, n));
}

// CLONE_NEWNET makes setns refuse a descriptor of another kind of namespace. Only the calling
// thread moves.
int enterNamespaceFd(int fd) {
    return setns(fd, CLONE_NEWNET) == 0;
}

// The descriptor is needed just for the switch; the process stays in the namespace after it is
// closed.
int enterNamespace(const std::string& name) {
    int fd = open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int entered = enterNamespaceFd(fd);
    close(fd);
    return entered;
}

// Starts loop(arg, readyFd) in a child inside namespace ns and waits until
// the loop has written its ready byte. The child dies with us.
pid_t startDaemon(Network* net, const std::string& ns, void (*loop)(unsigned, int), unsigned arg) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(ready[0]);
        // The loops return only when their setup fails. The child then leaves through _exit, so it
        // neither runs the parent's exit handlers nor flushes copied stdio buffers.
        if (enterNamespace(ns))
            loop(arg, ready[1]);
        _exit(1);
    }
    // The parent must give up its own write end first: then a child that dies before it is ready
    // makes the read below return 0 instead of blocking forever.
    close(ready[1]);
    char byte = 0;
    long n = pid > 0 ? read(ready[0], &byte, 1) : -1;
    close(ready[0]);
    // Recorded before the ready byte is judged, so that the failure path can hand the child to
    // stopDaemon, which kills, reaps and unlists it.
    if (pid > 0)
        net->daemons.push_back(pid);
    if (n != 1) {
        if (pid > 0)
            stopDaemon(net, pid);
        return -1;
    }
    return pid;
}

// Answers the echo request (n bytes with its IP header) with host
// unreachable, at once, from user space: unlike the kernel's own answers,
// it reaches the client while the client's thread is busy elsewhere.
void refuse(int fd, const std::uint8_t* request, std::size_t n, const sockaddr_in& to) {
    // Eight bytes of ICMP header, then room for 84 bytes of the request. A 60-byte request is
    // quoted whole, a 1028-byte one is cut to 84. The bytes not named in the initializer are zero.
    std::uint8_t error[8 + 20 + 64] = {ICMP_DEST_UNREACH, ICMP_HOST_UNREACH};
    std::size_t quoted = n < sizeof error - 8 ? n : sizeof error - 8;
    std::memcpy(error + 8, request, quoted);
    sealIcmp(error, 8 + quoted);
    sendto(fd, error, 8 + quoted, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// Answers every echo request exactly delayMs after it arrived, except those
// to kRefusedLate, which are refused at once.
void slowResponder(unsigned delayMs, int readyFd) {
    const std::uint32_t refused = address(kRefusedLate);
    int fd = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    // A set bit blocks its type, so the complement of the echo request's bit lets that type alone
    // through.
    icmp_filter filter{~(1u << ICMP_ECHO)};
    if (fd < 0 || setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter) != 0)
        return;
    (void)!write(readyFd, "r", 1);
    // A finished reply waiting for its time, `at`, in monotonicUs() microseconds.
    struct Due {
        std::int64_t at;
        sockaddr_in to;
        std::vector<std::uint8_t> reply;
    };
    // Every reply waits equally long, so the order of arrival is also the order of due times and
    // the front is the next to go. Delays that differ per request would need a sorted queue.
    std::vector<Due> due;
    std::uint8_t packet[65536];
    for (;;) {
        std::int64_t now = monotonicUs();
        while (!due.empty() && due.front().at <= now) {
            const Due& d = due.front();
            sendto(fd, d.reply.data(), d.reply.size(), 0, reinterpret_cast<const sockaddr*>(&d.to),
                   sizeof d.to);
            due.erase(due.begin());
        }
        pollfd p{fd, POLLIN, 0};
        // Rounded up to whole milliseconds: 1500 us left gives a wait of 2 ms. Rounding down would
        // make poll return at once and spin during the last fraction. With nothing queued, -1
        // waits until a packet comes.
        int wait = due.empty() ? -1 : static_cast<int>((due.front().at - now + 999) / 1000);
        if (poll(&p, 1, wait) <= 0)
            continue;
        sockaddr_in from{};
        socklen_t length = sizeof from;
        long n =
            recvfrom(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &length);
        // A raw IPv4 socket delivers the IP header too. Its low four bits count 32-bit words, so
        // 0x45 means 5 * 4 = 20 bytes.
        std::size_t header = static_cast<std::size_t>(packet[0] & 0x0F) * 4;
        // 28 is the smallest IP header plus the ICMP header. Testing n first also catches a failed
        // receive, before n is cast to an unsigned type.
        if (n < 28 || header + 8 > static_cast<std::size_t>(n) || packet[header] != ICMP_ECHO)
            continue;
        // Bytes 16 to 19 of the IP header hold the destination in network order, the form
        // address() returns, so they compare directly.
        if (std::memcmp(packet + 16, &refused, 4) == 0) {
            refuse(fd, packet, static_cast<std::size_t>(n), from);
            continue;
        }
        // The request becomes its own reply in place: identifier, sequence and payload stay as
        // sent, and only the type and so the checksum change.
        std::uint8_t* icmp = packet + header;
        icmp[0] = ICMP_ECHOREPLY;
        sealIcmp(icmp, n - header);
        due.push_back({monotonicUs() + std::int64_t{delayMs} * 1000, from,
                       std::vector<std::uint8_t>(icmp, packet + n)});
    }
}

// An IPv4 header; the kernel completes the outer one (checksum, length).
void ipHeader(std::uint8_t* p, const char* source, const char* destination, std::uint8_t protocol,
              std::uint16_t totalLength, std::uint8_t ttl) {
    // The zeroed header leaves type of service, identification, fragment fields and checksum at 0.
    // 0x45 stands for version 4 and a header of five 32-bit words.
    std::memset(p, 0, 20);
    p[0] = 0x45;
    put16(p + 2, totalLength);
    p[8] = ttl;
    p[9] = protocol;
    std::uint32_t s = address(source), d = address(destination);
    std::memcpy(p + 12, &s, 4);
    std::memcpy(p + 16, &d, 4);
}

// An echo request or reply with our payload, random identifier and sequence.
std::size_t echoMessage(std::uint8_t* p, std::uint8_t type, std::uint32_t random) {
    // The low half of random becomes the identifier and the high half the sequence: 0xAAAABBBB
    // gives 0xBBBB and 0xAAAA. The result is 40 bytes, 8 of header and 32 of payload.
    std::memset(p, 0, 8);
    p[0] = type;
    put16(p + 4, static_cast<std::uint16_t>(random));
    put16(p + 6, static_cast<std::uint16_t>(random >> 16));
    for (std::size_t i = 0; i < 32; i++)
        p[8 + i] = payloadByte(i);
    sealIcmp(p, 40);
    return 40;
}

// One unrelated packet for the client, of kind k: 0 an echo reply from
// destA, 1 and 2 errors quoting echo requests of others, 3 an error quoting
// a UDP packet, 4 an echo reply with a broken checksum.
std::size_t floodPacket(std::uint8_t* p, unsigned k, std::uint32_t random) {
    // Indexed by k, so it needs one entry for every kind that flood can ask for, 0 to 4.
    static const char* sources[] = {kDestA, kRouter1, kRejecting, kRouter2, kDestB};
    std::uint8_t* icmp = p + 20;
    std::size_t size;
    if (k == 0 || k == 4) {
        size = echoMessage(icmp, ICMP_ECHOREPLY, random);
        // The checksum is damaged after echoMessage has sealed the message; sealing again would
        // repair it.
        if (k == 4)
            icmp[2] ^= 0x5A;
    } else {
        std::memset(icmp, 0, 8);
        icmp[0] = k == 2 ? ICMP_DEST_UNREACH : ICMP_TIME_EXCEEDED;
        icmp[1] = k == 2 ? ICMP_HOST_UNREACH : 0;
        std::uint8_t protocol = k == 3 ? IPPROTO_UDP : IPPROTO_ICMP;
        // The quoted packet claims to come from the client, as a real error about its traffic
        // would. Its length of 60 is 20 bytes of header plus the 40 of echoMessage. For kind 3
        // only the protocol field says UDP; the bytes behind it are the same echo message.
        ipHeader(icmp + 8, kClientAddress, k == 2 ? kRejecting : kDestA, protocol, 60, 1);
        echoMessage(icmp + 28, ICMP_ECHO, random);
        // 68 bytes here and 88 with the outer header, which fits flood's 128-byte buffer. The
        // outer checksum is sealed last, because it covers the quoted packet.
        size = 8 + 20 + 40;
        sealIcmp(icmp, size);
    }
    ipHeader(p, sources[k], kClientAddress, IPPROTO_ICMP, static_cast<std::uint16_t>(20 + size),
             64);
    return 20 + size;
}

// Bursts of eight unrelated packets about every millisecond, until killed.
void flood(unsigned, int readyFd) {
    // With IPPROTO_RAW the sender supplies the IP header itself, which is what lets floodPacket
    // choose the source address.
    int fd = socket(AF_INET, SOCK_RAW, IPPROTO_RAW);
    if (fd < 0)
        return;
    (void)!write(readyFd, "f", 1);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address(kClientAddress);
    // The shifts below would keep a zero at zero forever. A nonzero process id times an odd number
    // is never zero modulo 2^32, so the seed is usable, and it differs between processes.
    std::uint32_t random = static_cast<std::uint32_t>(getpid()) * 2654435761u;
    std::uint8_t packet[128];
    for (unsigned n = 0;; n++) {
        random ^= random << 13;
        random ^= random >> 17;
        random ^= random << 5;
        std::size_t size = floodPacket(packet, n % 5, random);
        sendto(fd, packet, size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        // The pause follows packets 7, 15, 23 and so on. As kinds repeat every five packets and
        // bursts every eight, successive bursts start with different kinds.
        if (n % 8 == 7) {
            timespec pause{0, 1000000};
            nanosleep(&pause, nullptr);
        }
    }
}

// Loads the staged icmp.so and finds its entry points and GetLastError.
int loadApi(const std::string& dir, EchoApi* api) {
    // RTLD_NOW resolves all functions at load time, so a missing one fails here and not in the
    // middle of a probe. The module is never unloaded; it goes with the child process.
    void* module = dlopen((dir + "/icmp.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return 0;
    api->create = reinterpret_cast<IcmpCreateFileFn>(dlsym(module, "IcmpCreateFile"));
    api->close = reinterpret_cast<IcmpCloseHandleFn>(dlsym(module, "IcmpCloseHandle"));
    api->send = reinterpret_cast<IcmpSendEchoFn>(dlsym(module, "IcmpSendEcho"));
    api->lastError = reinterpret_cast<std::uint32_t (*)(void)>(dlsym(module, "GetLastError"));
    return api->create && api->close && api->send && api->lastError;
}

// In the child: the client namespace, the ping group range and the user
// that leave only `way` open. 0 with the step that failed in *failed.
int allowOnly(const Network& net, Way way, const char** failed) {
    *failed = "entering the client namespace";
    // This comes first because /proc/sys/net shows the network namespace of the process that opens
    // it: the range written below must be the client's.
    if (!enterNamespace(net.client))
        return 0;
    *failed = "setting net.ipv4.ping_group_range";
    int fd = open("/proc/sys/net/ipv4/ping_group_range", O_WRONLY | O_CLOEXEC);
    // "1 0" has its lower bound above the upper, an empty range, so no group may open a ping
    // socket.
    const char* range = way == Way::Ping ? "0 2147483647" : "1 0";
    if (fd < 0 || write(fd, range, std::strlen(range)) < 0)
        return 0;
    close(fd);
    if (way == Way::Raw)
        return 1;
    // From root to nobody: the permitted and effective capabilities go, the
    // bounding set stays, so a helper with cap_net_raw+ep still gets it.
    *failed = "becoming nobody";
    // Groups go before the user, since after setresuid the process may no longer change them.
    // Setting the real, effective and saved ids together leaves no id to switch back to.
    return setgroups(0, nullptr) == 0 && setresgid(kNobody, kNobody, kNobody) == 0 &&
           setresuid(kNobody, kNobody, kNobody) == 0;
}

} // namespace

// The steps depend on their order: home is opened while still in the old network namespace, and
// the mount namespace is split off and made private before the binds, so they do not spread to the
// rest of the system. The binds remain if the last step fails.
int enterClient(const Network& net, int* home, std::string* error) {
    *home = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    const std::string folder = "/etc/netns/" + net.client;
    const char* failed = nullptr;
    if (*home < 0)
        failed = "open /proc/self/ns/net";
    else if (unshare(CLONE_NEWNS) != 0)
        failed = "unshare(CLONE_NEWNS)";
    else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        failed = "make / private";
    else if (mount((folder + "/hosts").c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0)
        failed = "bind the client's hosts file";
    else if (mount((folder + "/nsswitch.conf").c_str(), "/etc/nsswitch.conf", nullptr, MS_BIND,
                   nullptr) != 0)
        failed = "bind the client's nsswitch.conf";
    else if (!enterNamespace(net.client))
        failed = "setns into the client namespace";
    if (!failed)
        return 1;
    *error = std::string(failed) + ": " + std::strerror(errno);
    if (*home >= 0)
        close(*home);
    return 0;
}

// Only the network namespace is restored. The private mount namespace stays, with the client's
// hosts and nsswitch.conf still bound in it.
int leaveClient(int home) {
    int left = enterNamespaceFd(home);
    close(home);
    return left;
}

int startSlowResponder(Network* net, unsigned delayMs) {
    return startDaemon(net, net->slow, slowResponder, delayMs) > 0;
}

pid_t startFlood(Network* net) {
    return startDaemon(net, net->flood, flood, 0);
}

// SIGKILL because the loops run without end. Waiting also reaps the child, so pid must be a child
// of this process.
void stopDaemon(Network* net, pid_t pid) {
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    std::erase(net->daemons, pid);
}

const char* wayName(Way way) {
    switch (way) {
    case Way::Ping:
        return "Ping";
    case Way::Raw:
        return "Raw";
    case Way::Helper:
        return "Helper";
    default:
        return "None";
    }
}

// A folder for the staged copies where file capabilities count (not on a
// nosuid mount) and that nobody can reach.
static std::string stagingRoot() {
    for (std::string root : {std::string("/tmp"), std::string("/var/tmp"),
                             std::filesystem::path(ECHO_MODULE_PATH).parent_path().string()}) {
        // Folders are tried in turn, the built module's own last, and the first whose file system
        // honours set-id bits and file capabilities wins. If none does, /tmp is used all the same.
        struct statvfs fs;
        if (statvfs(root.c_str(), &fs) == 0 && !(fs.f_flag & ST_NOSUID))
            return root;
    }
    return "/tmp";
}

std::string stageModule(Way way) {
    // Gives for example "/tmp/hsk4321-Helper-XXXXXX", where sweepStale can read the process id if
    // this run dies. mkdtemp replaces the X's in the string itself.
    std::string pattern =
        stagingRoot() + "/hsk" + std::to_string(getpid()) + "-" + wayName(way) + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return "";
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path dir = pattern;
    // mkdtemp makes the folder for its owner alone; as nobody, the child could not load the module
    // from it.
    fs::permissions(dir, fs::perms(0755), ec);
    fs::copy_file(ECHO_MODULE_PATH, dir / "icmp.so", ec);
    if (!ec)
        fs::copy_file(PLATFORM_LIBRARY_PATH, dir / fs::path(PLATFORM_LIBRARY_PATH).filename(), ec);
    // Ping and Raw get no helper, so a probe there cannot succeed through a staged one.
    if (!ec && (way == Way::Helper || way == Way::None))
        fs::copy_file(ECHO_HELPER_PATH, dir / "hopskein-echo", ec);
    std::string helper = (dir / "hopskein-echo").string();
    // The capability is put on the finished copy. If a copy or setcap failed, the half-filled
    // folder is removed, so callers get a complete folder or none.
    if (ec ||
        (way == Way::Helper &&
         std::system(("setcap cap_net_raw+ep " + helper + " >/dev/null 2>&1").c_str()) != 0)) {
        removeStaged(dir);
        return "";
    }
    return dir;
}

void removeStaged(const std::string& dir) {
    std::error_code ec;
    if (!dir.empty())
        std::filesystem::remove_all(dir, ec);
}

// Everything happens in a fork, since the changes of namespace and user could not be undone here.
// What body alters in captured variables is therefore lost; only its text and its success come
// back.
int runInClient(const Network& net, Way way, const std::string& moduleDir,
                const std::function<int(const EchoApi&, std::string* out)>& body,
                std::string* results, std::string* error) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return 0;
    pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        alarm(kChildLimitSeconds);
        const char* failed = "loading icmp.so";
        EchoApi api{};
        std::string out;
        int ok = allowOnly(net, way, &failed) && loadApi(moduleDir, &api) && body(api, &out);
        if (!ok && out.empty())
            out = std::string("child failed: ") + failed;
        // A pipe may take less than offered, so the rest is sent in further rounds.
        for (std::size_t at = 0; at < out.size();) {
            long n = write(pipeFds[1], out.data() + at, out.size() - at);
            if (n <= 0)
                break;
            at += static_cast<std::size_t>(n);
        }
        _exit(ok ? 0 : 1);
    }
    // While the parent holds a write end, the read loop would never see the end of the output.
    close(pipeFds[1]);
    results->clear();
    char chunk[4096];
    long n;
    // The pipe is drained before waiting: a child with more output than the pipe holds would block
    // in write while the parent waited for its exit. If fork failed, no writer is left and the
    // first read returns 0.
    while ((n = read(pipeFds[0], chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            results->append(chunk, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return 1;
    *error = pid < 0 ? "fork failed" : *results;
    if (pid > 0 && WIFSIGNALED(status))
        *error += " (child killed by signal " + std::to_string(WTERMSIG(status)) + ")";
    return 0;
}

std::uint8_t payloadByte(std::size_t i) {
    // The cycle is 94 long: byte 93 is 0x7D and byte 94 is 0x20 again.
    return static_cast<std::uint8_t>(0x20 + i % (0x7E - 0x20));
}

ProbeResult probe(const EchoApi& api, IcmpHandle handle, const char* destination, std::uint8_t ttl,
                  std::uint32_t timeoutMs, std::uint16_t size, std::uint8_t flags,
                  std::uint32_t replySize) {
    std::vector<std::uint8_t> payload(size);
    for (std::size_t i = 0; i < size; i++)
        payload[i] = payloadByte(i);
    // Zero asks for the usual size: one reply structure, the echoed payload and 8 bytes more.
    if (replySize == 0)
        replySize = static_cast<std::uint32_t>(sizeof(ICMP_ECHO_REPLY) + size + 8);
    // Elements of 64 bits give the reply structure its alignment. The count rounds up and adds
    // one: 100 bytes need 13 words and get 14.
    std::vector<std::uint64_t> buffer((replySize + 7) / 8 + 1);
    IP_OPTION_INFORMATION options{ttl, 0, flags, 0, nullptr};
    std::int64_t start = monotonicUs();
    std::uint32_t count = api.send(handle, address(destination), payload.data(), size, &options,
                                   buffer.data(), replySize, timeoutMs);
    ProbeResult r{};
    r.elapsedUs = monotonicUs() - start;
    r.count = count;
    // Without a reply all fields but error, count and elapsedUs stay 0. A status of 0 thus means
    // success only together with a nonzero count.
    if (count == 0) {
        r.error = api.lastError();
        return r;
    }
    const ICMP_ECHO_REPLY* reply = reinterpret_cast<const ICMP_ECHO_REPLY*>(buffer.data());
    r.address = reply->Address;
    r.status = reply->Status;
    r.roundTripMs = reply->RoundTripTime;
    r.dataSize = reply->DataSize;
    r.ttl = reply->Options.Ttl;
    // The sizes are compared first, so that memcmp stays within both payloads; an empty payload
    // counts as echoed without touching Data.
    r.dataEchoed = reply->DataSize == size &&
                   (size == 0 || std::memcmp(reply->Data, payload.data(), size) == 0);
    return r;
}

std::uint16_t checksum(const std::uint8_t* p, std::size_t n) {
    // Bytes are summed as big-endian pairs, matching put16. FF FF 00 02 gives 0x10001, folds to
    // 0x0002 and returns 0xFFFD.
    std::uint32_t sum = 0;
    for (; n > 1; p += 2, n -= 2)
        sum += static_cast<std::uint32_t>(p[0] << 8 | p[1]);
    // An odd last byte counts as the high half of a pair whose low half is zero.
    if (n)
        sum += static_cast<std::uint32_t>(p[0] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

} // namespace netlab
