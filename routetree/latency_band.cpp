// The band boundaries of averaged response times.
#include "routetree/latency_band.h"

int latencyBand(std::uint32_t ms) {
    if (ms < 200)
        return 0;
    if (ms < 400)
        return 1;
    if (ms < 600)
        return 2;
    if (ms < 800)
        return 3;
    return 4;
}
