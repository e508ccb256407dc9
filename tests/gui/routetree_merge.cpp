// The route tree in the real main window, driven from a worker thread the
// way the tracer drives it: merging traces, images, expansion, lookups.
#include "app_harness.h"

#include "platform/sockets.h"
#include "platform/ui/ui_test.h"
#include "resources/resource.h"
#include "routetree/route_tree.h"
#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace platform;
using harness::dumpTree;
using harness::traceHops;

namespace {

// The settings a test starts from, set after the window loaded its own.
void useSettings(std::uint32_t maxExpand, std::uint32_t doDns) {
    SettingsValues.MaxExpand = maxExpand;
    SettingsValues.DoDNS = doDns;
}

Window viewOf(Window window) {
    return dialogItem(window, res::RouteTreeView);
}

} // namespace

TEST(BandImages, HeldIndexesFollowTheBandOfBothKinds) {
    harness::runMainWindow([](Window) {
        ASSERT_EQ(imageListCount(BandImages), 10);
        const std::uint32_t times[] = {0, 199, 200, 399, 400, 599, 600, 799, 800, 4294967295u};
        for (std::uint32_t ms : times) {
            EXPECT_EQ(hopBandImage(ms), latencyBand(ms)) << ms;
            EXPECT_EQ(destinationBandImage(ms), 5 + latencyBand(ms)) << ms;
        }
    });
}

TEST(RouteTree, BeforeAnyTraceOnlyTheRootStandsWithoutExpandButton) {
    harness::runWithWorker([](Window window) {
        EXPECT_EQ(dumpTree(window), "<LocalHost> [0]\n");
        EXPECT_EQ(treeCount(viewOf(window)), 1);
        traceHops(window, {}, "192.0.2.9"); // a trace without replies changes nothing
        EXPECT_EQ(treeCount(viewOf(window)), 1);
    });
}

TEST(RouteTree, FirstTraceOpensAndSelectsEachNewNodeAndMarksTheDestination) {
    harness::runWithWorker([](Window window) {
        useSettings(32, 0);
        traceHops(window, {{"192.0.2.1", 5}, {"192.0.2.2", 505}, {"198.51.100.9", 900}},
                  "198.51.100.9");
        EXPECT_EQ(dumpTree(window), "<LocalHost> [0] + open\n"
                                    "  (192.0.2.1) [0] + open\n"
                                    "    (192.0.2.2) [2] + open\n"
                                    "      (198.51.100.9) [9] sel\n");
        // What a screen reader tells of the destination node's picture.
        TreeItem last = treeSelection(viewOf(window));
        EXPECT_EQ(treeItemDescription(viewOf(window), last),
                  "800 - ???ms Response time from Destination");
    });
}

TEST(RouteTree, TracesMergeWhileTheirAddressesStandAndBranchAtTheFirstNewOne) {
    harness::runWithWorker([](Window window) {
        useSettings(32, 0);
        traceHops(window, {{"192.0.2.1", 1}, {"192.0.2.2", 1}, {"192.0.2.3", 1}, {"192.0.2.50", 1}},
                  "192.0.2.50");
        // Shares three hops, rewrites their images from its own times, then
        // branches; a later address of the first branch is not matched.
        traceHops(window,
                  {{"192.0.2.1", 250},
                   {"192.0.2.2", 450},
                   {"192.0.2.3", 650},
                   {"203.0.113.4", 1},
                   {"192.0.2.50", 1}},
                  "203.0.113.77");
        EXPECT_EQ(dumpTree(window), "<LocalHost> [0] + open\n"
                                    "  (192.0.2.1) [1] + open\n"
                                    "    (192.0.2.2) [2] + open\n"
                                    "      (192.0.2.3) [3] + open\n"
                                    "        (192.0.2.50) [5]\n"
                                    "        (203.0.113.4) [0] + open\n"
                                    "          (192.0.2.50) [0] sel\n");
        // The first route again: nothing inserted; passing through the old
        // destination gives it a hop image, and the new last node is the
        // destination.
        const int nodes = treeCount(viewOf(window));
        traceHops(window, {{"192.0.2.1", 1}, {"192.0.2.2", 1}, {"192.0.2.3", 1}, {"192.0.2.50", 1}},
                  "192.0.2.3");
        EXPECT_EQ(treeCount(viewOf(window)), nodes);
        EXPECT_EQ(dumpTree(window), "<LocalHost> [0] + open\n"
                                    "  (192.0.2.1) [0] + open\n"
                                    "    (192.0.2.2) [0] + open\n"
                                    "      (192.0.2.3) [5] + open\n"
                                    "        (192.0.2.50) [0] sel\n"
                                    "        (203.0.113.4) [0] + open\n"
                                    "          (192.0.2.50) [0]\n");
    });
}

TEST(RouteTree, RepeatedRouterStandsTwiceAndDestinationMidTraceKeepsChildren) {
    harness::runWithWorker([](Window window) {
        useSettings(32, 0);
        // The destination answers with an error first (marked, trace goes
        // on below it), then one router answers twice in a row.
        traceHops(window, {{"192.0.2.8", 900}, {"192.0.2.1", 1}, {"192.0.2.1", 1}}, "192.0.2.8");
        EXPECT_EQ(dumpTree(window), "<LocalHost> [0] + open\n"
                                    "  (192.0.2.8) [9] + open\n"
                                    "    (192.0.2.1) [0] + open\n"
                                    "      (192.0.2.1) [0] sel\n");
    });
}

TEST(RouteTree, SiblingsStandInByteOrderOfTheirLabels) {
    harness::runWithWorker([](Window window) {
        useSettings(32, 0);
        for (const char* first : {"9.0.0.1", "1.2.3.5", "10.0.0.1", "1.2.3.40", "1.2.3.4"})
            traceHops(window, {{first, 1}}, "");
        EXPECT_EQ(dumpTree(window), "<LocalHost> [0] + open\n"
                                    "  (1.2.3.4) [0] sel\n"
                                    "  (1.2.3.40) [0]\n"
                                    "  (1.2.3.5) [0]\n"
                                    "  (10.0.0.1) [0]\n"
                                    "  (9.0.0.1) [0]\n");
    });
}

TEST(RouteTree, MaxExpandLimitsOpeningAndSelectingToTheFirstLevels) {
    struct Case {
        std::uint32_t maxExpand;
        const char* tree;
    };
    const Case cases[] = {
        {0, "<LocalHost> [0] +\n"
            "  (192.0.2.1) [0] +\n"
            "    (192.0.2.2) [0] +\n"
            "      (192.0.2.3) [0] +\n"
            "        (192.0.2.4) [0]\n"},
        {0x80000000u, "<LocalHost> [0] +\n"
                      "  (192.0.2.1) [0] +\n"
                      "    (192.0.2.2) [0] +\n"
                      "      (192.0.2.3) [0] +\n"
                      "        (192.0.2.4) [0]\n"},
        {3, "<LocalHost> [0] + open\n"
            "  (192.0.2.1) [0] + open\n"
            "    (192.0.2.2) [0] + open\n"
            "      (192.0.2.3) [0] + sel\n"
            "        (192.0.2.4) [0]\n"},
    };
    for (const Case& c : cases) {
        harness::runWithWorker([&](Window window) {
            useSettings(c.maxExpand, 0);
            traceHops(window,
                      {{"192.0.2.1", 1}, {"192.0.2.2", 1}, {"192.0.2.3", 1}, {"192.0.2.4", 1}}, "");
            EXPECT_EQ(dumpTree(window), c.tree) << "MaxExpand " << c.maxExpand;
        });
    }
}

TEST(RouteTree, LookupsLabelEachNodeOnceFromWhenDoDnsIsOn) {
    if (!harness::networkIsolated) {
        if (std::getenv("CI"))
            FAIL() << "CI runs as root and must isolate the reverse lookups";
        GTEST_SKIP() << "needs root: the failed lookups must not reach the system's resolver";
    }
    harness::runWithWorker([](Window window) {
        // Off: plain labels. Switched on mid-trace: only later replies are
        // looked up. 127.0.0.1 is named by the hosts file; the documentation
        // range has no names, so its lookup fails and is still recorded.
        useSettings(32, 0);
        RouteCursor cursor = routeCursorFor(window);
        ASSERT_EQ(socketsStart(), 0);
        startAtRoot(&cursor);
        recordHop(&cursor, parseDottedAddress("127.0.0.1"), "127.0.0.1", 1);
        SettingsValues.DoDNS = 1;
        recordHop(&cursor, parseDottedAddress("127.0.0.1"), "127.0.0.1", 1);
        recordHop(&cursor, parseDottedAddress("192.0.2.6"), "192.0.2.6", 1);
        socketsEnd();
        EXPECT_EQ(dumpTree(window), "<LocalHost> [0] + open\n"
                                    "  (127.0.0.1) [0] + open\n"
                                    "    (127.0.0.1) localhost [0] + open dns\n"
                                    "      (192.0.2.6) [0] dns sel\n");
        // A later trace with DoDNS on looks up the node that had none, and
        // leaves alone a node already looked up: here one whose earlier
        // lookup found nothing, although a name would be found now.
        TreeItemFields done;
        done.mask = TVIF_TEXT;
        done.text = "(127.0.0.1)";
        TreeItem first = treeChild(viewOf(window), rootNode);
        TreeItem second = treeChild(viewOf(window), first);
        treeSetItem(viewOf(window), second, done);
        traceHops(window, {{"127.0.0.1", 1}, {"127.0.0.1", 1}, {"192.0.2.6", 1}}, "");
        EXPECT_EQ(dumpTree(window), "<LocalHost> [0] + open\n"
                                    "  (127.0.0.1) localhost [0] + open dns\n"
                                    "    (127.0.0.1) [0] + open dns\n"
                                    "      (192.0.2.6) [0] dns sel\n");
    });
}

TEST(RouteTree, LabelCutAt255IsStillFoundByItsAddress) {
    harness::runWithWorker([](Window window) {
        useSettings(32, 0);
        traceHops(window, {{"192.0.2.5", 1}}, "");
        TreeItem node = treeChild(viewOf(window), rootNode);
        TreeItemFields longName;
        longName.mask = TVIF_TEXT;
        longName.text = lookupHopLabel("192.0.2.5", std::string(300, 'n').c_str());
        treeSetItem(viewOf(window), node, longName);
        EXPECT_EQ(findChildByAddress(viewOf(window), rootNode, "192.0.2.5"), node);
        EXPECT_EQ(findChildByAddress(viewOf(window), rootNode, "192.0.2.50"), nullptr);
        EXPECT_EQ(findChildByAddress(viewOf(window), rootNode, "192.0.2."), nullptr);
        traceHops(window, {{"192.0.2.5", 1}}, "");
        EXPECT_EQ(treeCount(viewOf(window)), 2);
    });
}

TEST(RouteTree, EachSelectedNodeIsScrolledIntoView) {
    harness::runWithWorker([](Window window) {
        useSettings(64, 0);
        std::vector<std::string> texts;
        for (int i = 1; i <= 40; i++)
            texts.push_back("198.51.100." + std::to_string(i));
        std::vector<harness::Hop> hops;
        for (const std::string& t : texts)
            hops.push_back({t.c_str(), 1});
        traceHops(window, hops, "");
        TreeItem last = treeSelection(viewOf(window));
        // The user scrolls back to the top; the next trace over the same
        // route brings its node back into view.
        harness::onUi([&] {
            EXPECT_EQ(test::treeItemVisible(viewOf(window), last), 1);
            treeSelect(viewOf(window), rootNode);
            EXPECT_EQ(test::treeItemVisible(viewOf(window), last), 0);
        });
        traceHops(window, hops, "");
        EXPECT_EQ(treeSelection(viewOf(window)), last);
        harness::onUi([&] { EXPECT_EQ(test::treeItemVisible(viewOf(window), last), 1); });
    });
}

// A revisit without lookup and the destination mark write the images alone:
// a label, children flag and item value set beforehand all stay.
TEST(RouteTree, RevisitAndDestinationWriteOnlyTheImages) {
    harness::runWithWorker([](Window window) {
        useSettings(32, 0);
        traceHops(window, {{"192.0.2.1", 1}}, "");
        TreeItem node = treeChild(viewOf(window), rootNode);
        TreeItemFields set;
        set.mask = TVIF_TEXT | TVIF_CHILDREN;
        set.text = "(192.0.2.1) kept";
        set.children = 1;
        treeSetItem(viewOf(window), node, set);
        traceHops(window, {{"192.0.2.1", 450}}, "192.0.2.1");
        EXPECT_EQ(dumpTree(window), "<LocalHost> [0] + open\n"
                                    "  (192.0.2.1) kept [7] + sel\n");
    });
}
