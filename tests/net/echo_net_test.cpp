// icmp.so on the namespace network, through its C interface only, for each
// way to a socket.
#include "tests/net/echo_fixture.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pthread.h>
#include <set>
#include <thread>
#include <unistd.h>

using namespace netlab;

namespace {

// Adds nothing to EchoNetwork but a suite name, which lets these tests be instantiated for the
// three ways that reach a socket, apart from the suites for Way::None and for the helper alone.
class EchoNet : public EchoNetwork {};

// Time-out in milliseconds for probes that should be answered. A reply ends the wait early, so the
// generous value costs nothing unless an answer is lost.
constexpr std::uint32_t kQuick = 2000;

// The lambda only records results inside the client. The checks run afterwards on the decoded
// copy, where a failed expectation is reported by the test itself.
TEST_P(EchoNet, EachHopAnswersWithItsAddressStatusAndArrivingTtl) {
    // The last column falls by one for each router the answer crosses on its way back: 64 from the
    // first router, 63 from the second, 62 from the third, 61 from a destination behind all three.
    // It does not depend on the probe's TTL, which is why kDestA gives 61 for both 4 and 64.
    const std::vector<Expected> hops = {
        {kDestA, 1, kRouter1, 11013, 64},
        {kDestA, 2, kRouter2, 11013, 63},
        {kDestA, 3, kRouter3, 11013, 62},
        {kDestA, 4, kDestA, 0, 61},
        {kDestA, 64, kDestA, 0, 61},
        {kDestB, 1, kRouter1, 11013, 64},
        {kDestB, 2, kRouter2, 11013, 63},
        {kDestB, 4, kDestB, 0, 61},
        {kRejecting, 64, kRejecting, 11003, 61},
        {kUnrouted, 64, kRouter3, 11002, 62},
    };
    auto results = recorded(runWithHandle([&](const EchoApi& api, IcmpHandle h, std::string* out) {
        for (const Expected& e : hops)
            record(out, probe(api, h, e.destination, e.probeTtl, kQuick));
    }));
    // Must stop the test on a mismatch, since the loop below indexes results by the size of hops.
    ASSERT_EQ(results.size(), hops.size());
    for (std::size_t i = 0; i < hops.size(); i++) {
        const ProbeResult& r = results[i];
        EXPECT_TRUE(answers(r, hops[i]))
            << hops[i].destination << " TTL " << int(hops[i].probeTtl) << ": count " << r.count
            << " error " << r.error << " status " << r.status << " ttl " << int(r.ttl);
        // The division drops the fraction, so one millisecond is added for a round trip that was
        // rounded up: 1900 us gives 1 + 1, and a reported 2 ms still passes.
        EXPECT_LE(r.roundTripMs, r.elapsedUs / 1000 + 1);
        EXPECT_LT(r.roundTripMs, 1000u);
    }
}

TEST_P(EchoNet, SilentHopTimesOutNoEarlierAndBarelyLaterThanAsked) {
    // Zero is included because it must also come back as a time-out, not as an endless wait.
    const std::uint32_t timeouts[] = {0, 40, 250};
    auto results = recorded(runWithHandle([&](const EchoApi& api, IcmpHandle h, std::string* out) {
        for (std::uint32_t t : timeouts)
            record(out, probe(api, h, kDestB, 3, t));
        // The hop behind the silent one does answer, which shows both that the silence belongs to
        // TTL 3 alone and that the handle still works after three time-outs.
        record(out, probe(api, h, kDestB, 4, kQuick));
    }));
    ASSERT_EQ(results.size(), 4u);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(results[i].count, 0u);
        EXPECT_EQ(results[i].error, 11010u);
        // The time-out is in milliseconds and the measurement in microseconds. For 40 the accepted
        // range is 40000 to 70000 us.
        EXPECT_GE(results[i].elapsedUs, std::int64_t{timeouts[i]} * 1000);
        // A few milliseconds late at most; the margin absorbs a busy CI machine.
        EXPECT_LE(results[i].elapsedUs, std::int64_t{timeouts[i]} * 1000 + 30000);
    }
    EXPECT_TRUE(answers(results[3], {kDestB, 4, kDestB, 0, 61}));
}

// The error reports leave a pending socket error behind, and the huge
// time-outs would overflow a poll() time-out in milliseconds.
TEST_P(EchoNet, HugeTimeoutsAndPendingErrorsLeaveTheNextProbeWorking) {
    // The largest signed 32-bit value, the one just past it, and all bits set. Converted to a
    // signed int, the last two turn negative, and poll() takes a negative time-out as no limit.
    const std::uint32_t timeouts[] = {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
    auto results = recorded(runWithHandle([&](const EchoApi& api, IcmpHandle h, std::string* out) {
        // Ten rounds use the three time-outs in turn and record three probes each, hence 30
        // results. The rejected probe comes first so that whatever its error leaves behind meets
        // the next two.
        for (int round = 0; round < 10; round++) {
            std::uint32_t t = timeouts[round % 3];
            record(out, probe(api, h, kRejecting, 64, t));
            record(out, probe(api, h, kDestA, 2, t));
            record(out, probe(api, h, kDestA, 64, t));
        }
    }));
    ASSERT_EQ(results.size(), 30u);
    // i is the index of a round's first result, so a failure printed with 12 belongs to round 4,
    // which used timeouts[1].
    for (std::size_t i = 0; i < results.size(); i += 3) {
        EXPECT_TRUE(answers(results[i], {kRejecting, 64, kRejecting, 11003, 61})) << i;
        EXPECT_TRUE(answers(results[i + 1], {kDestA, 2, kRouter2, 11013, 63})) << i;
        EXPECT_TRUE(answers(results[i + 2], {kDestA, 64, kDestA, 0, 61})) << i;
    }
}

// The slow destination answers every request 150 ms late: the first reply
// arrives while the second request waits, and must not end it.
TEST_P(EchoNet, LateReplyToAnEarlierRequestIsNotTaken) {
    auto results = recorded(runWithHandle([&](const EchoApi& api, IcmpHandle h, std::string* out) {
        // Gives up after 50 ms, while its reply is due at about 150 ms. That reply therefore lands
        // some 100 ms into the second request, whose own reply needs 150 ms.
        record(out, probe(api, h, kSlow, 64, 50));
        record(out, probe(api, h, kSlow, 64, 1000));
    }));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].count, 0u);
    EXPECT_EQ(results[0].error, 11010u);
    EXPECT_TRUE(answers(results[1], {kSlow, 64, kSlow, 0, 61}));
    // Tells the two replies apart by time: the stale one would show a round trip of about 100 ms,
    // the right one at least 140. The 10 ms allow for timer inaccuracy.
    EXPECT_GE(results[1].roundTripMs, kSlowDelayMs - 10);
}

TEST_P(EchoNet, RequestsThatCannotBeSentFailAtOnce) {
    // The smallest reply buffer that holds one reply record and 32 bytes of echoed data. The two
    // probes that use it stand on either side of that limit.
    const std::uint32_t record32 = sizeof(ICMP_ECHO_REPLY) + 32;
    auto results = recorded(runWithHandle([&](const EchoApi& api, IcmpHandle h, std::string* out) {
        record(out, probe(api, h, kDestA, 0, kQuick));
        record(out, probe(api, h, kDestA, 64, kQuick, 32, 0, record32 - 1));
        record(out, probe(api, h, kDestA, 64, kQuick, 32, 0, record32));
        record(out, probe(api, h, kDestA, 64, kQuick, 0));
        record(out, probe(api, ICMP_INVALID_HANDLE, kDestA, 64, kQuick));
        // The result of close is carried home in a ProbeResult, with its return value in count and
        // its error code in error, so that it fits the same record stream as the probes.
        ProbeResult closed{};
        closed.count = static_cast<std::uint32_t>(api.close(ICMP_INVALID_HANDLE));
        // Read directly after the close, before another call on the interface can replace the
        // code.
        closed.error = api.lastError();
        record(out, closed);
    }));
    ASSERT_EQ(results.size(), 6u);
    EXPECT_EQ(results[0].count, 0u);
    EXPECT_EQ(results[0].error, 11007u) << "TTL 0";
    // 20 ms against a time-out of 2000 ms: the request must be refused up front, not sent and
    // waited for.
    EXPECT_LT(results[0].elapsedUs, 20000);
    EXPECT_EQ(results[1].count, 0u);
    EXPECT_EQ(results[1].error, 11001u) << "one byte short";
    EXPECT_TRUE(answers(results[2], {kDestA, 64, kDestA, 0, 61})) << "exactly enough";
    // The explicit size 0 is needed because answers() otherwise expects 32 echoed bytes.
    EXPECT_TRUE(answers(results[3], {kDestA, 64, kDestA, 0, 61}, 0)) << "empty payload";
    EXPECT_EQ(results[4].count, 0u);
    EXPECT_EQ(results[4].error, static_cast<std::uint32_t>(EBADF));
    EXPECT_EQ(results[5].count, 0u);
    EXPECT_EQ(results[5].error, static_cast<std::uint32_t>(EBADF));
}

// The r2-r3 link carries at most 1280 bytes.
TEST_P(EchoNet, LargePayloadsAreFragmentedUnlessDontFragmentIsSet) {
    auto results = recorded(runWithHandle([&](const EchoApi& api, IcmpHandle h, std::string* out) {
        // With 8 bytes of ICMP header and 20 of IPv4 header, 1400 bytes become 1428 and exceed the
        // 1280 of the narrow link, while 1200 become 1228 and fit even with the flag set.
        record(out, probe(api, h, kDestA, 64, kQuick, 1400));
        record(out, probe(api, h, kDestA, 64, kQuick, 1400, IP_FLAG_DF));
        record(out, probe(api, h, kDestA, 64, kQuick, 1200, IP_FLAG_DF));
    }));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(answers(results[0], {kDestA, 64, kDestA, 0, 61}, 1400));
    // The router says so; once the path MTU is known, the kernel says so.
    const ProbeResult& big = results[1];
    // Both outcomes carry the same code but in different places: a router's report is a reply with
    // a status, coming from r2 in front of the narrow link, while a local refusal has no reply and
    // sets the last error.
    if (big.count == 1)
        EXPECT_TRUE(answers(big, {kDestA, 64, kRouter2, 11009, 63}));
    else
        EXPECT_EQ(big.error, 11009u);
    EXPECT_TRUE(answers(results[2], {kDestA, 64, kDestA, 0, 61}, 1200));
}

// A request given up at once leaves its error report in flight; landing
// just before the next send, it leaves a pending socket error that the send
// would report as its own failure (host unreachable for a healthy host). The
// pause between the two sweeps that moment across the send.
TEST_P(EchoNet, ErrorOfAnAbandonedRequestNeverFailsTheNextSend) {
    // The pause grows from 0 to 199 us and starts again, so 3000 rounds make 15 full sweeps.
    constexpr int kRounds = 3000;
    auto results = recorded(runWithHandle([&](const EchoApi& api, IcmpHandle h, std::string* out) {
        for (int i = 0; i < kRounds; i++) {
            // Time-out 0 abandons the request immediately. Its result is dropped on purpose, as
            // only the effect on the following probe matters.
            probe(api, h, kRefusedLate, 64, 0);
            std::int64_t until = monotonicUs() + i % 200;
            // Spins instead of sleeping, because a sleep can overshoot by more than the few
            // microseconds that separate one round from the next.
            while (monotonicUs() < until) {
            }
            record(out, probe(api, h, kDestA, 64, kQuick));
        }
    }));
    ASSERT_EQ(results.size(), std::size_t{kRounds});
    // Counts the failures so that one expectation reports them all, instead of up to 3000 separate
    // messages.
    int failed = 0;
    for (const ProbeResult& r : results)
        failed += !answers(r, {kDestA, 64, kDestA, 0, 61});
    EXPECT_EQ(failed, 0);
}

// A thread that interrupts the test's thread with a signal every 100 us, its
// handler installed without SA_RESTART, so that every wait is cut short.
struct SignalStorm {
    // An empty handler is enough to interrupt a blocking call. SIG_IGN would not do, since an
    // ignored signal interrupts nothing.
    static void ignore(int) {}
    explicit SignalStorm() {
        struct sigaction action {};
        action.sa_handler = ignore;
        // Must come before the thread starts: the default action of SIGUSR1 ends the process. The
        // former action is kept for the destructor.
        sigaction(SIGUSR1, &action, &previous);
        // Taken here, in the constructing thread, and captured by value. Inside the lambda
        // pthread_self() would name the signalling thread itself.
        pthread_t target = pthread_self();
        thread = std::thread([this, target] {
            while (!stop) {
                pthread_kill(target, SIGUSR1);
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        });
    }
    ~SignalStorm() {
        // The order matters: the sender is stopped and joined before the old action returns, or a
        // last signal could meet the default action and end the process.
        stop = true;
        thread.join();
        sigaction(SIGUSR1, &previous, nullptr);
    }
    // Written by the destructor's thread and read by the sender, hence atomic.
    std::atomic<bool> stop{false};
    std::thread thread;
    struct sigaction previous {};
};

TEST_P(EchoNet, SignalsChangeNoResultAndNoTimeout) {
    std::string results, error;
    // Calls runInClient directly, not runWithHandle, so that creating and closing handles also
    // happens under the signals.
    int ok = runInClient(
        net, GetParam(), staged[GetParam()],
        [](const EchoApi& api, std::string* out) {
            // Must be constructed on the thread that makes the calls, as that is the one it
            // targets. Its destructor ends the storm on each return path.
            SignalStorm storm;
            for (int round = 0; round < 5; round++) {
                IcmpHandle h = api.create();
                if (h == ICMP_INVALID_HANDLE) {
                    *out = "IcmpCreateFile failed, last error " + std::to_string(api.lastError());
                    return 0;
                }
                record(out, probe(api, h, kDestA, 2, kQuick));
                record(out, probe(api, h, kDestA, 64, kQuick));
                // The silent hop, so this probe waits out its full 100 ms, interrupted many times
                // on the way.
                record(out, probe(api, h, kDestB, 3, 100));
                if (!api.close(h))
                    return 0;
            }
            return 1;
        },
        &results, &error);
    ASSERT_TRUE(ok) << error;
    auto probes = recorded(results);
    // Five rounds of three probes.
    ASSERT_EQ(probes.size(), 15u);
    for (std::size_t i = 0; i < probes.size(); i += 3) {
        EXPECT_TRUE(answers(probes[i], {kDestA, 2, kRouter2, 11013, 63})) << probes[i].error;
        EXPECT_TRUE(answers(probes[i + 1], {kDestA, 64, kDestA, 0, 61})) << probes[i + 1].error;
        EXPECT_EQ(probes[i + 2].error, 11010u);
        // An interrupted wait must resume with the time that is left. Ending at the first signal
        // would fall below 100 ms, and starting the full time-out again after each signal would
        // run past 130 ms.
        EXPECT_GE(probes[i + 2].elapsedUs, 100000);
        EXPECT_LE(probes[i + 2].elapsedUs, 130000);
    }
}

// The open descriptors of this process, less the one that lists them.
std::set<int> openDescriptors() {
    std::set<int> fds;
    // Opening the directory takes a descriptor that shows up in its own listing, so the loop
    // leaves out dirfd(d). If opendir fails, the loop ends at once and the set is empty.
    DIR* d = opendir("/proc/self/fd");
    while (dirent* e = d ? readdir(d) : nullptr)
        if (e->d_name[0] != '.' && std::atoi(e->d_name) != dirfd(d))
            fds.insert(std::atoi(e->d_name));
    if (d)
        closedir(d);
    return fds;
}

// A handle's descriptors are closed on exec, so that no program the caller
// starts inherits them, and closing the handle gives every one back.
TEST_P(EchoNet, HandlesKeepTheirDescriptorsToThemselves) {
    std::string results, error;
    int ok = runInClient(
        net, GetParam(), staged[GetParam()],
        [](const EchoApi& api, std::string* out) {
            // The baseline has to be taken before the handle exists, because both checks below
            // compare against it.
            std::set<int> before = openDescriptors();
            IcmpHandle h = api.create();
            if (h == ICMP_INVALID_HANDLE)
                return 0;
            // Probing before the listing includes descriptors that are opened only when a request
            // is sent.
            probe(api, h, kDestA, 64, kQuick);
            for (int fd : openDescriptors())
                if (!before.count(fd) && !(fcntl(fd, F_GETFD) & FD_CLOEXEC))
                    *out += "descriptor " + std::to_string(fd) + " is inherited on exec\n";
            if (!api.close(h))
                return 0;
            // Compares whole sets, so a descriptor that is missing afterwards is reported just
            // like one left over.
            if (openDescriptors() != before)
                *out += "descriptors left open after closing\n";
            return 1;
        },
        &results, &error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(results, "");
}

// Runs each EchoNet test once per way, with the way's name as the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Ways, EchoNet, ::testing::Values(Way::Ping, Way::Raw, Way::Helper),
                         wayParamName);

// No ping socket, no capability, a helper without its capability or none.
class EchoNetNoWay : public EchoNetwork {};

TEST_P(EchoNetNoWay, CreateFileFailsWithPermissionDenied) {
    // The process runs as Way::None both times, and only the staged directory that icmp.so is
    // loaded from differs.
    for (Way staging : {Way::None, Way::Ping}) {
        std::string results, error;
        int ok = runInClient(
            net, Way::None, staged[staging],
            [](const EchoApi& api, std::string* out) {
                IcmpHandle h = api.create();
                // Fetched straight after create, before other calls. Either EPERM or EACCES counts
                // as permission denied.
                std::uint32_t code = api.lastError();
                *out = std::to_string(code);
                return h == ICMP_INVALID_HANDLE && (code == EPERM || code == EACCES);
            },
            &results, &error);
        EXPECT_TRUE(ok) << "staged as " << wayName(staging) << ": last error " << error;
    }
}

TEST_P(EchoNetNoWay, ReverseNamesResolveInsideTheClient) {
    // The network namespace is entered by ip netns exec, so the lookup sees the client's name
    // service set-up and not that of the machine.
    std::string command = "ip netns exec " + net.client + " getent hosts " + kRouter3;
    std::FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[256] = {};
    // One line is enough for one address. The outcome is kept until after pclose, so that a failed
    // assertion does not leave the pipe open.
    bool read = std::fgets(line, sizeof line, p) != nullptr;
    pclose(p);
    ASSERT_TRUE(read) << command;
    EXPECT_NE(std::string(line).find("r3.hops.test"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Ways, EchoNetNoWay, ::testing::Values(Way::None), wayParamName);

// The child processes of ours, zombies included.
std::vector<pid_t> children() {
    std::vector<pid_t> pids;
    std::string self = std::to_string(getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        // Entries of /proc that are not processes have no such file, and a process may end after
        // it was listed. In both cases the stream fails, the loop reads nothing and the entry is
        // passed over.
        std::ifstream status(entry.path() / "status");
        std::string line;
        // The whole line is compared, so parent 12 does not match a child of 123. A zombie keeps
        // this line until it is reaped, which is how the tests notice an unreaped helper.
        while (std::getline(status, line))
            if (line == "PPid:\t" + self)
                pids.push_back(std::atoi(entry.path().filename().c_str()));
    }
    return pids;
}

// The capability and privilege lines of each child process of ours.
std::vector<std::string> childStatus() {
    std::vector<std::string> statuses;
    for (pid_t pid : children()) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line, caps;
        while (std::getline(status, line))
            if (line.starts_with("CapPrm:") || line.starts_with("CapEff:") ||
                line.starts_with("NoNewPrivs:"))
                caps += line + "\n";
        // Pushed even when no line matched, so the size of the result equals the number of
        // children. The handle count below relies on that.
        statuses.push_back(caps);
    }
    return statuses;
}

// Separate from EchoNet because these tests inspect child processes, which they expect of the
// helper way.
class EchoNetHelper : public EchoNetwork {};

TEST_P(EchoNetHelper, HelperKeepsNoCapabilityAndEndsWithItsHandle) {
    std::string results = runWithHandle([&](const EchoApi& api, IcmpHandle h, std::string* out) {
        // Probing first means the privileges are read from a helper that has already served a
        // request, not from one still starting up.
        ProbeResult r = probe(api, h, kDestA, 64, kQuick);
        for (const std::string& status : childStatus())
            *out += status;
        // The second handle must bring its own helper: the count goes from 1 to 2 and back to 1
        // when it is closed.
        IcmpHandle second = api.create();
        *out += "handles: " + std::to_string(childStatus().size()) + "\n";
        api.close(second);
        *out += "after close: " + std::to_string(childStatus().size()) + "\n";
        *out += r.status == 0 && r.count == 1 ? "answered\n" : "unanswered\n";
    });
    // The exact text matters: one set of status lines shows that a single helper ran for the first
    // handle, and zero masks show that it holds neither permitted nor effective capabilities.
    EXPECT_EQ(results, "CapPrm:\t0000000000000000\nCapEff:\t0000000000000000\nNoNewPrivs:\t1\n"
                       "handles: 2\nafter close: 1\nanswered\n");
}

// The state letter of a process in /proc (R, S, T, Z ...), '?' once gone.
char processState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name stands in parentheses and may itself contain spaces or parentheses, so the
    // search goes from the end. In "42 (a b) S 1" the state is two characters after the last
    // parenthesis.
    std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

// Waits up to a second for the process to reach the state.
bool reachesState(pid_t pid, char state) {
    // Polling is needed because kill() can return before the target has changed state. The state
    // is read once more after the loop, so a change during the last sleep still counts.
    for (int i = 0; i < 1000 && processState(pid) != state; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return processState(pid) == state;
}

// How a helper lets a request down: stopped or killed, before the request
// reaches it or while it waits for the silent hop on the request's behalf.
struct HelperFault {
    const char* name;
    int signal;
    int afterMs; // into the request; -1: before it
    const char* destination;
    std::uint8_t ttl;
    std::uint32_t timeoutMs;
    bool answered; // a helper found dead before the request is replaced at once
    // Inclusive bounds in milliseconds on how long the request itself took.
    std::int64_t minMs, maxMs;
};

// Whatever the helper does, the request ends near its time-out (sooner when
// the helper dies), the helper is killed and reaped, and the next request
// is served by a new one.
TEST_P(EchoNetHelper, HelperThatStopsOrDiesIsEndedAndReplaced) {
    // A stopped helper is alive but mute, so the request lasts its full 300 ms, with 200 to spare.
    // A helper killed 50 ms into a 2000 ms request must be noticed by 1000 ms, well before the
    // time-out could explain the end.
    const HelperFault faults[] = {
        {"stopped before the request", SIGSTOP, -1, kDestA, 64, 300, false, 300, 500},
        {"stopped while it waits", SIGSTOP, 50, kDestB, 3, 300, false, 300, 500},
        {"killed while it waits", SIGKILL, 50, kDestB, 3, 2000, false, 50, 1000},
        {"killed before the request", SIGKILL, -1, kDestA, 64, 2000, true, 0, 1000},
    };
    std::string problems = runWithHandle([&](const EchoApi& api, IcmpHandle h, std::string* out) {
        for (const HelperFault& f : faults) {
            std::string name = std::string(f.name) + ": ";
            std::vector<pid_t> before = children();
            // Each fault needs a known start: exactly one child, which is then the helper, and an
            // answered probe. Without it the later findings would mean nothing, so the remaining
            // faults are given up.
            if (before.size() != 1 ||
                !answers(probe(api, h, kDestA, 64, kQuick), {kDestA, 64, kDestA, 0, 61})) {
                *out += name + "no healthy helper to start with\n";
                return;
            }
            pid_t helper = before[0];
            if (f.afterMs < 0) {
                kill(helper, f.signal);
                // A killed helper is expected as a zombie, not gone, since its parent has had no
                // call in which to reap it. Waiting here makes sure that the request really starts
                // after the fault.
                if (!reachesState(helper, f.signal == SIGSTOP ? 'T' : 'Z'))
                    *out += name + "the signal did not take\n";
            }
            // The fault has to strike while probe() blocks this thread, so another thread sends
            // it. For a fault before the request the thread does nothing, but is still joined.
            std::thread signaller([&] {
                if (f.afterMs >= 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(f.afterMs));
                    kill(helper, f.signal);
                }
            });
            ProbeResult r = probe(api, h, f.destination, f.ttl, f.timeoutMs);
            // Joined before f and helper go out of scope, as the lambda holds them by reference.
            signaller.join();
            std::int64_t ms = r.elapsedUs / 1000;
            if (f.answered && r.count != 1)
                *out += name + "unanswered, last error " + std::to_string(r.error) + "\n";
            if (!f.answered && (r.count != 0 || r.error != IP_REQ_TIMED_OUT))
                *out += name + "not a time-out: last error " + std::to_string(r.error) + "\n";
            if (ms < f.minMs || ms > f.maxMs)
                *out += name + "took " + std::to_string(ms) + " ms\n";
            // Zombies are listed too, so the old helper must have been reaped and not merely
            // killed.
            for (pid_t pid : children())
                if (pid == helper)
                    *out += name + "the old helper is left (state " + processState(pid) + ")\n";
            if (!answers(probe(api, h, kDestA, 64, kQuick), {kDestA, 64, kDestA, 0, 61}))
                *out += name + "the next request is unanswered\n";
            std::vector<pid_t> after = children();
            // One child with a new pid: the replacement exists, and no extra helpers pile up from
            // fault to fault.
            if (after.size() != 1 || after[0] == helper)
                *out += name + std::to_string(after.size()) + " helpers after\n";
        }
    });
    EXPECT_EQ(problems, "");
}

TEST_P(EchoNetHelper, ClosingTheHandleEndsAStoppedHelperAtOnce) {
    std::string results, error;
    // The body closes the handle itself, so runWithHandle, which closes it again after the body,
    // would not fit.
    int ok = runInClient(
        net, Way::Helper, staged[Way::Helper],
        [](const EchoApi& api, std::string* out) {
            IcmpHandle h = api.create();
            std::vector<pid_t> helpers = children();
            if (h == ICMP_INVALID_HANDLE || helpers.size() != 1)
                return 0;
            // A stopped process cannot react to a closed socket or a polite signal, so close must
            // not depend on the helper's cooperation.
            kill(helpers[0], SIGSTOP);
            if (!reachesState(helpers[0], 'T'))
                *out += "the helper did not stop\n";
            std::int64_t start = monotonicUs();
            if (!api.close(h))
                *out += "close failed\n";
            // The limit is half a second, in microseconds, which a close that waits for the helper
            // to leave by itself would exceed.
            if (monotonicUs() - start > 500000)
                *out += "close took " + std::to_string((monotonicUs() - start) / 1000) + " ms\n";
            // Empty only if the helper was also reaped within close, since a zombie would still be
            // listed.
            if (!children().empty())
                *out += "the helper is left\n";
            return 1;
        },
        &results, &error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(results, "");
}

// Only the helper way: the tests above look for exactly one child process per open handle.
INSTANTIATE_TEST_SUITE_P(Ways, EchoNetHelper, ::testing::Values(Way::Helper), wayParamName);

} // namespace
