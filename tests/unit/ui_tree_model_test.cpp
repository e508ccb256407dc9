// The tree view's rules: sorted insert, fields, open rows, selection, the
// top row and the keys.
#include "platform/ui/tree_model.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Only the text is masked in; a caller that sets another field must add its mask bit too, as the
// insert test does with TVIF_PARAM.
TreeItemFields label(const std::string& text) {
    TreeItemFields f;
    f.mask = TVIF_TEXT;
    f.text = text;
    return f;
}

// The labels of the open rows, in order.
std::vector<std::string> rowTexts(const TreeModel& m) {
    std::vector<std::string> out;
    for (const TreeItemObject* n : m.rows())
        out.push_back(n->text);
    return out;
}

// A  (A1, A2 (A2a)),  B,  C (C1): every node closed.
struct SmallTree {
    // The model owns the nodes and the map holds plain pointers to them, so the entries are good
    // only until the model is cleared.
    TreeModel m;
    std::map<std::string, TreeItemObject*> at;
    SmallTree() {
        // The siblings go in out of order, so the sorted rows come from the model and not from
        // this sequence. A parent must be made before its children: at[] yields nullptr for a
        // missing name, which would put the child at the top level.
        at["C"] = m.insertSorted(nullptr, label("C"));
        at["A"] = m.insertSorted(nullptr, label("A"));
        at["B"] = m.insertSorted(nullptr, label("B"));
        at["A2"] = m.insertSorted(at["A"], label("A2"));
        at["A1"] = m.insertSorted(at["A"], label("A1"));
        at["A2a"] = m.insertSorted(at["A2"], label("A2a"));
        at["C1"] = m.insertSorted(at["C"], label("C1"));
        // Three rows match the three closed top-level nodes, so the view can scroll only once a
        // node with children is opened.
        m.setPage(3);
    }
};

} // namespace

// Bytes compare as unsigned values: "B" (0x42) comes before "a" (0x61), and "ab" before "a"
// followed by 0xC3. A signed comparison would put the 0xC3 label first of the two.
TEST(TreeModel, InsertsAmongSiblingsInByteOrderAfterEqualLabels) {
    TreeModel m;
    std::vector<TreeItemObject*> made;
    for (const char* t : {"b", "a", "B", "b", "", "a\xC3\xA9", "ab"}) {
        TreeItemFields f = label(t);
        f.mask |= TVIF_PARAM;
        // The param records the insertion number, the only thing that tells the two "b" nodes
        // apart afterwards.
        f.param = static_cast<std::intptr_t>(made.size());
        made.push_back(m.insertSorted(nullptr, f));
    }
    std::vector<std::string> labels;
    std::vector<std::intptr_t> order;
    int expectIndex = 0;
    for (auto& c : m.root()->children) {
        labels.push_back(c->text);
        order.push_back(c->param);
        EXPECT_EQ(c->index, expectIndex++);
        EXPECT_EQ(c->depth, 0);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"", "B", "a", "ab", "a\xC3\xA9", "b", "b"}));
    EXPECT_EQ(order, (std::vector<std::intptr_t>{4, 2, 1, 6, 5, 0, 3})); // the later "b" last
    EXPECT_EQ(m.count(), 7);
    EXPECT_EQ(m.insertSorted(made[0], label("child"))->depth, 1);
}

// One node takes the writes of all cases in turn, so an expected row includes what earlier rows
// wrote: the image stays 9 after the first case. Reordering the cases would break the
// expectations.
TEST(TreeModel, WritesAndReadsOnlyTheMaskedFields) {
    TreeModel m;
    TreeItemFields all;
    all.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_PARAM;
    all.text = std::string(300, 'x');
    all.image = 3;
    all.selectedImage = 4;
    all.children = 7; // any non-zero value is the flag
    all.param = 42;
    TreeItemObject* n = m.insertSorted(nullptr, all);
    struct Case {
        std::uint32_t mask;
        std::string text;
        int image, selectedImage, children;
        std::intptr_t param;
    } cases[] = {
        {TVIF_IMAGE, std::string(255, 'x'), 9, 4, 1, 42},
        {TVIF_SELECTEDIMAGE | TVIF_CHILDREN, std::string(255, 'x'), 9, 9, 0, 42},
        {TVIF_TEXT | TVIF_PARAM, "y", 9, 9, 0, 9},
    };
    for (const Case& c : cases) {
        // Every field gets a new value, but only those in the mask may reach the node; the rest
        // must read back as before.
        TreeItemFields w;
        w.mask = c.mask;
        w.text = "y";
        w.image = w.selectedImage = 9;
        w.children = 0;
        w.param = 9;
        m.write(n, w);
        TreeItemFields r;
        r.mask = all.mask;
        TreeModel::read(n, &r);
        EXPECT_EQ(r.text, c.text) << c.mask;
        EXPECT_EQ(r.image, c.image) << c.mask;
        EXPECT_EQ(r.selectedImage, c.selectedImage) << c.mask;
        EXPECT_EQ(r.children, c.children) << c.mask;
        EXPECT_EQ(r.param, c.param) << c.mask;
    }
    // The mask is left at its default, so the text set here must come through the read untouched.
    TreeItemFields none; // an empty mask reads nothing
    none.text = "kept";
    TreeModel::read(n, &none);
    EXPECT_EQ(none.text, "kept");
}

TEST(TreeModel, OpenRowsFollowWhatIsExpanded) {
    struct Case {
        std::vector<const char*> open, close;
        std::vector<std::string> rows;
    } cases[] = {
        {{}, {}, {"A", "B", "C"}},
        {{"A"}, {}, {"A", "A1", "A2", "B", "C"}},
        {{"A", "A2", "C"}, {}, {"A", "A1", "A2", "A2a", "B", "C", "C1"}},
        {{"A2"}, {}, {"A", "B", "C"}}, // open below a closed node: no rows yet
        {{"A2", "A"}, {}, {"A", "A1", "A2", "A2a", "B", "C"}},
        {{"A", "A2"}, {"A"}, {"A", "B", "C"}},
        {{"B"}, {}, {"A", "B", "C"}}, // a leaf opens without rows
    };
    for (const Case& c : cases) {
        SmallTree t;
        for (const char* n : c.open)
            t.m.expand(t.at[n], true);
        for (const char* n : c.close)
            t.m.expand(t.at[n], false);
        EXPECT_EQ(rowTexts(t.m), c.rows) << c.open.size() << " opened";
        // A node has a row only when all the nodes above it are open; opening A2 alone leaves A2a
        // hidden because A is closed.
        EXPECT_EQ(t.m.shown(t.at["A2a"]), t.at["A"]->expanded && t.at["A2"]->expanded);
    }
}

TEST(TreeModel, SelectingOpensTheNodesAboveAndClosingMovesTheSelectionUp) {
    SmallTree t;
    t.m.select(t.at["A2a"]);
    EXPECT_TRUE(t.at["A"]->expanded);
    EXPECT_TRUE(t.at["A2"]->expanded);
    EXPECT_FALSE(t.at["A2a"]->expanded);
    // The rows are now A, A1, A2, A2a, B, C, so A2a is row 3; with three rows in sight the top
    // must be 3 - 3 + 1 = 1.
    EXPECT_EQ(t.m.rowOf(t.at["A2a"]), 3);
    EXPECT_EQ(t.m.top(), 1); // three rows in sight: A2a is the bottom one
    EXPECT_TRUE(t.m.inSight(t.at["A2a"]));
    EXPECT_FALSE(t.m.inSight(t.at["A"]));

    // The result tells whether the state changed. The selected A2a loses its row, so the selection
    // moves to the node being closed.
    EXPECT_TRUE(t.m.expand(t.at["A"], false));
    EXPECT_EQ(t.m.selected(), t.at["A"]);
    EXPECT_FALSE(t.m.expand(t.at["A"], false)); // closed already: nothing changes
    EXPECT_TRUE(t.at["A2"]->expanded);          // the inner node keeps its state
    // Closing alone leaves the top where it was, even though A is now row 0 above it; the setPage
    // call below brings it back into range, to 3 rows - 3 = 0.
    EXPECT_EQ(t.m.top(), 1);
    t.m.setPage(3);
    EXPECT_EQ(t.m.top(), 0); // three rows left: the top comes back
    EXPECT_EQ(t.m.rowOf(t.at["A2a"]), -1);

    t.m.clear();
    EXPECT_EQ(t.m.selected(), nullptr);
    EXPECT_EQ(t.m.count(), 0);
    // The pointer is stale after the clear and serves only as a value to ask about; it must not be
    // dereferenced.
    EXPECT_FALSE(t.m.valid(t.at["A"]));
    EXPECT_TRUE(t.m.rows().empty());
}

// A page key moves by the page of three rows: with A and C open, "d" from A (row 0) lands on B
// (row 3), and "u" from C1 (row 5) on A2 (row 2). In the last case, selecting A2a opens A and A2;
// the first L goes to the parent A2, the second closes it and the selection stays.
TEST(TreeModel, KeysMoveTheSelectionOpenAndClose) {
    struct Case {
        const char* from; // nullptr: nothing selected
        std::vector<const char*> open;
        const char* keys; // U D u(page up) d(page down) H E L R + -
        const char* selected;
        std::vector<std::string> rows;
    } cases[] = {
        {"B", {}, "D", "C", {"A", "B", "C"}},
        {"B", {}, "DD", "C", {"A", "B", "C"}}, // stops at the last row
        {"A", {}, "U", "A", {"A", "B", "C"}},
        {nullptr, {}, "D", "A", {"A", "B", "C"}},
        {nullptr, {}, "U", "A", {"A", "B", "C"}},
        {"A", {"A", "C"}, "d", "B", {"A", "A1", "A2", "B", "C", "C1"}},
        {"C1", {"A", "C"}, "u", "A2", {"A", "A1", "A2", "B", "C", "C1"}},
        {"B", {"A", "C"}, "E", "C1", {"A", "A1", "A2", "B", "C", "C1"}},
        {"C1", {"A", "C"}, "H", "A", {"A", "A1", "A2", "B", "C", "C1"}},
        {"A", {}, "R", "A", {"A", "A1", "A2", "B", "C"}},     // opens
        {"A", {}, "RR", "A1", {"A", "A1", "A2", "B", "C"}},   // then goes in
        {"B", {}, "R", "B", {"A", "B", "C"}},                 // a leaf: nothing
        {"A2", {"A"}, "L", "A", {"A", "A1", "A2", "B", "C"}}, // to the parent
        {"A", {"A"}, "L", "A", {"A", "B", "C"}},              // closes
        {"A", {}, "L", "A", {"A", "B", "C"}},                 // top level, closed
        {"C", {}, "+", "C", {"A", "B", "C", "C1"}},
        {"B", {}, "+", "B", {"A", "B", "C"}},
        {"C", {"C"}, "-", "C", {"A", "B", "C"}},
        {"A2a", {}, "LL", "A2", {"A", "A1", "A2", "B", "C"}},
    };
    for (const Case& c : cases) {
        SmallTree t;
        for (const char* n : c.open)
            t.m.expand(t.at[n], true);
        // With nothing selected, the first Up or Down picks the first row. Selecting also opens
        // the nodes above, which is why the A2a case needs no open list.
        if (c.from)
            t.m.select(t.at[c.from]);
        for (const char* k = c.keys; *k; ++k) {
            switch (*k) {
            case 'U':
                t.m.moveBy(RowKey::Up);
                break;
            case 'D':
                t.m.moveBy(RowKey::Down);
                break;
            case 'u':
                t.m.moveBy(RowKey::PageUp);
                break;
            case 'd':
                t.m.moveBy(RowKey::PageDown);
                break;
            case 'H':
                t.m.moveBy(RowKey::Home);
                break;
            case 'E':
                t.m.moveBy(RowKey::End);
                break;
            case 'L':
                t.m.left();
                break;
            case 'R':
                t.m.right();
                break;
            case '+':
                t.m.plus();
                break;
            case '-':
                t.m.minus();
                break;
            }
        }
        const char* from = c.from ? c.from : "none";
        EXPECT_EQ(t.m.selected(), t.at[c.selected]) << from << " keys " << c.keys;
        EXPECT_EQ(rowTexts(t.m), c.rows) << from << " keys " << c.keys;
        // Whatever the keys did, the view must have followed the selection.
        EXPECT_TRUE(t.m.inSight(t.m.selected())) << from << " keys " << c.keys;
    }
}

// End has no last row to go to here, so the selection must stay null and the top 0 rather than
// become -1.
TEST(TreeModel, KeysInAnEmptyTreeDoNothing) {
    TreeModel m;
    m.moveBy(RowKey::End);
    m.left();
    m.right();
    m.plus();
    m.minus();
    EXPECT_EQ(m.selected(), nullptr);
    EXPECT_EQ(m.top(), 0);
}

// The open rows kept up to date change by change are the rows built anew
// from the tree, whatever the order of inserts, opens and closes.
TEST(TreeModel, RowsKeptInPlaceMatchRowsBuiltAnew) {
    TreeModel m;
    // The leading nullptr stands for the top level: when it is drawn, an insert adds a top-level
    // node, and the other operations are skipped.
    std::vector<TreeItemObject*> nodes{nullptr};
    unsigned seed = 12345;
    // A fixed seed makes a failing step repeatable. The unsigned arithmetic wraps by definition,
    // and the shift takes the upper bits because the low bits of such a generator repeat in short
    // cycles.
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    // Walks the tree depth first with its own stack, independent of the rows the model keeps.
    // Children are pushed in reverse so that the first sibling is popped first: for A and B, B
    // goes in before A, and A's open children come out before B.
    auto expected = [&m] {
        std::vector<const TreeItemObject*> out;
        std::vector<const TreeItemObject*> stack;
        for (auto it = m.root()->children.rbegin(); it != m.root()->children.rend(); ++it)
            stack.push_back(it->get());
        while (!stack.empty()) {
            const TreeItemObject* n = stack.back();
            stack.pop_back();
            out.push_back(n);
            // Children of a closed node are not pushed, so a node left open deeper down adds no
            // rows until its parents are open.
            if (n->expanded)
                for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
                    stack.push_back(it->get());
        }
        return out;
    };
    for (int step = 0; step < 3000; ++step) {
        // Of ten draws, 0 to 5 insert, 6 and 7 open, 8 closes and 9 selects, which can also open
        // the nodes above. Labels come from only 50 numbers, so equal siblings turn up as well.
        unsigned what = next(10);
        TreeItemObject* n = nodes[next(static_cast<unsigned>(nodes.size()))];
        if (what < 6)
            nodes.push_back(m.insertSorted(n, label(std::to_string(next(50)))));
        else if (n && what < 8)
            m.expand(n, true);
        else if (n && what < 9)
            m.expand(n, false);
        else if (n)
            m.select(n);
        // Several changes run between two comparisons, so an error in the kept rows shows up to
        // seven steps after the change that caused it.
        if (step % 7 == 0) {
            const auto& rows = m.rows();
            // The rows are copied into a vector of const pointers so that both sides have the same
            // type to compare; nodes match by identity, not by label, which matters with duplicate
            // labels.
            ASSERT_EQ(std::vector<const TreeItemObject*>(rows.begin(), rows.end()), expected())
                << "step " << step;
        }
    }
}
