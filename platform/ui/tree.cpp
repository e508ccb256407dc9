// The tree view widget: paints the open rows of its TreeModel in sight,
// with expand buttons and connecting lines, also at the top level, and a
// selection shown also without the focus; forwards clicks and keys to the
// model. Scrolls by whole rows down and by pixels across.
//
// Only the rows in sight are drawn, from the model's flat list of open
// rows, so inserting among a thousand siblings or into a tree of ten
// thousand nodes stays cheap.
#include "platform/ui/row_view.h"
#include "platform/ui/tree_model.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <unordered_map>

namespace platform {

namespace {

constexpr int kIndent = 19;
constexpr int kImageGap = 3;

// Its own class name, so that its accessible interface is the rows' one.
class TreeView : public RowView {
    Q_OBJECT

public:
    TreeView(QWidget* parent, WindowObject* w) : RowView(parent, w, 16, 2) {
        if (w->exStyle & WS_EX_CLIENTEDGE)
            setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
        else if (w->style & WS_BORDER)
            setFrameStyle(QFrame::Box | QFrame::Plain);
        else
            setFrameStyle(QFrame::NoFrame);
    }

    ~TreeView() override { imageListShow(&images_, nullptr, w_); }

    TreeModel& model() { return model_; }
    TreeItemObject* node(TreeItem item) { return model_.valid(item) ? item : nullptr; }

    void clear() {
        model_.clear();
        dropPictures();
        dropAccessibleRows();
        markLater();
    }

    TreeItemObject* insertSorted(TreeItemObject* parent, const TreeItemFields& f) {
        TreeItemObject* n = model_.insertSorted(parent, f);
        markLater();
        return n;
    }

    // A write redraws the node's row alone, unless its label changed the
    // content's width.
    void write(TreeItemObject* item, const TreeItemFields& f) {
        model_.write(item, f);
        int r = model_.needsLayout() ? -1 : model_.rowOf(item);
        if (r >= 0)
            markRows(r - model_.top(), r - model_.top());
        else
            markLater();
    }

    void expand(TreeItemObject* item, bool open) {
        if (model_.expand(item, open))
            markLater();
    }

    void select(TreeItemObject* item) {
        model_.select(item);
        layoutRows();
        model_.scrollTo(item);
        fitBars();
    }

    ImageListObject* setImages(ImageListObject* list) {
        ImageListObject* old = imageListShow(&images_, list, w_);
        imagesOnBase_.clear();
        widthDirty_ = true;
        markLater();
        return old;
    }
    ImageListObject* images() const { return images_; }
    void imagesGone() {
        images_ = nullptr;
        imagesOnBase_.clear();
        markLater();
    }

    bool inSight(TreeItemObject* item) {
        layoutRows();
        return model_.inSight(item);
    }

    // Measures the content width and fits the scroll bars anew when the
    // open rows or a label changed since the last time: only the rows that
    // came, unless some went away or a shown label changed.
    void layoutRows() {
        if (!model_.needsLayout() && !widthDirty_)
            return;
        const auto& rows = model_.rows();
        if (model_.layoutAll() || widthDirty_) {
            contentWidth_ = 0;
            for (TreeItemObject* n : rows)
                contentWidth_ = std::max(contentWidth_, textX(n) + widthOf(n) + 4);
        } else {
            for (TreeItemObject* n : model_.layoutAdded())
                contentWidth_ = std::max(contentWidth_, textX(n) + widthOf(n) + 4);
        }
        model_.laidOut();
        widthDirty_ = false;
        fitBars();
    }

    // What a screen reader reads: every open node as a row, named by its
    // label and described by the legend of its image.
    int topRow() const override { return model_.top(); }
    QAccessible::Role accessibleRole() const override { return QAccessible::Tree; }
    QAccessible::Role accessibleRowRole() const override { return QAccessible::TreeItem; }
    int accessibleRowCount() const override {
        const_cast<TreeView*>(this)->layoutRows();
        return static_cast<int>(model_.rows().size());
    }
    QString accessibleRowText(int row, QAccessible::Text kind) const override {
        TreeItemObject* n = model_.rows()[static_cast<std::size_t>(row)];
        if (kind == QAccessible::Name)
            return toQt(n->text);
        if (kind == QAccessible::Description && images_)
            return toQt(imageListDescription(images_, n->image));
        return QString();
    }
    bool accessibleRowSelected(int row) const override {
        return model_.rows()[static_cast<std::size_t>(row)] == model_.selected();
    }

protected:
    void compose(int count, std::vector<const QImage*>* pictures) override;
    void refit() override {
        layoutRows();
        fitBars();
    }
    void scrolledTo(int down, int across) override {
        model_.setTop(down);
        left_ = across;
    }
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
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
            n->textWidth = masks_.width(toQt(n->text), font()) + 4;
        return n->textWidth;
    }

    // Shows each scroll bar exactly when its direction does not fit.
    void fitBars() {
        int rows = static_cast<int>(model_.rows().size());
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
        model_.setPage(rowsInSight());
        left_ = std::clamp(left_, 0, std::max(0, contentWidth_ - viewW()));
        markLater();
    }

    // The scroll bars' ranges and positions, in rows down and pixels across.
    void syncBars() override {
        layoutRows();
        QScrollBar* v = verticalScrollBar();
        QScrollBar* hb = horizontalScrollBar();
        const QSignalBlocker quietV(v), quietH(hb);
        v->setRange(0, model_.maxTop());
        v->setPageStep(model_.page());
        v->setValue(model_.top());
        hb->setRange(0, std::max(0, contentWidth_ - viewW()));
        hb->setPageStep(std::max(1, viewW()));
        hb->setSingleStep(kIndent);
        hb->setValue(left_);
    }

    TreeItemObject* rowAt(int y) {
        layoutRows();
        const auto& rows = model_.rows();
        int r = model_.top() + y / rowHeight();
        return r >= 0 && r < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(r)]
                                                           : nullptr;
    }

    bool onButton(TreeItemObject* n, int x) const {
        int cx = column(n->depth) + kIndent / 2 - left_;
        return n->childrenFlag && decorated(n) && (w_->style & TVS_HASBUTTONS) && x >= cx - 6 &&
               x <= cx + 6;
    }

    // Everything a row shows, so that its picture is drawn again only when
    // something in it changed.
    struct RowLook {
        std::uint32_t textGeneration = 0;
        int depth = 0, left = 0, width = 0, height = 0;
        bool images = false; // the view shows an image list
        qint64 image = 0;    // the image's key, 0 for none
        bool selected = false, focused = false, lines = false, first = false, more = false,
             button = false, expanded = false;
        std::vector<bool> above; // a line passes at each level above, nearest first
        bool operator==(const RowLook&) const = default;
    };

    const QImage& rowPictureOf(TreeItemObject* n);
    QImage rowPicture(TreeItemObject* n, const RowLook& look, const QPixmap* image);
    const QImage& imageOnBase(const QPixmap& image);
    void dropPictures() override {
        rowPictures_.clear();
        labels_.clear();
        imagesOnBase_.clear();
    }

    TreeModel model_;
    ImageListObject* images_ = nullptr;
    bool widthDirty_ = true;
    int contentWidth_ = 0;
    int left_ = 0;
    KeptPictures<RowLook> rowPictures_;
    RowLook look_;                                    // the look of the row being painted
    KeptPictures<std::uint32_t> labels_;              // masks, by label generation
    std::unordered_map<qint64, QImage> imagesOnBase_; // by the image's key
};

// The open rows in sight; the pictures of the others go.
void TreeView::compose(int count, std::vector<const QImage*>* pictures) {
    layoutRows();
    rowPictures_.begin();
    labels_.begin();
    const auto& rows = model_.rows();
    const int top = model_.top();
    const int last = std::min(static_cast<int>(rows.size()), top + count);
    for (int r = top; r < last; ++r)
        pictures->push_back(&rowPictureOf(rows[static_cast<std::size_t>(r)]));
    rowPictures_.end();
    labels_.end();
}

// A row's picture is drawn again only when something it shows changed: the
// lines of the levels above, its own line and button, its image and its
// label.
const QImage& TreeView::rowPictureOf(TreeItemObject* n) {
    RowLook& look = look_; // one for every row, so its line list keeps its room
    look.textGeneration = n->textGeneration;
    look.depth = n->depth;
    look.left = left_;
    look.width = viewport()->width();
    look.height = rowHeight();
    bool selected = n == model_.selected();
    const QPixmap* image =
        images_ ? imageListPixmap(images_, selected ? n->selectedImage : n->image) : nullptr;
    look.images = images_ != nullptr;
    look.image = image ? image->cacheKey() : 0;
    look.selected = selected;
    look.focused = selected && hasFocus();
    look.lines = w_->style & TVS_HASLINES;
    look.first = n->index == 0 && n->parent == model_.root();
    look.more = n->hasLaterSibling();
    look.button = n->childrenFlag && decorated(n) && (w_->style & TVS_HASBUTTONS);
    look.expanded = n->expanded;
    look.above.clear();
    for (TreeItemObject* a = n->parent; look.lines && a && a != model_.root(); a = a->parent)
        look.above.push_back(decorated(a) && a->hasLaterSibling());
    labels_.keep(n); // for the row's next picture
    return rowPictures_.get(n, look, [&] { return rowPicture(n, look, image); });
}

// The row written pixel by pixel: dotted lines on a checkerboard that
// keeps its place when the content scrolls across, the button, the image
// on the back and the label inked from its mask.
QImage TreeView::rowPicture(TreeItemObject* n, const RowLook& look, const QPixmap* image) {
    int h = look.height, cy = h / 2;
    // As wide as what it shows: up to the label's end.
    QImage row(std::clamp(textX(n) - left_ + widthOf(n) + 1, 1, std::max(1, look.width)), h,
               QImage::Format_RGB32);
    const QRgb base = palette().color(QPalette::Base).rgb();
    const QRgb grey = qRgb(128, 128, 128);
    row.fill(base);
    TreeItemObject* a = n->parent;
    for (bool line : look.above) { // the levels above
        if (line)
            dotPixels(&row, column(a->depth) + kIndent / 2 - left_, 0, h, true, left_, grey);
        a = a->parent;
    }
    int cx = column(n->depth) + kIndent / 2 - left_;
    if (look.lines && decorated(n)) {
        int top = look.first ? cy : 0, bottom = look.more ? h - 1 : cy;
        dotPixels(&row, cx, top, bottom - top + 1, true, left_, grey);
        dotPixels(&row, cx, cy, kIndent / 2 + 2, false, left_, grey);
    }
    if (look.button) {
        const QRgb text = palette().color(QPalette::Text).rgb();
        fillPixels(&row, cx - 4, cy - 4, 9, 9, grey);
        fillPixels(&row, cx - 3, cy - 3, 7, 7, base);
        fillPixels(&row, cx - 2, cy, 5, 1, text);
        if (!look.expanded)
            fillPixels(&row, cx, cy - 2, 1, 5, text);
    }
    int x = column(n->depth + 1) - left_;
    if (images_) {
        if (image)
            copyPixels(&row, x, (h - image->height()) / 2, imageOnBase(*image));
        x += 16 + kImageGap;
    }
    // The label: highlighted when selected with the focus, shaded when
    // selected without it.
    const Ink& ink = !look.selected ? RowView::ink(QPalette::Text, QPalette::Base)
                     : look.focused ? RowView::ink(QPalette::HighlightedText, QPalette::Highlight)
                                    : RowView::ink(QPalette::Text, QPalette::Button);
    ink.paint(&row, x, 1, labels_.get(n, n->textGeneration, [&] {
        return masks_.mask(toQt(n->text), font(), widthOf(n), rowHeight() - 2, 2);
    }));
    return row;
}

// An image of the list drawn on the back, once.
const QImage& TreeView::imageOnBase(const QPixmap& image) {
    auto [it, made] = imagesOnBase_.try_emplace(image.cacheKey());
    if (made) {
        it->second = QImage(image.size(), QImage::Format_RGB32);
        it->second.fill(palette().color(QPalette::Base));
        QPainter p(&it->second);
        p.drawPixmap(0, 0, image);
    }
    return it->second;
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
    TreeItemObject* before = model_.selected();
    RowKey key;
    if (rowKeyOf(e->key(), &key))
        model_.moveBy(key);
    else if (e->key() == Qt::Key_Left)
        model_.left();
    else if (e->key() == Qt::Key_Right)
        model_.right();
    else if (e->key() == Qt::Key_Plus)
        model_.plus();
    else if (e->key() == Qt::Key_Minus)
        model_.minus();
    else {
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    if (model_.selected() != before && model_.selected())
        select(model_.selected());
    markLater();
}

TreeView* treeOf(Window view) {
    return controlWidget<TreeView>(view, WindowKind::TreeView);
}

// Runs f(tree, node) on the UI thread when view is a live tree view and item
// one of its nodes; fail otherwise.
template <class R, class F> R onNode(Window view, TreeItem item, R fail, F&& f) {
    return onUiOr(fail, [&]() -> R {
        TreeView* t = treeOf(view);
        TreeItemObject* n = t ? t->node(item) : nullptr;
        return n ? f(t, n) : fail;
    });
}

} // namespace

QWidget* makeTreeView(QWidget* parent, WindowObject* w) {
    return makeRowView<TreeView>(parent, w);
}

void treeLostImages(WindowObject* view) {
    static_cast<TreeView*>(view->widget.data())->imagesGone();
}

void treeLayout(WindowObject* view) {
    static_cast<TreeView*>(view->widget.data())->layoutRows();
}

int treeItemShown(WindowObject* w, TreeItem item) {
    auto* tree = static_cast<TreeView*>(w->widget.data());
    return tree->node(item) && tree->inSight(item) ? 1 : 0;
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
        if (!t || (parent && !t->node(parent)))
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
        TreeModel::read(n, fields);
        return 1;
    });
}

TreeItem treeRoot(Window view) {
    return onUi([&]() -> TreeItem {
        TreeView* t = treeOf(view);
        if (!t || t->model().root()->children.empty())
            return nullptr;
        return t->model().root()->children.front().get();
    });
}

TreeItem treeChild(Window view, TreeItem item) {
    return onNode(view, item, TreeItem(nullptr), [](TreeView*, TreeItemObject* n) -> TreeItem {
        return n->children.empty() ? nullptr : n->children.front().get();
    });
}

TreeItem treeFindChild(Window view, TreeItem item,
                       bool (*match)(std::string_view label, const void* context),
                       const void* context) {
    return onNode(view, item, TreeItem(nullptr), [&](TreeView*, TreeItemObject* n) -> TreeItem {
        for (const auto& child : n->children)
            if (match(child->text, context))
                return child.get();
        return nullptr;
    });
}

TreeItem treeNextSibling(Window view, TreeItem item) {
    return onNode(view, item, TreeItem(nullptr), [](TreeView*, TreeItemObject* n) -> TreeItem {
        return n->hasLaterSibling() ? n->parent->children[n->index + 1].get() : nullptr;
    });
}

TreeItem treeParent(Window view, TreeItem item) {
    return onNode(view, item, TreeItem(nullptr), [](TreeView* t, TreeItemObject* n) -> TreeItem {
        return n->parent != t->model().root() ? n->parent : nullptr;
    });
}

TreeItem treeSelection(Window view) {
    return onUi([&]() -> TreeItem {
        TreeView* t = treeOf(view);
        return t ? t->model().selected() : nullptr;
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
        return t ? t->model().count() : 0;
    });
}

} // namespace platform

#include "tree.moc"
