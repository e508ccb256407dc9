// Latency bands: the five classes of averaged response time that choose a
// node's image. Pure logic; the images themselves are in route_tree.h.
#pragma once

#include <cstdint>

// The number of bands; band 0 is the fastest.
inline constexpr int kBandCount = 5;

// The band of an averaged response time: 0 below 200 ms, 1 below 400, 2 below
// 600, 3 below 800, 4 from 800 up to the largest count. Each bound is the
// first value of the higher band.
int latencyBand(std::uint32_t ms);
