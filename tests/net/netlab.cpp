// The namespace test network: building it, tearing it down, and running
// echo code and small daemons inside its namespaces.
#include "tests/net/netlab.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <unistd.h>

namespace netlab {

// writeHosts turns each pair into one line of the client's hosts file. An address left out here,
// such as kPortUnreachable, has no reverse name there, and its lookup fails at once because
// nsswitch.conf names no other source.
const std::vector<HostName> kHostNames = {
    {kClientAddress, "client.hops.test"}, {kRouter1, "r1.hops.test"},
    {kRouter2, "r2.hops.test"},           {kRouter3, "r3.hops.test"},
    {kSilentRouter, "silent.hops.test"},  {kDestA, "desta.hops.test"},
    {kRejecting, "rejecting.hops.test"},  {kSlow, "slow.hops.test"},
    {kDestB, "destb.hops.test"},          {kFloodAddress, "flood.hops.test"},
};

namespace {

// An empty rate mask lifts both ICMP limits in every kernel; the global
// limit is a namespace's own only in newer ones, and IPv6 may be absent, so
// the optional settings may fail.
constexpr const char* kLimitsOff = "net.ipv4.icmp_ratelimit=0 net.ipv4.icmp_ratemask=0";
constexpr const char* kOptional = "net.ipv4.icmp_msgs_per_sec=1000000 "
                                  "net.ipv4.icmp_msgs_burst=1000000 "
                                  "net.ipv6.conf.all.disable_ipv6=1 "
                                  "net.ipv6.conf.default.disable_ipv6=1";

// Runs a shell command; on failure appends it and its output to *error.
int sh(const std::string& command, std::string* error) {
    // The redirection stands in front, as an exec of the shell itself, so it also covers commands
    // that end in a here-document, as addRules builds them; text appended after the closing EOF
    // would break that document.
    std::FILE* p = popen(("exec 2>&1; " + command).c_str(), "r");
    if (!p) {
        *error += "cannot run: " + command + "\n";
        return 0;
    }
    std::string output;
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, p))
        output += chunk;
    // pclose gives the shell's wait status, so only a zero exit counts as success. The result is 1
    // or 0, not an exit code, which lets callers chain steps with && and stop at the first
    // failure.
    if (pclose(p) == 0)
        return 1;
    *error += "failed: " + command + "\n" + output;
    return 0;
}

// Removes namespaces and folders of earlier runs whose process is gone.
void sweepStale() {
    // Namespaces live in the first folder. The other two can hold the folders stageModule makes,
    // which start with the same prefix and process id.
    for (const char* folder : {"/run/netns", "/tmp", "/var/tmp"}) {
        DIR* d = opendir(folder);
        if (!d)
            continue;
        while (dirent* e = readdir(d)) {
            unsigned long pid = 0;
            int used = 0;
            // %n is not counted in sscanf's result, so 1 means that the number was read. For
            // "hsk4321r1" pid becomes 4321 and used 7; whatever follows the digits is ignored, so
            // one test fits namespaces and staged folders alike.
            if (std::sscanf(e->d_name, "hsk%lu%n", &pid, &used) != 1 || used < 4 || pid == 0)
                continue;
            // Signal 0 only asks whether the process exists. A failure other than ESRCH, such as
            // EPERM, still means that it does, so its network is left alone.
            if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
                continue;
            std::string ignored, name = e->d_name;
            if (std::strcmp(folder, "/run/netns") != 0) {
                std::filesystem::remove_all(std::string(folder) + "/" + name);
            } else {
                // A name in /run/netns is a mount point, so ip has to remove it rather than a
                // plain file deletion. Only client namespaces have a folder under /etc/netns; for
                // the others remove_all finds nothing to do.
                sh("ip netns del " + name, &ignored);
                std::filesystem::remove_all("/etc/netns/" + name);
            }
        }
        closedir(d);
    }
}

// One veth pair, with each end's namespace, interface name and address with prefix length. An mtu
// of 0 keeps the kernel's default; any other value is set on both ends.
struct Link {
    const std::string* a;
    const char* aIf;
    const char* aAddr;
    const std::string* b;
    const char* bIf;
    const char* bAddr;
    int mtu;
};

// The peer is created directly inside namespace b, so its name need only be unique there: "to-r2"
// exists in several namespaces at once. Both ends are up when this returns, which the routes added
// later rely on, since a next hop must be reachable through a live interface.
int addLink(const Link& l, std::string* error) {
    std::string mtu = l.mtu ? " mtu " + std::to_string(l.mtu) : "";
    return sh("ip -n " + *l.a + " link add " + l.aIf + " type veth peer name " + l.bIf + " netns " +
                  *l.b,
              error) &&
           sh("ip -n " + *l.a + " addr add " + l.aAddr + " dev " + l.aIf, error) &&
           sh("ip -n " + *l.a + " link set " + l.aIf + mtu + " up", error) &&
           sh("ip -n " + *l.b + " addr add " + l.bAddr + " dev " + l.bIf, error) &&
           sh("ip -n " + *l.b + " link set " + l.bIf + mtu + " up", error);
}

int addRoutes(const std::string& ns, std::initializer_list<const char*> routes,
              std::string* error) {
    for (const char* r : routes)
        if (!sh("ip -n " + ns + " route add " + r, error))
            return 0;
    return 1;
}

// The quoted 'EOF' keeps the shell from expanding anything in the rules, which reach nft unchanged
// on its standard input.
int addRules(const std::string& ns, const char* rules, std::string* error) {
    return sh("ip netns exec " + ns + " nft -f - <<'EOF'\n" + rules + "\nEOF", error);
}

// `ip netns exec` binds the files found in /etc/netns/NAME over those in /etc, and enterClient
// does the same by hand, so both files must exist under exactly these names.
int writeHosts(const Network& net, std::string* error) {
    std::string dir = "/etc/netns/" + net.client;
    std::error_code ec;
    // The error code is not looked at here: if the folder could not be made, the fopen below fails
    // and reports it.
    std::filesystem::create_directories(dir, ec);
    std::FILE* f = std::fopen((dir + "/hosts").c_str(), "w");
    if (!f) {
        *error += "cannot write " + dir + "/hosts\n";
        return 0;
    }
    std::fputs("127.0.0.1 localhost\n", f);
    for (const HostName& h : kHostNames)
        std::fprintf(f, "%s %s\n", h.address, h.name);
    std::fclose(f);
    // Names come from the hosts file alone: a lookup it cannot answer fails
    // at once and never asks a name server beyond the test network.
    f = std::fopen((dir + "/nsswitch.conf").c_str(), "w");
    if (!f) {
        *error += "cannot write " + dir + "/nsswitch.conf\n";
        return 0;
    }
    std::fputs("passwd: files\ngroup: files\nhosts: files\n", f);
    std::fclose(f);
    return 1;
}

int addNamespaces(const Network& net, std::string* error) {
    const std::string* routers[] = {&net.router1, &net.router2, &net.router3, &net.silent};
    for (const std::string* ns :
         {&net.client, &net.router1, &net.router2, &net.router3, &net.silent, &net.destA,
          &net.destB, &net.rejecting, &net.slow, &net.flood}) {
        std::string extra;
        // Pointers are compared, not names: both lists point at the same members of net, so
        // equality means the same namespace.
        for (const std::string* r : routers)
            if (r == ns)
                extra = " net.ipv4.ip_forward=1";
        // The flood's packets reach the client on to-fl with source addresses whose route leads
        // out of to-r1. Strict reverse path filtering would drop them before they could disturb
        // anything.
        if (ns == &net.client)
            extra = " net.ipv4.conf.all.rp_filter=0 net.ipv4.conf.default.rp_filter=0";
        // The kernel must stay silent here, or its immediate echo reply would arrive ahead of the
        // one slowResponder sends late.
        if (ns == &net.slow)
            extra = " net.ipv4.icmp_echo_ignore_all=1";
        std::string ignored;
        if (!sh("ip netns add " + *ns, error) || !sh("ip -n " + *ns + " link set lo up", error) ||
            !sh("ip netns exec " + *ns + " sysctl -qw " + kLimitsOff + extra, error))
            return 0;
        sh("ip netns exec " + *ns + " sysctl -qw " + kOptional, &ignored);
    }
    return 1;
}

// All links come before any route, since every "via" address must already lie on a connected
// network.
int addTopology(const Network& net, std::string* error) {
    const Link links[] = {
        {&net.client, "to-r1", "192.0.2.2/30", &net.router1, "to-c", "192.0.2.1/30", 0},
        {&net.router1, "to-r2", "192.0.2.5/30", &net.router2, "to-r1", "192.0.2.6/30", 0},
        {&net.router2, "to-r3", "192.0.2.9/30", &net.router3, "to-r2", "192.0.2.10/30", 1280},
        {&net.router2, "to-r4", "192.0.2.13/30", &net.silent, "to-r2", "192.0.2.14/30", 0},
        {&net.router3, "to-da", "198.51.100.1/30", &net.destA, "to-r3", "198.51.100.2/30", 0},
        {&net.router3, "to-dr", "198.51.100.5/30", &net.rejecting, "to-r3", "198.51.100.6/30", 0},
        {&net.router3, "to-ds", "198.51.100.9/30", &net.slow, "to-r3", "198.51.100.10/30", 0},
        {&net.silent, "to-db", "203.0.113.1/30", &net.destB, "to-r4", "203.0.113.2/30", 0},
        {&net.client, "to-fl", "192.0.2.17/30", &net.flood, "to-c", "192.0.2.18/30", 0},
    };
    for (const Link& l : links)
        if (!addLink(l, error))
            return 0;
    return addRoutes(net.client, {"default via 192.0.2.1"}, error) &&
           addRoutes(net.router1, {"default via 192.0.2.6", "192.0.2.16/30 via 192.0.2.2"},
                     error) &&
           addRoutes(net.router2,
                     {"192.0.2.0/30 via 192.0.2.5", "192.0.2.16/30 via 192.0.2.5",
                      "198.51.100.0/24 via 192.0.2.10", "203.0.113.0/24 via 192.0.2.14",
                      "203.0.113.64/28 via 192.0.2.10", "203.0.113.80/28 via 192.0.2.10"},
                     error) &&
           addRoutes(net.router3,
                     {"192.0.2.0/24 via 192.0.2.9", "203.0.113.64/28 via 198.51.100.6",
                      "203.0.113.80/28 via 198.51.100.10"},
                     error) &&
           addRoutes(net.silent, {"192.0.2.0/24 via 192.0.2.13"}, error) &&
           addRoutes(net.destA, {"default via 198.51.100.1"}, error) &&
           addRoutes(net.rejecting, {"default via 198.51.100.5"}, error) &&
           sh("ip -n " + net.rejecting + " addr add 203.0.113.65/32 dev lo", error) &&
           sh("ip -n " + net.rejecting + " addr add 203.0.113.66/32 dev lo", error) &&
           sh("ip -n " + net.rejecting + " addr add 203.0.113.67/32 dev lo", error) &&
           addRoutes(net.slow, {"default via 198.51.100.9"}, error) &&
           sh("ip -n " + net.slow + " addr add 203.0.113.81/32 dev lo", error) &&
           addRoutes(net.destB, {"default via 203.0.113.1"}, error) &&
           addRoutes(net.flood, {"default via 192.0.2.17"}, error);
}

// The two ends of link i of the long path, 203.0.113.128 + 4i + 1 and + 2.
std::string longPathEnd(int link, int end) {
    return "203.0.113." + std::to_string(128 + 4 * link + end);
}

} // namespace

// Namespace i is the far end of link i - 1, so namespace 1 has 203.0.113.130.
std::string longPathAddress(int i) {
    return longPathEnd(i - 1, 2);
}

// The destination follows the last router, so with 3 routers it is namespace 4, the far end of
// link 3: 203.0.113.142.
std::string longPathDestination(int routers) {
    return longPathAddress(routers + 1);
}

// Needs a network that buildNetwork has finished, because it takes its prefix and hangs the chain
// on r3. One network holds one such path: the interface "to-next" on r3 can exist only once.
int addLongPath(Network* net, int routers, std::string* error) {
    if (routers < 1 || routers > 30)
        return 0;
    std::vector<std::string>& path = net->longPath;
    // All names are recorded before any namespace is made, so tearDown also finds them after a
    // failure halfway.
    for (int i = 1; i <= routers; ++i)
        path.push_back(net->prefix + "l" + std::to_string(i));
    path.push_back(net->prefix + "ld");
    for (const std::string& ns : path) {
        // The loop runs over references, so comparing addresses picks out the last element, the
        // destination, which alone does not forward.
        const std::string forward = &ns == &path.back() ? "" : " net.ipv4.ip_forward=1";
        if (!sh("ip netns add " + ns, error) || !sh("ip -n " + ns + " link set lo up", error) ||
            !sh("ip netns exec " + ns + " sysctl -qw " + kLimitsOff + forward, error))
            return 0;
    }
    const char* range = "203.0.113.128/25";
    if (!addRoutes(net->router2, {"203.0.113.128/25 via 192.0.2.10"}, error))
        return 0;
    // Link i joins the namespace before it to path[i]; for link 0 that is r3. Each far end gets a
    // default route back, so replies travel the chain in reverse.
    for (int i = 0; i <= routers; ++i) {
        const std::string& near = i == 0 ? net->router3 : path[static_cast<std::size_t>(i - 1)];
        const std::string& far = path[static_cast<std::size_t>(i)];
        const std::string a = longPathEnd(i, 1) + "/30", b = longPathEnd(i, 2) + "/30";
        if (!addLink({&near, "to-next", a.c_str(), &far, "to-prev", b.c_str(), 0}, error) ||
            !sh("ip -n " + far + " route add default via " + longPathEnd(i, 1), error))
            return 0;
        // Routers pass the whole range on to the next one, while their own connected /30 networks
        // stay more specific and win. r3 gets its route after the loop.
        if (i > 0 &&
            !sh("ip -n " + near + " route add " + range + " via " + longPathEnd(i, 2), error))
            return 0;
    }
    return sh("ip -n " + net->router3 + " route add " + range + " via " + longPathEnd(0, 2), error);
}

std::string missingPrerequisite() {
    if (geteuid() != 0)
        return "the namespace network needs root (run the net tests as root)";
    std::string error;
    if (!sh("ip -V", &error) || !sh("nft -v", &error))
        return "ip (iproute2) and nft (nftables) are needed: " + error;
    return "";
}

// The names are all set before the first command runs, so that a failed build can be torn down by
// name. The process id in the prefix, as in "hsk4321r1", is what a later sweepStale reads to tell
// whether the owner is still alive.
int buildNetwork(Network* net, std::string* error) {
    sweepStale();
    net->prefix = "hsk" + std::to_string(getpid());
    const std::string& p = net->prefix;
    net->client = p + "c";
    net->router1 = p + "r1";
    net->router2 = p + "r2";
    net->router3 = p + "r3";
    net->silent = p + "r4";
    net->destA = p + "da";
    net->destB = p + "db";
    net->rejecting = p + "dr";
    net->slow = p + "ds";
    net->flood = p + "fl";
    // The silent router's chain sits on the output hook, so it drops only messages the router
    // itself creates; packets it forwards to and from destB pass. In the rejecting chain the three
    // address rules must precede the general one, as the first reject ends the evaluation.
    int built = addNamespaces(*net, error) && addTopology(*net, error) &&
                addRules(net->silent,
                         "table ip silent {\n chain out {\n type filter hook output priority 0;\n"
                         " icmp type time-exceeded drop\n }\n}",
                         error) &&
                addRules(net->rejecting,
                         "table ip rejecting {\n chain in {\n type filter hook input priority 0;\n"
                         " ip daddr 203.0.113.65 icmp type echo-request"
                         " reject with icmp type port-unreachable\n"
                         " ip daddr 203.0.113.66 icmp type echo-request"
                         " reject with icmp type prot-unreachable\n"
                         " ip daddr 203.0.113.67 icmp type echo-request"
                         " reject with icmp type net-prohibited\n"
                         " icmp type echo-request reject with icmp type host-unreachable\n }\n}",
                         error) &&
                writeHosts(*net, error);
    if (!built)
        tearDown(net);
    return built;
}

void tearDown(Network* net) {
    // stopDaemon erases the pid from the list, which is what ends this loop. Daemons go first
    // because a process inside a namespace keeps it alive after its name is deleted.
    while (!net->daemons.empty())
        stopDaemon(net, net->daemons.back());
    std::string ignored;
    // Members are empty if the build never started, and a namespace may be missing if it stopped
    // early, so both are checked before deleting.
    for (const std::string* ns :
         {&net->client, &net->router1, &net->router2, &net->router3, &net->silent, &net->destA,
          &net->destB, &net->rejecting, &net->slow, &net->flood})
        if (!ns->empty() && access(("/run/netns/" + *ns).c_str(), F_OK) == 0)
            sh("ip netns del " + *ns, &ignored);
    for (const std::string& ns : net->longPath)
        sh("ip netns del " + ns, &ignored);
    net->longPath.clear();
    // With an empty client name the path would be /etc/netns/ itself, and the folders of every
    // other namespace would go too.
    if (!net->client.empty())
        std::filesystem::remove_all("/etc/netns/" + net->client);
}

std::uint32_t address(const char* dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

// Microseconds from a clock that changes of the system time do not move, for differences only: 2 s
// and 500000 ns give 2000500.
std::int64_t monotonicUs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

} // namespace netlab
