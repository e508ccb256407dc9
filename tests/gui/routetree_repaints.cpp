// The route tree's own repaints and the image half of the writes after a
// reverse lookup, in the real main window. Lookups are scripted
// (scripted_lookups.h), so that a test can act while one is under way, as
// the user may when a name server is slow.
#include "app_harness.h"
#include "scripted_lookups.h"

#include "platform/sockets.h"
#include "platform/ui/ui_test.h"
#include "resources/resource.h"
#include "routetree/route_tree.h"
#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;
using harness::dumpTree;

namespace {

Window viewOf(Window window) {
    return dialogItem(window, res::RouteTreeView);
}

// One trace on the UI thread itself: the window's loop serves nothing while
// a reply is merged, so every paint counted during recordHop is one that
// recordHop forced, none a later redraw of the view's own. The paints of
// each reply, in order.
std::vector<int> forcedPaints(Window window, const std::vector<const char*>& hops) {
    Window view = viewOf(window);
    std::vector<int> paints;
    EXPECT_EQ(socketsStart(), 0);
    RouteCursor cursor = routeCursorFor(window);
    startAtRoot(&cursor);
    for (const char* hop : hops) {
        const int before = test::paintCount(view);
        recordHop(&cursor, parseDottedAddress(hop), hop, 1);
        paints.push_back(test::paintCount(view) - before);
    }
    socketsEnd();
    return paints;
}

constexpr std::uint32_t kUnchanged = 0xFFFFFFFFu;

} // namespace

// Within MaxExpand each reply repaints the whole view once, and a new
// node's lookup once more; MaxExpand is read again after the lookup, so a
// change made meanwhile counts; a revisit's lookup write repaints nothing.
TEST(RouteTreeRepaints, OnePerReplyWithinMaxExpandAndOneAfterANewNodesLookup) {
    struct Trace {
        std::uint32_t doDns;
        std::vector<int> paints; // of the replies 192.0.2.1, .2, .3
    };
    struct Case {
        const char* what;
        std::uint32_t maxExpand;
        std::uint32_t maxExpandDuringLookups; // kUnchanged: left alone
        std::vector<Trace> traces;            // over the same route
    };
    const Case cases[] = {
        {"new nodes, then revisits", 32, kUnchanged, {{0, {1, 1, 1}}, {0, {1, 1, 1}}}},
        {"MaxExpand 0", 0, kUnchanged, {{0, {0, 0, 0}}, {0, {0, 0, 0}}}},
        {"MaxExpand 2", 2, kUnchanged, {{0, {1, 1, 0}}, {0, {1, 1, 0}}}},
        {"MaxExpand 2^31 is negative", 0x80000000u, kUnchanged, {{0, {0, 0, 0}}}},
        {"lookups of new nodes, then revisits looked up already",
         2,
         kUnchanged,
         {{1, {2, 2, 0}}, {1, {1, 1, 0}}}},
        {"revisits looked up for the first time", 32, kUnchanged, {{0, {1, 1, 1}}, {1, {1, 1, 1}}}},
        {"MaxExpand lowered to 0 during each lookup", 32, 0, {{1, {1, 0, 0}}}},
        {"MaxExpand raised to 32 during each lookup", 0, 32, {{1, {1, 2, 2}}}},
    };
    for (const Case& c : cases) {
        lookups::Scripted scripted({{}, [&c](const std::string&) {
                                        if (c.maxExpandDuringLookups != kUnchanged)
                                            SettingsValues.MaxExpand = c.maxExpandDuringLookups;
                                    }});
        harness::runMainWindow([&c](Window window) {
            // Painting starts once the shown window is on the screen.
            ASSERT_TRUE(test::waitUntil([&] { return test::paintCount(viewOf(window)) > 0; }));
            SettingsValues.MaxExpand = c.maxExpand;
            int n = 0;
            for (const Trace& t : c.traces) {
                SettingsValues.DoDNS = t.doDns;
                EXPECT_EQ(forcedPaints(window, {"192.0.2.1", "192.0.2.2", "192.0.2.3"}), t.paints)
                    << c.what << ", trace " << ++n;
            }
        });
    }
}

// The write after a lookup: a revisit's carries the image of this reply,
// also over a destination image; a new node's carries the label and dnsDone
// alone, so an image set meanwhile stays. The image is set to 7 (band 2 of
// the destination images) while the name is looked up.
TEST(RouteTreeLookups, RevisitWriteTakesTheReplysImageANewNodesWriteLeavesItsImage) {
    struct Case {
        const char* what;
        bool visitedBefore; // first as a destination of 900 ms, without lookup
        const char* tree;
    };
    const Case cases[] = {
        {"revisit of a destination", true,
         "<LocalHost> [0] + open\n"
         "  (192.0.2.1) r1.example [2] dns sel\n"},
        {"new node", false,
         "<LocalHost> [0] + open\n"
         "  (192.0.2.1) r1.example [7] dns sel\n"},
    };
    for (const Case& c : cases) {
        harness::runWithWorker([&c](Window window) {
            SettingsValues.MaxExpand = 32;
            SettingsValues.DoDNS = 0;
            if (c.visitedBefore)
                harness::traceHops(window, {{"192.0.2.1", 900}}, "192.0.2.1");
            lookups::Scripted scripted(
                {{{"192.0.2.1", "r1.example"}}, [window](const std::string&) {
                     TreeItemFields image;
                     image.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
                     image.image = image.selectedImage = 7;
                     treeSetItem(viewOf(window), treeChild(viewOf(window), rootNode), image);
                 }});
            SettingsValues.DoDNS = 1;
            harness::traceHops(window, {{"192.0.2.1", 450}}, "");
            EXPECT_EQ(dumpTree(window), c.tree) << c.what;
            EXPECT_EQ(lookups::asked(), std::vector<std::string>{"192.0.2.1"}) << c.what;
        });
    }
}
