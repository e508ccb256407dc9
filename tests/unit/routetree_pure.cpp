// Band boundaries and node labels of the route tree, without a window.
#include "routetree/hop_label.h"
#include "routetree/latency_band.h"

#include <gtest/gtest.h>

#include <string>

// Bands are 200 ms wide up to 800, where the last one is open: 4294967295 still gives 4, so a
// plain division by 200 without a cap would fail here.
TEST(LatencyBand, EachBoundIsTheFirstValueOfTheHigherBand) {
    struct Case {
        std::uint32_t ms;
        int band;
    };
    const Case cases[] = {{0, 0},   {199, 0}, {200, 1}, {399, 1}, {400, 2},        {599, 2},
                          {600, 3}, {799, 3}, {800, 4}, {801, 4}, {4294967295u, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(latencyBand(c.ms), c.band) << c.ms << " ms";
}

// The first character is dropped whatever it is, so "<LocalHost>" loses its '<' but keeps the '>',
// as only ')' ends an address. An empty label has no character to drop and must still give an
// empty address.
TEST(HopLabel, AddressIsBetweenFirstCharacterAndFirstParenthesis) {
    struct Case {
        const char* label;
        const char* address;
    };
    const Case cases[] = {
        {"(192.0.2.1)", "192.0.2.1"},
        {"(192.0.2.1) router.example", "192.0.2.1"},
        {"(192.0.2.1) odd)name", "192.0.2.1"},
        {"(192.0.2.1", "192.0.2.1"}, // no ')' at all: the rest of the label
        {"<LocalHost>", "LocalHost>"},
        {"(", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(labelAddress(c.label), c.address) << c.label;
}

TEST(HopLabel, LookupLabelCarriesNameOrStaysPlain) {
    EXPECT_EQ(plainHopLabel("198.51.100.7"), "(198.51.100.7)");
    EXPECT_EQ(lookupHopLabel("198.51.100.7", "gw.example"), "(198.51.100.7) gw.example");
    EXPECT_EQ(lookupHopLabel("198.51.100.7", nullptr), "(198.51.100.7)");
    // A name is shown as it stands, never read as a format.
    EXPECT_EQ(lookupHopLabel("198.51.100.7", "%s%n"), "(198.51.100.7) %s%n");
}

TEST(HopLabel, LongNameIsCutTo255AndKeepsItsAddress) {
    const std::string name(300, 'n');
    const std::string label = lookupHopLabel("203.0.113.255", name.c_str());
    EXPECT_EQ(label.size(), 255u);
    EXPECT_EQ(label.substr(0, 17), "(203.0.113.255) n");
    EXPECT_EQ(labelAddress(label), "203.0.113.255");
}
