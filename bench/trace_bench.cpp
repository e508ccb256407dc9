// What a real trace costs beyond its floor. On the long path of the test
// network (run as root: it builds the namespaces), with the real main window
// live offscreen and the real icmp.so, each trace is timed from its start
// line to its complete line and set against the floor of the same trace:
// (probes - 1) x the 10 ms pause plus its round trips. The replies report
// round trips in whole milliseconds, 0 on this network, so each is measured
// as ping does: around the echo request, from its send to its reply.
//
// The tracer's calls into the window, the tree, the pause and the echo
// library are wrapped at link time (see trace.cmake), so the time beyond the
// floor is split into pause overshoot, log lines, tree work and the rest
// (the tracer's own loop).
//
// Run: build/NAME/bin/bench_trace [TRACES]
#include "platform/echo.h"
#include "platform/modules.h"
#include "platform/threads.h"
#include "platform/ui/ui_test.h"
#include "resources/resource.h"
#include "routetree/route_tree.h"
#include "settings/settings_store.h"
#include "tests/gui/app_harness.h"
#include "tests/net/netlab.h"
#include "trace/route_tracer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

int harness::networkIsolated = 1;

namespace {

double nowUs() {
    using namespace std::chrono;
    return duration<double, std::micro>(steady_clock::now().time_since_epoch()).count();
}

// What the wrappers saw of the trace that runs now (its worker alone
// writes them).
struct Timing {
    double startUs = 0, completeUs = 0;
    double logUs = 0;   // appendLog
    double treeUs = 0;  // recordHop and markDestination
    double pauseUs = 0; // alertableSleep
    int pauses = 0;
    double echoUs = 0; // IcmpSendEcho
} timing;

} // namespace

// The link-time wrappers: each calls the real function and books its time.
extern "C" {
void __real__Z9appendLogPN8platform12WindowObjectEPKc(platform::Window, const char*);
void __real__Z9recordHopP11RouteCursorjPKcj(RouteCursor*, std::uint32_t, const char*,
                                            std::uint32_t);
void __real__Z15markDestinationP11RouteCursorj(RouteCursor*, std::uint32_t);
void __real__ZN8platform14alertableSleepEj(std::uint32_t);
void* __real__ZN8platform11moduleEntryEPvPKc(void*, const char*);

void __wrap__Z9appendLogPN8platform12WindowObjectEPKc(platform::Window list, const char* text) {
    const double t0 = nowUs();
    __real__Z9appendLogPN8platform12WindowObjectEPKc(list, text);
    const double t1 = nowUs();
    if (std::strncmp(text, "Pinging ", 8) == 0) {
        timing = Timing{};
        timing.startUs = t1;
        return;
    }
    timing.logUs += t1 - t0;
    if (std::strncmp(text, "Traceroute complete", 19) == 0)
        timing.completeUs = t1;
}

void __wrap__Z9recordHopP11RouteCursorjPKcj(RouteCursor* cursor, std::uint32_t address,
                                            const char* text, std::uint32_t averageMs) {
    const double t0 = nowUs();
    __real__Z9recordHopP11RouteCursorjPKcj(cursor, address, text, averageMs);
    timing.treeUs += nowUs() - t0;
}

void __wrap__Z15markDestinationP11RouteCursorj(RouteCursor* cursor, std::uint32_t averageMs) {
    const double t0 = nowUs();
    __real__Z15markDestinationP11RouteCursorj(cursor, averageMs);
    timing.treeUs += nowUs() - t0;
}

IcmpSendEchoFn realSendEcho;

std::uint32_t timedSendEcho(IcmpHandle handle, std::uint32_t destination, const void* data,
                            std::uint16_t size, const IP_OPTION_INFORMATION* options, void* reply,
                            std::uint32_t replySize, std::uint32_t timeoutMs) {
    const double t0 = nowUs();
    const std::uint32_t n =
        realSendEcho(handle, destination, data, size, options, reply, replySize, timeoutMs);
    timing.echoUs += nowUs() - t0;
    return n;
}

// The tracer's own echo request is timed; the entry is looked up anew for
// every trace, as the tracer binds it.
void* __wrap__ZN8platform11moduleEntryEPvPKc(void* module, const char* name) {
    void* entry = __real__ZN8platform11moduleEntryEPvPKc(module, name);
    if (entry == nullptr || std::strcmp(name, "IcmpSendEcho") != 0)
        return entry;
    realSendEcho = reinterpret_cast<IcmpSendEchoFn>(entry);
    return reinterpret_cast<void*>(&timedSendEcho);
}

void __wrap__ZN8platform14alertableSleepEj(std::uint32_t ms) {
    const double t0 = nowUs();
    __real__ZN8platform14alertableSleepEj(ms);
    timing.pauseUs += nowUs() - t0;
    ++timing.pauses;
}
}

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Another tracer, run as a command on the same path.
struct Tool {
    const char* name;
    std::string command; // %s: the destination
};

// The median wall time in microseconds of `runs` runs of command, each of
// which must name the destination in its output; -1 when one does not.
double timeCommand(const std::string& command, const std::string& destination, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double t0 = nowUs();
        FILE* p = popen((command + " 2>&1").c_str(), "r");
        if (p == nullptr)
            return -1;
        std::string out;
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
            out.append(buf, n);
        const int status = pclose(p);
        times.push_back(nowUs() - t0);
        if (status != 0 || out.find(destination) == std::string::npos) {
            std::fprintf(stderr, "bench_trace: %s gave:\n%s", command.c_str(), out.c_str());
            return -1;
        }
    }
    return median(times);
}

struct Run {
    double traceUs, floorUs, overshootUs, logUs, treeUs, reportedUs;
    double wholeUs; // the whole TraceRoute call, socket layer to title
    int probes;
};

// One trace; 1 when it reached the destination with replies only.
int traceOnce(platform::Window window, const char* destination, int hops, Run* run) {
    platform::listResetContent(platform::dialogItem(window, res::LogPane));
    timing = Timing{};
    const double t0 = nowUs();
    if (TraceRoute(window, destination) != 1 || timing.completeUs == 0)
        return 0;
    run->wholeUs = nowUs() - t0;
    const std::vector<std::string> lines = harness::logLines(window);
    static const std::regex reply(R"(Reply from [0-9.]+: bytes=\d+ time=(\d+)ms .*)");
    double reportedUs = 0;
    int probes = 0;
    for (const std::string& line : lines) {
        std::smatch m;
        if (!std::regex_match(line, m, reply))
            continue;
        reportedUs += 1000.0 * std::stod(m[1]);
        ++probes;
    }
    if (probes != hops || static_cast<int>(lines.size()) != hops + 2)
        return 0;
    run->probes = probes;
    run->traceUs = timing.completeUs - timing.startUs;
    run->floorUs = (probes - 1) * 10000.0 + timing.echoUs;
    run->reportedUs = reportedUs;
    run->overshootUs = timing.pauseUs - timing.pauses * 10000.0;
    run->logUs = timing.logUs;
    run->treeUs = timing.treeUs;
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    int traces = 30;
    bool compare = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--compare") == 0)
            compare = true;
        else
            traces = std::max(1, std::atoi(argv[i]));
    }
    constexpr int kRouters = 7; // r1 r2 r3, seven more and the destination
    const std::string missing = netlab::missingPrerequisite();
    if (!missing.empty()) {
        std::fprintf(stderr, "bench_trace: %s\n", missing.c_str());
        return 2;
    }
    netlab::Network net;
    std::string error;
    int home = -1;
    if (!netlab::buildNetwork(&net, &error) || !netlab::addLongPath(&net, kRouters, &error) ||
        !netlab::enterClient(net, &home, &error)) {
        std::fprintf(stderr, "bench_trace: no test network:\n%s", error.c_str());
        netlab::tearDown(&net);
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char config[] = "/tmp/hopskein-bench-XXXXXX";
    if (mkdtemp(config))
        setenv("XDG_CONFIG_HOME", config, 1);
    platform::test::startApplication();

    const std::string destination = netlab::longPathDestination(kRouters);
    const int hops = kRouters + 4;
    std::vector<Run> runs;
    harness::runWithWorker([&](platform::Window window) {
        SettingsValues.Timeout = 1000;
        SettingsValues.MaxTimeout = 5;
        SettingsValues.DoDNS = 0;
        Run run{};
        traceOnce(window, destination.c_str(), hops, &run); // warm-up: the tree's nodes
        for (int i = 0; i < traces; ++i)
            if (traceOnce(window, destination.c_str(), hops, &run))
                runs.push_back(run);
    });
    // The other tracers on the same path, from the same namespace.
    const Tool tools[] = {
        {"traceroute -I", "traceroute -I -n -q 1 -w 1 " + destination},
        {"tracepath", "tracepath -n " + destination},
        {"mtr --report", "mtr --report --report-cycles 1 --no-dns " + destination},
    };
    std::vector<std::pair<const char*, double>> compared;
    if (compare)
        for (const Tool& tool : tools)
            compared.push_back({tool.name, timeCommand(tool.command, destination, 5)});
    netlab::leaveClient(home);
    netlab::tearDown(&net);
    rmdir(config);
    if (runs.empty()) {
        std::fprintf(stderr, "bench_trace: no trace reached %s\n", destination.c_str());
        return 1;
    }

    std::vector<double> ratios, trace, floor, overshoot, log, tree, rest, echo, reported, whole;
    for (const Run& r : runs) {
        ratios.push_back(r.traceUs / r.floorUs);
        trace.push_back(r.traceUs);
        floor.push_back(r.floorUs);
        overshoot.push_back(r.overshootUs);
        echo.push_back(r.floorUs - (r.probes - 1) * 10000.0);
        reported.push_back(r.reportedUs);
        whole.push_back(r.wholeUs);
        log.push_back(r.logUs);
        tree.push_back(r.treeUs);
        rest.push_back(r.traceUs - r.floorUs - r.overshootUs - r.logUs - r.treeUs);
    }
    std::printf("trace start line to complete line: median %.0f us, floor %.0f us (%d probes)\n",
                median(trace), median(floor), runs.front().probes);
    std::printf("round trips per trace: median %.0f us measured, %.0f us as the replies report "
                "them\n",
                median(echo), median(reported));
    std::printf("beyond the floor, medians per trace: pause overshoot %.0f us, log lines %.0f us, "
                "tree %.0f us, the tracer's loop %.0f us\n",
                median(overshoot), median(log), median(tree), median(rest));
    std::printf("ratio: min %.3f  median %.3f  max %.3f\n",
                *std::min_element(ratios.begin(), ratios.end()), median(ratios),
                *std::max_element(ratios.begin(), ratios.end()));
    for (const auto& [name, us] : compared) {
        if (us < 0)
            std::printf("%-14s did not reach %s\n", name, destination.c_str());
        else
            std::printf("%-14s whole trace median %8.0f us; Hopskein's whole trace %8.0f us, "
                        "ratio %.2f\n",
                        name, us, median(whole), median(whole) / us);
    }
    std::printf("bench_trace: median ratio %.2f over %zu traces of %d hops\n", median(ratios),
                runs.size(), hops);
    return 0;
}
