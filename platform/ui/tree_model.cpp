// The tree view's rules: sorted insert, open and close, selection, open
// rows, top row and keys.
#include "platform/ui/tree_model.h"

#include "platform/text.h"

#include <algorithm>

namespace platform {

namespace {

// Nodes are owned by their parents, up from a hidden root, while the row list, the selection, the
// added rows and the set of valid handles hold bare pointers into that tree. An edit changes the
// tree first, then patches the row list in place or leaves it marked dirty for rows() to rebuild.
// Row lookup, scrolling and the keys work on that list, so they see a node only while its
// ancestors are open. Alongside, the edits record whether the view must measure every row again or
// just the added ones.
bool below(const TreeItemObject* item, const TreeItemObject* ancestor) {
    for (const TreeItemObject* a = item->parent; a; a = a->parent)
        if (a == ancestor)
            return true;
    return false;
}

} // namespace

TreeModel::TreeModel() {
    root_.depth = -1;
    root_.expanded = true;
}

// Destroying the root's children frees the whole tree, so each bare pointer to a node must go too:
// rowsChanged() drops added_ and marks rows_ dirty, so its old pointers are cleared before rows()
// hands the list out.
void TreeModel::clear() {
    root_.children.clear();
    items_.clear();
    selected_ = nullptr;
    top_ = 0;
    rowsChanged();
}

void TreeModel::rowsChanged() {
    rowsDirty_ = true;
    layoutAll_ = true;
    added_.clear();
}

void TreeModel::insertRows(int at, const std::vector<TreeItemObject*>& rows) {
    if (rowsDirty_)
        return; // built anew when next asked for
    rows_.insert(rows_.begin() + at, rows.begin(), rows.end());
    // Once every row is to be measured, listing single rows adds nothing.
    if (!layoutAll_)
        added_.insert(added_.end(), rows.begin(), rows.end());
    hint_ = at;
}

int TreeModel::rowAfter(const TreeItemObject* item) const {
    // Climbs until a node has a later sibling, whose row is the answer. If B is the last child of
    // A and C follows A, rowAfter(B) is C's row. For the root the loop does not run and the result
    // is the end of the list.
    for (const TreeItemObject* a = item; a && a != &root_; a = a->parent)
        if (a->hasLaterSibling())
            return rowOf(a->parent->children[static_cast<std::size_t>(a->index) + 1].get());
    return static_cast<int>(rows().size());
}

TreeItemObject* TreeModel::insertSorted(TreeItemObject* parent, const TreeItemFields& f) {
    if (!parent)
        parent = &root_;
    auto item = std::make_unique<TreeItemObject>();
    item->parent = parent;
    item->depth = parent->depth + 1;
    write(item.get(), f);
    auto& kids = parent->children;
    auto at = std::upper_bound(kids.begin(), kids.end(), item->text,
                               [](const std::string& t, const auto& k) { return t < k->text; });
    TreeItemObject* raw = item.get();
    at = kids.insert(at, std::move(item));
    // Indexes from the new node onward moved up by one; hasLaterSibling() and rowAfter() rely on
    // them, so this must precede the row search below.
    for (auto it = at; it != kids.end(); ++it)
        (*it)->index = static_cast<int>(it - kids.begin());
    items_.insert(raw);
    if (shown(parent) && parent->expanded && !rowsDirty_) {
        // Its row comes where its next sibling's was, or after the rows of
        // its parent's open subtree.
        int row = raw->hasLaterSibling()
                      ? rowOf(kids[static_cast<std::size_t>(raw->index) + 1].get())
                      : rowAfter(parent);
        insertRows(row, {raw});
    } else if (shown(parent) && parent->expanded) {
        rowsChanged();
    }
    return raw;
}

void TreeModel::write(TreeItemObject* item, const TreeItemFields& f) {
    if (f.mask & TVIF_TEXT) {
        item->text = cutText(f.text);
        item->textWidth = -1;
        ++item->textGeneration;
        // During insertSorted() the node is not yet in items_, so valid() is false and a new label
        // does not force a full measure.
        if (valid(item) && shown(item))
            layoutAll_ = true; // the widest label may have become narrower
    }
    if (f.mask & TVIF_IMAGE)
        item->image = f.image;
    if (f.mask & TVIF_SELECTEDIMAGE)
        item->selectedImage = f.selectedImage;
    if (f.mask & TVIF_CHILDREN)
        item->childrenFlag = f.children ? 1 : 0;
    if (f.mask & TVIF_PARAM)
        item->param = f.param;
}

void TreeModel::read(const TreeItemObject* n, TreeItemFields* fields) {
    std::uint32_t m = fields->mask;
    if (m & TVIF_TEXT)
        fields->text = n->text;
    if (m & TVIF_IMAGE)
        fields->image = n->image;
    if (m & TVIF_SELECTEDIMAGE)
        fields->selectedImage = n->selectedImage;
    if (m & TVIF_CHILDREN)
        fields->children = n->childrenFlag;
    if (m & TVIF_PARAM)
        fields->param = n->param;
}

bool TreeModel::expand(TreeItemObject* item, bool open) {
    if (item->expanded == open)
        return false;
    // The flag is stored even for a node without a row, so its subtree appears open once the nodes
    // above it open.
    item->expanded = open;
    if (!open && selected_ && below(selected_, item))
        selected_ = item;
    if (!shown(item))
        return false;
    if (rowsDirty_)
        return true;
    int first = rowOf(item) + 1;
    if (open) {
        std::vector<TreeItemObject*> opened;
        collect(item, &opened);
        insertRows(first, opened);
    } else {
        int last = first;
        // The subtree is the run of deeper rows after item. With item at row 4, depth 1, and
        // depths 2, 3, 2, 1 following, first is 5, last stops at 8 and rows 5 to 7 go.
        while (last < static_cast<int>(rows_.size()) && rows_[last]->depth > item->depth)
            ++last;
        rows_.erase(rows_.begin() + first, rows_.begin() + last);
        layoutAll_ = true; // the widest row may have gone
        added_.clear();
    }
    return true;
}

void TreeModel::select(TreeItemObject* item) {
    // Going upward, a closed node under another closed one only gets its flag set; opening the
    // outermost closed one then inserts all the uncovered rows at once.
    for (TreeItemObject* a = item->parent; a && a != &root_; a = a->parent)
        expand(a, true);
    selected_ = item;
    scrollTo(item);
}

void TreeModel::scrollTo(TreeItemObject* item) {
    int r = rowOf(item);
    if (r >= 0)
        setTop(topShowing(r, top_, page()));
}

bool TreeModel::shown(const TreeItemObject* item) const {
    for (const TreeItemObject* a = item; a && a != &root_; a = a->parent)
        if (a->parent != &root_ && !a->parent->expanded)
            return false;
    return true;
}

// Preorder: a node comes before its open descendants, which expand() needs to find a subtree as
// one run.
void TreeModel::collect(TreeItemObject* n, std::vector<TreeItemObject*>* into) const {
    for (auto& c : n->children) {
        into->push_back(c.get());
        if (c->expanded)
            collect(c.get(), into);
    }
}

const std::vector<TreeItemObject*>& TreeModel::rows() const {
    if (rowsDirty_) {
        rows_.clear();
        collect(const_cast<TreeItemObject*>(&root_), &rows_);
        rowsDirty_ = false;
    }
    return rows_;
}

int TreeModel::rowOf(const TreeItemObject* item) const {
    const auto& r = rows();
    const int n = static_cast<int>(r.size());
    // Near the row found last first: a trace moves on to the next row, or
    // to one close by.
    if (hint_ >= 0 && hint_ < n)
        for (int i = std::max(0, hint_ - 32); i < std::min(n, hint_ + 33); ++i)
            if (r[static_cast<std::size_t>(i)] == item)
                return hint_ = i;
    auto it = std::find(r.begin(), r.end(), item);
    if (it == r.end())
        return -1;
    hint_ = static_cast<int>(it - r.begin());
    return hint_;
}

bool TreeModel::inSight(const TreeItemObject* item) const {
    int r = rowOf(item);
    return r >= 0 && r >= top_ && r < top_ + page();
}

void TreeModel::setPage(int rows) {
    page_ = std::max(0, rows);
    // A larger page lowers maxTop(): with 100 rows, going from 10 to 20 pulls a top row of 90 back
    // to 80.
    setTop(top_);
}

int TreeModel::maxTop() const {
    return std::max(0, static_cast<int>(rows().size()) - page());
}

void TreeModel::setTop(int row) {
    top_ = std::clamp(row, 0, maxTop());
}

void TreeModel::moveBy(RowKey key) {
    const auto& r = rows();
    // Without a selection, or when it has no row, the key starts from -1; a negative result leaves
    // the selection alone.
    int at =
        rowAfterKey(key, selected_ ? rowOf(selected_) : -1, static_cast<int>(r.size()), page());
    if (at >= 0)
        select(r[static_cast<std::size_t>(at)]);
}

void TreeModel::left() {
    if (selected_ && selected_->expanded)
        expand(selected_, false);
    else if (selected_ && selected_->parent != &root_)
        select(selected_->parent);
}

void TreeModel::right() {
    // Tests the real children, not childrenFlag, so front() below has a node to return.
    if (!selected_ || selected_->children.empty())
        return;
    if (!selected_->expanded)
        expand(selected_, true);
    else
        select(selected_->children.front().get());
}

void TreeModel::plus() {
    if (selected_ && !selected_->children.empty())
        expand(selected_, true);
}

void TreeModel::minus() {
    if (selected_)
        expand(selected_, false);
}

} // namespace platform
