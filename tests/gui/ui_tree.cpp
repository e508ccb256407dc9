// The tree view: sorted insert in byte order, field writes by mask, the
// sibling walk, expand and select, repaint from a worker, image legends.
#include "ui_recorder.h"

#include "resources/resource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace platform;

namespace {

// Drives the tree view through the platform's calls while a dialog is running, and reads the
// results back through the same calls or the test helpers. A test looks the view up by its control
// id, fills it with nodes and then checks order, fields, selection, painting or descriptions. Node
// handles belong to the view inside that run, so they are used only within the callback. The
// fixture clears the shared recorder before each tree test; the closing paint-count test stands
// outside it and covers other row views as well.
class Tree : public testing::Test {
protected:
    void SetUp() override { recorder::clear(); }
};

// Masks only text and param, so the image and children fields are not part of the write. The label
// passes through the sorted insert, which alone decides the place among the siblings.
TreeItem insert(Window view, TreeItem parent, const char* label, std::intptr_t param = 0) {
    TreeItemFields f;
    f.mask = TVIF_TEXT | TVIF_PARAM;
    f.text = label;
    f.param = param;
    return treeInsertSorted(view, parent, f);
}

// Follows the sibling chain from the first child until it gives null, so the labels come in the
// view's own order and a childless parent yields an empty vector. The mask must be set before each
// read, since it names the fields wanted.
std::vector<std::string> childLabels(Window view, TreeItem parent) {
    std::vector<std::string> out;
    for (TreeItem c = treeChild(view, parent); c; c = treeNextSibling(view, c)) {
        TreeItemFields f;
        f.mask = TVIF_TEXT;
        treeGetItem(view, c, &f);
        out.push_back(f.text);
    }
    return out;
}

TEST_F(Tree, ChildrenStandInByteOrderOfTheirLabelsEqualOnesAfter) {
    recorder::run(res::MainDialog, [](Window d) {
        Window view = dialogItem(d, res::RouteTreeView);
        TreeItem root = insert(view, nullptr, "<LocalHost>");
        for (const char* l :
             {"(9.0.0.1)", "(10.0.0.1)", "(1.2.3.5)", "(1.2.3.40)", "(1.2.3.4)", "(a)", "(B)"})
            insert(view, root, l);
        // Equal labels cannot be told apart by text, so the handle of this later insert is kept
        // for the comparison below.
        TreeItem first = insert(view, root, "(9.0.0.1)", 1);
        EXPECT_EQ(childLabels(view, root),
                  (std::vector<std::string>{"(1.2.3.4)", "(1.2.3.40)", "(1.2.3.5)", "(10.0.0.1)",
                                            "(9.0.0.1)", "(9.0.0.1)", "(B)", "(a)"}));
        // The second "(9.0.0.1)" stands after the first.
        TreeItem nine = treeChild(view, root);
        // Four steps from index 0 reach index 4, the earlier of the twins; its next sibling must
        // be the later one.
        for (int i = 0; i < 4; ++i)
            nine = treeNextSibling(view, nine);
        EXPECT_EQ(treeNextSibling(view, nine), first);
        EXPECT_EQ(treeParent(view, first), root);
        EXPECT_EQ(treeRoot(view), root);
        // The root, seven children from the loop and the duplicate make nine, although the root
        // was not expanded.
        EXPECT_EQ(treeCount(view), 9);
        treeDeleteAll(view);
        EXPECT_EQ(treeRoot(view), nullptr);
        EXPECT_EQ(treeCount(view), 0);
    });
}

TEST_F(Tree, AWriteChangesTheMaskedFieldsAndNoOthers) {
    recorder::run(res::MainDialog, [](Window d) {
        Window view = dialogItem(d, res::RouteTreeView);
        TreeItemFields all;
        all.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_PARAM;
        all.text = "(192.0.2.1)";
        all.image = all.selectedImage = 2;
        TreeItem item = treeInsertSorted(view, nullptr, all);
        struct Case {
            std::uint32_t mask;
            TreeItemFields expect;
        };
        TreeItemFields write;
        write.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        write.image = write.selectedImage = 7;
        // Text and param are filled in but left out of the mask, so neither may reach the node.
        write.text = "ignored";
        write.param = 9;
        ASSERT_EQ(treeSetItem(view, item, write), 1);
        TreeItemFields got;
        got.mask = all.mask;
        ASSERT_EQ(treeGetItem(view, item, &got), 1);
        EXPECT_EQ(got.text, "(192.0.2.1)");
        EXPECT_EQ(got.image, 7);
        EXPECT_EQ(got.selectedImage, 7);
        EXPECT_EQ(got.param, 0);
        // The masks now swap roles: the param of 9 ignored before is stored this time, while the
        // image must stay 7.
        write.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
        // 12 characters plus 300 make 312, which the view cuts to 255.
        write.text = std::string("(192.0.2.1) ") + std::string(300, 'h');
        write.children = 1;
        treeSetItem(view, item, write);
        treeGetItem(view, item, &got);
        EXPECT_EQ(got.text.size(), 255u);
        EXPECT_EQ(got.image, 7);
        EXPECT_EQ(got.param, 9);
        EXPECT_EQ(got.children, 1);
        EXPECT_EQ(treeSetItem(view, nullptr, write), 0);
    });
}

// Selecting a deep node opens every collapsed node above it and scrolls it
// into view; expanding keeps an open node open.
TEST_F(Tree, SelectOpensTheAncestorsAndScrollsTheNodeIntoView) {
    recorder::run(res::MainDialog, [](Window d) {
        Window view = dialogItem(d, res::RouteTreeView);
        TreeItem root = insert(view, nullptr, "<LocalHost>");
        TreeItem parent = root, deep = nullptr;
        // Each node goes under the one before it, giving a chain 40 levels deep below the root,
        // too long for the view to show at once.
        for (int i = 0; i < 40; ++i)
            parent = deep = insert(view, parent, ("(10.0.0." + std::to_string(i) + ")").c_str());
        EXPECT_EQ(treeIsExpanded(view, root), 0);
        EXPECT_EQ(test::treeItemVisible(view, deep), 0);
        ASSERT_EQ(treeSelect(view, deep), 1);
        EXPECT_EQ(treeSelection(view), deep);
        EXPECT_EQ(treeIsExpanded(view, root), 1);
        EXPECT_EQ(treeIsExpanded(view, treeParent(view, deep)), 1);
        EXPECT_EQ(treeIsExpanded(view, deep), 0);
        EXPECT_EQ(test::treeItemVisible(view, deep), 1);
        // The root out of sight shows that the view really scrolled.
        EXPECT_EQ(test::treeItemVisible(view, root), 0);
        EXPECT_TRUE(test::verticalScrollBar(view).shown);
        EXPECT_EQ(treeExpand(view, root), 1);
        EXPECT_EQ(treeIsExpanded(view, root), 1);
    });
}

TEST_F(Tree, RepaintFromAWorkerReturnsAfterThePaint) {
    recorder::run(res::MainDialog, [](Window d) {
        Window view = dialogItem(d, res::RouteTreeView);
        insert(view, nullptr, "<LocalHost>");
        std::atomic<bool> done{false};
        int before = 0, after = 0;
        std::thread worker([&] {
            before = test::paintCount(view);
            invalidateRect(view, nullptr, 1);
            updateWindow(view);
            after = test::paintCount(view);
            done = true;
        });
        // The wait has to keep serving events here: the worker's calls run on this thread, so
        // joining straight away would leave both threads waiting for each other.
        EXPECT_TRUE(test::waitUntil([&] { return done.load(); }));
        worker.join();
        // The plain counters are read only after the join, which orders them behind the worker's
        // writes.
        EXPECT_GT(after, before);
    });
}

// A node's accessible description is the legend text of its image; a view
// whose image list went away shows no images and describes none.
TEST_F(Tree, NodesAreDescribedByTheirImagesLegend) {
    // Icons are numbered as they are added, so the hop icons take the first BandCount indexes and
    // the destination icons follow.
    ImageList images = imageListCreate(16, 16, ILC_COLOR16, 11, 11);
    for (int i = 0; i < res::BandCount; ++i)
        imageListAddIcon(images, loadIcon(moduleInstance(), res::HopIcon0 + i));
    for (int i = 0; i < res::BandCount; ++i)
        imageListAddIcon(images, loadIcon(moduleInstance(), res::DestinationIcon0 + i));
    recorder::run(res::MainDialog, [images](Window d) {
        Window view = dialogItem(d, res::RouteTreeView);
        treeSetImageList(view, images);
        TreeItemFields f;
        f.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        f.text = "(203.0.113.7)";
        f.image = f.selectedImage = 6;
        TreeItem item = treeInsertSorted(view, nullptr, f);
        EXPECT_EQ(treeItemDescription(view, item), "200 - 399ms Response time from Destination");
        treeSelect(view, item);
        auto rows = test::accessibleRows(view);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].name, "(203.0.113.7)");
        EXPECT_EQ(rows[0].description, "200 - 399ms Response time from Destination");
        EXPECT_TRUE(rows[0].selected);
        // The list is destroyed while the view still refers to it; the description must turn
        // empty.
        EXPECT_EQ(imageListDestroy(images), 1);
        EXPECT_EQ(treeItemDescription(view, item), "");
        updateWindow(view);
    });
}

} // namespace

// Every list-like view counts a repaint of its rows as one paint.
TEST(PaintCount, EachViewCountsOnePaintPerRepaint) {
    // Each case names its dialog too, as the legend list lives in a different one from the other
    // three views.
    struct Case {
        int templateId, id;
    } cases[] = {
        {res::MainDialog, res::RouteTreeView},
        {res::MainDialog, res::LogPane},
        {res::MainDialog, res::AddressHistory},
        {res::AboutDialog, res::LegendList},
    };
    for (const Case& c : cases)
        recorder::run(c.templateId, [&](Window d) {
            Window view = dialogItem(d, c.id);
            // Lets paints left over from opening the dialog finish first, or they would be added
            // to the difference, which must be exactly one.
            test::processEvents(20);
            int before = test::paintCount(view);
            invalidateRect(view, nullptr, 1);
            updateWindow(view);
            EXPECT_EQ(test::paintCount(view) - before, 1) << "control " << c.id;
        });
}
