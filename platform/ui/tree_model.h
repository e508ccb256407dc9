// The tree view's rules apart from its widget: nodes with a label, an
// image, a selected image, a children flag and an item value; children kept
// in byte order of their labels as inserted (after equal labels); opening
// and closing nodes, the selection (which opens the nodes above it and, when
// a node above closes, moves up to it), the open rows as one flat list, the
// top row in sight and the keys. Plain C++ with no toolkit type, so the
// rules are tested without a display.
//
// A TreeItem handle is a node's address; valid() says whether it names a
// node of this tree, so a stale or foreign handle is refused, never read.
#pragma once

#include "platform/ui/row_keys.h"
#include "platform/ui/ui_lists.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace platform {

struct TreeItemObject {
    // Wider fields first, so that a node takes no padding.
    TreeItemObject* parent = nullptr;
    std::vector<std::unique_ptr<TreeItemObject>> children;
    std::string text;
    std::intptr_t param = 0;
    int index = 0; // place among its parent's children
    int depth = 0; // 0 for the top level, -1 for the hidden root
    int image = 0;
    int selectedImage = 0;
    int childrenFlag = 0;
    int textWidth = -1;               // kept for the view: its label's width, -1 unknown
    std::uint32_t textGeneration = 0; // counts label writes, for kept pictures
    bool expanded = false;
    bool hasLaterSibling() const {
        return parent && index + 1 < static_cast<int>(parent->children.size());
    }
};

class TreeModel {
public:
    TreeModel();

    bool valid(const TreeItemObject* item) const { return item && items_.count(item); }
    int count() const { return static_cast<int>(items_.size()); }
    // The hidden node above the top level; always open.
    TreeItemObject* root() { return &root_; }
    const TreeItemObject* root() const { return &root_; }

    // Removes every node.
    void clear();
    // A node with the masked fields under parent (nullptr: the top level),
    // after the children whose labels sort before or equal to its own.
    TreeItemObject* insertSorted(TreeItemObject* parent, const TreeItemFields& fields);
    // Changes the masked fields of item and no others.
    void write(TreeItemObject* item, const TreeItemFields& fields);
    // Fills the fields named in fields->mask.
    static void read(const TreeItemObject* item, TreeItemFields* fields);

    // Opens or closes item; closing one above the selection selects it.
    // True when the open rows changed.
    bool expand(TreeItemObject* item, bool open);
    // Selects item, opens every node above it and scrolls it into sight.
    void select(TreeItemObject* item);
    // Scrolls item's row wholly into sight, moving as little as it can.
    void scrollTo(TreeItemObject* item);
    TreeItemObject* selected() const { return selected_; }

    // Whether every node above item is open, so that item has a row.
    bool shown(const TreeItemObject* item) const;
    // The open nodes in display order, rebuilt after a change of shape.
    const std::vector<TreeItemObject*>& rows() const;
    // item's row, or -1 when it has none.
    int rowOf(const TreeItemObject* item) const;
    // Whether item's row lies inside the rows in sight.
    bool inSight(const TreeItemObject* item) const;

    // The rows that fit wholly in sight (0 when not even one does); paging
    // and scrolling count at least one.
    void setPage(int rows);
    int page() const { return page_ > 0 ? page_ : 1; }
    int top() const { return top_; }
    void setTop(int row);
    int maxTop() const;

    // What the keys do to the selection: Up, Down, the pages, Home and End
    // move it among the rows; Left closes the selected node or goes to its
    // parent; Right opens it or goes to its first child; Plus opens, Minus
    // closes it.
    void moveBy(RowKey key);
    void left();
    void right();
    void plus();
    void minus();

    // What changed in the open rows since laidOut(), for the view to measure
    // its content again: needsLayout() when anything did; then either
    // layoutAll() (rows went away or a shown label changed: measure every
    // row) or only the rows in layoutAdded().
    bool needsLayout() const { return layoutAll_ || !added_.empty(); }
    bool layoutAll() const { return layoutAll_; }
    const std::vector<TreeItemObject*>& layoutAdded() const { return added_; }
    void laidOut() {
        layoutAll_ = false;
        added_.clear();
    }

private:
    void collect(TreeItemObject* n, std::vector<TreeItemObject*>* into) const;
    // The row just after item's open subtree (rows().size() at the end).
    int rowAfter(const TreeItemObject* item) const;
    // Rows change in place while they are valid; else they are built anew.
    void insertRows(int at, const std::vector<TreeItemObject*>& rows);
    void rowsChanged();

    TreeItemObject root_;
    std::unordered_set<const TreeItemObject*> items_;
    mutable std::vector<TreeItemObject*> rows_;
    mutable bool rowsDirty_ = true;
    mutable int hint_ = 0; // the row last found, tried first
    bool layoutAll_ = true;
    std::vector<TreeItemObject*> added_;
    TreeItemObject* selected_ = nullptr;
    int top_ = 0;
    int page_ = 0;
};

} // namespace platform
