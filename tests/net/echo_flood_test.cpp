// Under a flood of unrelated ICMP and beside a second tracer, every answer
// icmp.so returns belongs to the request it was given.
#include "tests/net/echo_fixture.h"

#include <atomic>
#include <cstdio>
#include <thread>

using namespace netlab;

namespace {

constexpr int kProbes = 10000;

struct Tally {
    std::uint32_t probes = 0;
    std::uint32_t wrong = 0; // an answer that is not the one expected
    std::uint32_t none = 0;  // no answer at all
};

void tally(Tally* t, const ProbeResult& r, const Expected& e) {
    t->probes++;
    if (r.count == 0)
        t->none++;
    else if (!answers(r, e))
        t->wrong++;
}

// The second tracer: its own handle, other destinations, until told to stop.
void secondTracer(const EchoApi& api, const std::atomic<bool>* stop, Tally* t) {
    const Expected route[] = {{kDestB, 1, kRouter1, 11013, 64},
                              {kDestB, 2, kRouter2, 11013, 63},
                              {kDestB, 4, kDestB, 0, 61},
                              {kRejecting, 64, kRejecting, 11003, 61}};
    IcmpHandle h = api.create();
    if (h == ICMP_INVALID_HANDLE) {
        t->wrong = 1;
        return;
    }
    for (unsigned i = 0; !stop->load(); i++) {
        const Expected& e = route[i % 4];
        tally(t, probe(api, h, e.destination, e.probeTtl, 2000), e);
    }
    api.close(h);
}

class EchoFlood : public EchoNetwork {};

TEST_P(EchoFlood, NoAnswerIsMisattributedOverTenThousandProbes) {
    pid_t flood = startFlood(&net);
    ASSERT_GT(flood, 0);
    Tally first, second;
    std::string bytes = runWithHandle([&](const EchoApi& api, IcmpHandle h, std::string* out) {
        const Expected route[] = {{kDestA, 1, kRouter1, 11013, 64},
                                  {kDestA, 2, kRouter2, 11013, 63},
                                  {kDestA, 3, kRouter3, 11013, 62},
                                  {kDestA, 4, kDestA, 0, 61}};
        std::atomic<bool> stop{false};
        std::thread other(secondTracer, std::cref(api), &stop, &second);
        for (int i = 0; i < kProbes; i++) {
            const Expected& e = route[i % 4];
            tally(&first, probe(api, h, e.destination, e.probeTtl, 2000), e);
        }
        stop = true;
        other.join();
        out->append(reinterpret_cast<const char*>(&first), sizeof first);
        out->append(reinterpret_cast<const char*>(&second), sizeof second);
    });
    stopDaemon(&net, flood);
    ASSERT_EQ(bytes.size(), 2 * sizeof(Tally));
    std::memcpy(&first, bytes.data(), sizeof first);
    std::memcpy(&second, bytes.data() + sizeof first, sizeof second);
    // A socket buffer that overflows while a busy machine keeps the tracer
    // waiting may lose an answer now and then; it must never mistake one.
    EXPECT_EQ(first.probes, static_cast<std::uint32_t>(kProbes));
    EXPECT_EQ(first.wrong, 0u);
    EXPECT_LE(first.none, first.probes / 100);
    EXPECT_GT(second.probes, 100u);
    EXPECT_EQ(second.wrong, 0u);
    EXPECT_LE(second.none, second.probes / 100);
    std::printf("first tracer %u probes, %u unanswered; second tracer %u probes, %u unanswered\n",
                first.probes, first.none, second.probes, second.none);
}

INSTANTIATE_TEST_SUITE_P(Ways, EchoFlood, ::testing::Values(Way::Ping, Way::Raw, Way::Helper),
                         wayParamName);

} // namespace
