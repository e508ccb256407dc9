// The tree view: nodes with a label, an image, a selected image, a children
// flag and an item value; children kept in byte order of their labels as
// inserted; expand buttons and connecting lines, also at the top level; a
// selection shown also without the focus; scrolling by whole rows.
//
// The view draws only the rows in sight from a flat list of the open rows,
// rebuilt when the shape changes, so inserting among a thousand siblings or
// into a tree of ten thousand nodes stays cheap.
#include "platform/ui/accessible_rows.h"
#include "platform/ui/internal.h"
#include "platform/ui/text_images.h"

#include "platform/text.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <unordered_set>

namespace platform {

struct TreeItemObject {
    TreeItemObject* parent = nullptr;
    std::vector<std::unique_ptr<TreeItemObject>> children;
    int index = 0; // place among its parent's children
    int depth = 0; // 0 for the top level
    std::string text;
    int image = 0;
    int selectedImage = 0;
    int childrenFlag = 0;
    std::intptr_t param = 0;
    bool expanded = false;
    int textWidth = -1;               // in pixels, measured when first needed
    std::uint32_t textGeneration = 0; // counts label writes, for kept pictures
};

namespace {

constexpr int kIndent = 19;
constexpr int kImageGap = 3;

// Its own class name, so that its accessible interface is the one below.
class TreeView : public QAbstractScrollArea, public AccessibleRows {
    Q_OBJECT

public:
    TreeView(QWidget* parent, WindowObject* w) : QAbstractScrollArea(parent), w_(w) {
        if (w->exStyle & WS_EX_CLIENTEDGE)
            setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
        else if (w->style & WS_BORDER)
            setFrameStyle(QFrame::Box | QFrame::Plain);
        else
            setFrameStyle(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setBackgroundRole(QPalette::Base);
        viewport()->setAutoFillBackground(true);
        root_.depth = -1;
        root_.expanded = true;
        later_.setSingleShot(true);
        later_.setInterval(1);
        connect(&later_, &QTimer::timeout, this, [this] { catchUp(); });
    }

    ~TreeView() override { imageListShow(&images_, nullptr, w_); }

    bool valid(TreeItemObject* item) const { return item && items_.count(item); }

    TreeItemObject* node(TreeItem item) { return valid(item) ? item : nullptr; }

    void clear() {
        root_.children.clear();
        items_.clear();
        pictures_.clear();
        dropAccessibleRows();
        selected_ = nullptr;
        top_ = 0;
        changed();
    }

    TreeItemObject* insertSorted(TreeItemObject* parent, const TreeItemFields& f) {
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
        for (auto it = at; it != kids.end(); ++it)
            (*it)->index = static_cast<int>(it - kids.begin());
        items_.insert(raw);
        if (shown(parent) && parent->expanded)
            changed();
        else
            markLater();
        return raw;
    }

    void write(TreeItemObject* item, const TreeItemFields& f) {
        if (f.mask & TVIF_TEXT) {
            item->text = cutText(f.text);
            item->textWidth = -1;
            ++item->textGeneration;
            widthDirty_ = true;
        }
        if (f.mask & TVIF_IMAGE)
            item->image = f.image;
        if (f.mask & TVIF_SELECTEDIMAGE)
            item->selectedImage = f.selectedImage;
        if (f.mask & TVIF_CHILDREN)
            item->childrenFlag = f.children ? 1 : 0;
        if (f.mask & TVIF_PARAM)
            item->param = f.param;
        markLater();
    }

    void expand(TreeItemObject* item, bool open) {
        if (item->expanded == open)
            return;
        item->expanded = open;
        if (!open && selected_ && below(selected_, item))
            selected_ = item;
        if (shown(item))
            changed();
    }

    void select(TreeItemObject* item) {
        for (TreeItemObject* a = item->parent; a && a != &root_; a = a->parent)
            expand(a, true);
        selected_ = item;
        scrollTo(item);
        markLater();
    }

    TreeItemObject* selected() const { return selected_; }
    TreeItemObject* rootItem() { return &root_; }
    int count() const { return static_cast<int>(items_.size()); }

    ImageListObject* setImages(ImageListObject* list) {
        ImageListObject* old = imageListShow(&images_, list, w_);
        widthDirty_ = true;
        markLater();
        return old;
    }
    ImageListObject* images() const { return images_; }
    void imagesGone() {
        images_ = nullptr;
        markLater();
    }

    // Whether item's row lies inside the visible rows.
    bool inSight(TreeItemObject* item) {
        layoutRows();
        int r = rowOf(item);
        return r >= 0 && r >= top_ && r < top_ + fullRows();
    }

    // Builds the open rows, the content width and the scroll bars anew
    // when the shape of the tree changed since the last time.
    void layoutRows() {
        if (!dirty_ && !widthDirty_)
            return;
        if (dirty_) {
            rows_.clear();
            collect(&root_);
        }
        contentWidth_ = 0;
        for (TreeItemObject* n : rows_)
            contentWidth_ = std::max(contentWidth_, textX(n) + widthOf(n) + 4);
        dirty_ = widthDirty_ = false;
        refit();
    }

    // What a screen reader reads: every open node as a row, named by its
    // label and described by the legend of its image.
    QAccessible::Role accessibleRole() const override { return QAccessible::Tree; }
    QAccessible::Role accessibleRowRole() const override { return QAccessible::TreeItem; }
    int accessibleRowCount() const override {
        const_cast<TreeView*>(this)->layoutRows();
        return static_cast<int>(rows_.size());
    }
    QString accessibleRowText(int row, QAccessible::Text kind) const override {
        TreeItemObject* n = rows_[static_cast<std::size_t>(row)];
        if (kind == QAccessible::Name)
            return toQt(n->text);
        if (kind == QAccessible::Description && images_)
            return toQt(imageListDescription(images_, n->image));
        return QString();
    }
    QRect accessibleRowRect(int row) const override {
        int f = frameWidth();
        return QRect(f, f + (row - top_) * rowHeight(), viewW(), rowHeight());
    }
    bool accessibleRowSelected(int row) const override {
        return rows_[static_cast<std::size_t>(row)] == selected_;
    }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* e) override {
        QAbstractScrollArea::resizeEvent(e);
        layoutRows();
        refit();
        syncBars();
    }
    void scrollContentsBy(int, int) override {
        top_ = verticalScrollBar()->value();
        left_ = horizontalScrollBar()->value();
        viewport()->update();
    }
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override {
        QAbstractScrollArea::focusInEvent(e);
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent* e) override {
        QAbstractScrollArea::focusOutEvent(e);
        viewport()->update();
    }

private:
    void changed() {
        dirty_ = true;
        markLater();
    }

    // True when every node above item is open, so item has a row.
    bool shown(TreeItemObject* item) const {
        for (TreeItemObject* a = item; a && a != &root_; a = a->parent)
            if (a->parent != &root_ && !a->parent->expanded)
                return false;
        return true;
    }

    static bool below(TreeItemObject* item, TreeItemObject* ancestor) {
        for (TreeItemObject* a = item->parent; a; a = a->parent)
            if (a == ancestor)
                return true;
        return false;
    }

    void collect(TreeItemObject* n) {
        for (auto& c : n->children) {
            rows_.push_back(c.get());
            if (c->expanded)
                collect(c.get());
        }
    }

    int rowOf(TreeItemObject* item) const {
        auto it = std::find(rows_.begin(), rows_.end(), item);
        return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
    }

    int rowHeight() const { return std::max(fontMetrics().height(), 16) + 2; }
    int viewW() const {
        return std::max(0,
                        width() - 2 * frameWidth() -
                            (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ? barExtent() : 0));
    }
    int viewH() const {
        return std::max(
            0, height() - 2 * frameWidth() -
                   (horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ? barExtent() : 0));
    }
    int barExtent() const {
        return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    }
    int fullRows() const { return std::max(1, viewH() / rowHeight()); }
    int imageWidth() const { return images_ ? 16 + kImageGap : 0; }
    int textX(const TreeItemObject* n) const { return column(n->depth + 1) + imageWidth() + 1; }
    // The left edge of a level's column; without lines at the root the top
    // level has no column of its own for lines and buttons.
    int column(int level) const {
        return (level - ((w_->style & TVS_LINESATROOT) ? 0 : 1)) * kIndent;
    }
    // Whether a node shows lines and a button in its own column.
    bool decorated(const TreeItemObject* n) const {
        return n->depth > 0 || (w_->style & TVS_LINESATROOT);
    }
    int widthOf(TreeItemObject* n) const {
        if (n->textWidth < 0)
            n->textWidth = fontMetrics().horizontalAdvance(toQt(n->text)) + 4;
        return n->textWidth;
    }

    // Shows each scroll bar exactly when its direction does not fit.
    void refit() {
        int rows = static_cast<int>(rows_.size());
        int fullW = std::max(0, width() - 2 * frameWidth());
        int fullH = std::max(0, height() - 2 * frameWidth());
        int h = rowHeight();
        bool needV = rows * h > fullH;
        bool needH = contentWidth_ > fullW - (needV ? barExtent() : 0);
        if (needH && !needV)
            needV = rows * h > fullH - barExtent();
        Qt::ScrollBarPolicy v = needV ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
        Qt::ScrollBarPolicy hp = needH ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
        if (verticalScrollBarPolicy() != v)
            setVerticalScrollBarPolicy(v);
        if (horizontalScrollBarPolicy() != hp)
            setHorizontalScrollBarPolicy(hp);
        top_ = std::clamp(top_, 0, std::max(0, rows - fullRows()));
        left_ = std::clamp(left_, 0, std::max(0, contentWidth_ - viewW()));
        markLater();
    }

    // The scroll bars' ranges and positions, in rows down and pixels across.
    void syncBars() {
        QScrollBar* v = verticalScrollBar();
        QScrollBar* hb = horizontalScrollBar();
        const QSignalBlocker quietV(v), quietH(hb);
        v->setRange(0, std::max(0, static_cast<int>(rows_.size()) - fullRows()));
        v->setPageStep(fullRows());
        v->setValue(top_);
        hb->setRange(0, std::max(0, contentWidth_ - viewW()));
        hb->setPageStep(std::max(1, viewW()));
        hb->setSingleStep(kIndent);
        hb->setValue(left_);
    }

    // Paints and moves the scroll bars a millisecond after a change, so that
    // the several changes of one hop, then its own repaint, paint once.
    void markLater() {
        if (!later_.isActive())
            later_.start();
    }

    void catchUp() {
        layoutRows();
        syncBars();
        viewport()->update();
    }

    void scrollTo(TreeItemObject* item) {
        layoutRows();
        int r = rowOf(item);
        if (r < 0)
            return;
        if (r < top_)
            top_ = r;
        else if (r >= top_ + fullRows())
            top_ = r - fullRows() + 1;
        refit();
    }

    TreeItemObject* rowAt(int y) {
        layoutRows();
        int r = top_ + y / rowHeight();
        return r >= 0 && r < static_cast<int>(rows_.size()) ? rows_[r] : nullptr;
    }

    bool onButton(TreeItemObject* n, int x) const {
        int cx = column(n->depth) + kIndent / 2 - left_;
        return n->childrenFlag && decorated(n) && (w_->style & TVS_HASBUTTONS) && x >= cx - 6 &&
               x <= cx + 6;
    }

    void paintRow(QPainter& p, TreeItemObject* n, int y);
    QPixmap labelPicture(TreeItemObject* n, bool selected, bool focused);
    void moveSelection(TreeItemObject* n) {
        if (n)
            select(n);
    }

    WindowObject* w_;
    TreeItemObject root_;
    std::unordered_set<TreeItemObject*> items_;
    std::vector<TreeItemObject*> rows_;
    TreeItemObject* selected_ = nullptr;
    ImageListObject* images_ = nullptr;
    bool dirty_ = true;
    bool widthDirty_ = true;
    int contentWidth_ = 0;
    int top_ = 0;
    int left_ = 0;
    TextImages pictures_;
    QTimer later_;
};

void TreeView::paintEvent(QPaintEvent*) {
    notePaint(this);
    layoutRows();
    QPainter p(viewport());
    pictures_.begin();
    int h = rowHeight();
    int last = std::min(static_cast<int>(rows_.size()), top_ + viewH() / h + 2);
    for (int r = top_; r < last; ++r)
        paintRow(p, rows_[r], (r - top_) * h);
}

void TreeView::paintRow(QPainter& p, TreeItemObject* n, int y) {
    int h = rowHeight(), cy = y + h / 2;
    QPen dots(QColor(128, 128, 128), 1, Qt::DotLine);
    p.setPen(dots);
    bool lines = w_->style & TVS_HASLINES;
    // The lines of the levels above: a line goes on past a node's row
    // wherever the node at that level has a later sibling.
    for (TreeItemObject* a = n->parent; lines && a && a != &root_; a = a->parent) {
        if (decorated(a) && a->index + 1 < static_cast<int>(a->parent->children.size())) {
            int x = column(a->depth) + kIndent / 2 - left_;
            p.drawLine(x, y, x, y + h - 1);
        }
    }
    int cx = column(n->depth) + kIndent / 2 - left_;
    if (lines && decorated(n)) {
        bool first = n->index == 0 && n->parent == &root_;
        bool more = n->index + 1 < static_cast<int>(n->parent->children.size());
        p.drawLine(cx, first ? cy : y, cx, more ? y + h - 1 : cy);
        p.drawLine(cx, cy, cx + kIndent / 2 + 1, cy);
    }
    if (n->childrenFlag && decorated(n) && (w_->style & TVS_HASBUTTONS)) {
        QRect box(cx - 4, cy - 4, 8, 8);
        p.fillRect(box, palette().color(QPalette::Base));
        p.setPen(QColor(128, 128, 128));
        p.drawRect(box);
        p.setPen(palette().color(QPalette::Text));
        p.drawLine(cx - 2, cy, cx + 2, cy);
        if (!n->expanded)
            p.drawLine(cx, cy - 2, cx, cy + 2);
    }
    int x = column(n->depth + 1) - left_;
    bool selected = n == selected_;
    if (images_) {
        if (const QPixmap* pm = imageListPixmap(images_, selected ? n->selectedImage : n->image))
            p.drawPixmap(x, y + (h - 16) / 2, *pm);
        x += 16 + kImageGap;
    }
    bool focused = selected && hasFocus();
    std::uint64_t look =
        static_cast<std::uint64_t>(n->textGeneration) << 2 | (selected ? 1 : 0) | (focused ? 2 : 0);
    p.drawPixmap(x, y + 1,
                 pictures_.get(n, look, [&] { return labelPicture(n, selected, focused); }));
}

// A node's label on its background: highlighted when selected with the
// focus, shaded when selected without it.
QPixmap TreeView::labelPicture(TreeItemObject* n, bool selected, bool focused) {
    int h = rowHeight() - 2;
    QPixmap picture(std::max(1, widthOf(n)), h);
    QPalette::ColorRole back = !selected ? QPalette::Base
                               : focused ? QPalette::Highlight
                                         : QPalette::Button;
    picture.fill(palette().color(QPalette::Active, back));
    QPainter p(&picture);
    p.setFont(font());
    p.setPen(
        palette().color(QPalette::Active, focused ? QPalette::HighlightedText : QPalette::Text));
    p.drawText(2, (h - fontMetrics().height()) / 2 + fontMetrics().ascent(), toQt(n->text));
    return picture;
}

void TreeView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    QPoint pos = e->position().toPoint();
    TreeItemObject* n = rowAt(pos.y());
    if (!n)
        return;
    if (onButton(n, pos.x()))
        expand(n, !n->expanded);
    else
        select(n);
}

void TreeView::mouseDoubleClickEvent(QMouseEvent* e) {
    QPoint pos = e->position().toPoint();
    TreeItemObject* n = rowAt(pos.y());
    if (n && e->button() == Qt::LeftButton && !onButton(n, pos.x()) && !n->children.empty())
        expand(n, !n->expanded);
}

void TreeView::keyPressEvent(QKeyEvent* e) {
    layoutRows();
    int r = selected_ ? rowOf(selected_) : -1;
    int last = static_cast<int>(rows_.size()) - 1;
    auto at = [&](int i) { return last >= 0 ? rows_[std::clamp(i, 0, last)] : nullptr; };
    switch (e->key()) {
    case Qt::Key_Up:
        moveSelection(at(r - 1));
        break;
    case Qt::Key_Down:
        moveSelection(at(r + 1));
        break;
    case Qt::Key_PageUp:
        moveSelection(at(r - fullRows()));
        break;
    case Qt::Key_PageDown:
        moveSelection(at(r + fullRows()));
        break;
    case Qt::Key_Home:
        moveSelection(at(0));
        break;
    case Qt::Key_End:
        moveSelection(at(last));
        break;
    case Qt::Key_Left:
        if (selected_ && selected_->expanded)
            expand(selected_, false);
        else if (selected_ && selected_->parent != &root_)
            select(selected_->parent);
        break;
    case Qt::Key_Right:
        if (selected_ && !selected_->children.empty()) {
            if (!selected_->expanded)
                expand(selected_, true);
            else
                select(selected_->children.front().get());
        }
        break;
    case Qt::Key_Plus:
        if (selected_ && !selected_->children.empty())
            expand(selected_, true);
        break;
    case Qt::Key_Minus:
        if (selected_)
            expand(selected_, false);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
}

TreeView* treeOf(Window view) {
    return controlWidget<TreeView>(view, WindowKind::TreeView);
}

// Runs f(tree, node) on the UI thread when view is a live tree view and item
// one of its nodes; fail otherwise.
template <class R, class F> R onNode(Window view, TreeItem item, R fail, F&& f) {
    return onUi([&]() -> R {
        TreeView* t = treeOf(view);
        TreeItemObject* n = t ? t->node(item) : nullptr;
        return n ? f(t, n) : fail;
    });
}

} // namespace

QWidget* makeTreeView(QWidget* parent, WindowObject* w) {
    installAccessibleRows();
    auto* control = new TreeView(parent, w);
    claimAccessible(control);
    return control;
}

void treeLostImages(WindowObject* view) {
    static_cast<TreeView*>(view->widget.data())->imagesGone();
}

void treeLayout(WindowObject* view) {
    static_cast<TreeView*>(view->widget.data())->layoutRows();
}

int treeItemShown(WindowObject* w, TreeItem item) {
    auto* tree = static_cast<TreeView*>(w->widget.data());
    return tree->valid(item) && tree->inSight(item) ? 1 : 0;
}

void treeDeleteAll(Window view) {
    onUi([&] {
        if (TreeView* t = treeOf(view))
            t->clear();
    });
}

TreeItem treeInsertSorted(Window view, TreeItem parent, const TreeItemFields& fields) {
    return onUi([&]() -> TreeItem {
        TreeView* t = treeOf(view);
        if (!t || (parent && !t->valid(parent)))
            return nullptr;
        return t->insertSorted(parent, fields);
    });
}

int treeSetItem(Window view, TreeItem item, const TreeItemFields& fields) {
    return onNode(view, item, 0, [&](TreeView* t, TreeItemObject* n) {
        t->write(n, fields);
        return 1;
    });
}

int treeGetItem(Window view, TreeItem item, TreeItemFields* fields) {
    if (!fields)
        return 0;
    return onNode(view, item, 0, [&](TreeView*, TreeItemObject* n) {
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
        return 1;
    });
}

TreeItem treeRoot(Window view) {
    return onUi([&]() -> TreeItem {
        TreeView* t = treeOf(view);
        if (!t || t->rootItem()->children.empty())
            return nullptr;
        return t->rootItem()->children.front().get();
    });
}

TreeItem treeChild(Window view, TreeItem item) {
    return onNode(view, item, TreeItem(nullptr), [](TreeView*, TreeItemObject* n) -> TreeItem {
        return n->children.empty() ? nullptr : n->children.front().get();
    });
}

TreeItem treeNextSibling(Window view, TreeItem item) {
    return onNode(view, item, TreeItem(nullptr), [](TreeView*, TreeItemObject* n) -> TreeItem {
        if (n->index + 1 >= static_cast<int>(n->parent->children.size()))
            return nullptr;
        return n->parent->children[n->index + 1].get();
    });
}

TreeItem treeParent(Window view, TreeItem item) {
    return onNode(view, item, TreeItem(nullptr), [](TreeView* t, TreeItemObject* n) -> TreeItem {
        return n->parent != t->rootItem() ? n->parent : nullptr;
    });
}

TreeItem treeSelection(Window view) {
    return onUi([&]() -> TreeItem {
        TreeView* t = treeOf(view);
        return t ? t->selected() : nullptr;
    });
}

int treeExpand(Window view, TreeItem item) {
    return onNode(view, item, 0, [](TreeView* t, TreeItemObject* n) {
        t->expand(n, true);
        return 1;
    });
}

int treeIsExpanded(Window view, TreeItem item) {
    return onNode(view, item, 0, [](TreeView*, TreeItemObject* n) { return n->expanded ? 1 : 0; });
}

int treeSelect(Window view, TreeItem item) {
    return onNode(view, item, 0, [](TreeView* t, TreeItemObject* n) {
        t->select(n);
        return 1;
    });
}

ImageList treeSetImageList(Window view, ImageList list) {
    return onUi([&]() -> ImageList {
        TreeView* t = treeOf(view);
        return t ? t->setImages(list) : nullptr;
    });
}

std::string treeItemDescription(Window view, TreeItem item) {
    return onNode(view, item, std::string(), [](TreeView* t, TreeItemObject* n) {
        return t->images() ? imageListDescription(t->images(), n->image) : std::string();
    });
}

int treeCount(Window view) {
    return onUi([&] {
        TreeView* t = treeOf(view);
        return t ? t->count() : 0;
    });
}

} // namespace platform

#include "tree.moc"
