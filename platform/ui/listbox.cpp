// The list box: unsorted text entries, one selected entry, scrolling by
// whole entries, and a vertical scroll bar that is always there (disabled
// while everything fits) or shown only when needed, as its style says.
//
// Entries live in one arena of bytes with an offset table, so a long log
// costs little more than its text; only the visible rows are ever drawn.
#include "platform/ui/accessible_rows.h"
#include "platform/ui/internal.h"
#include "platform/ui/text_images.h"

#include "platform/text.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <new>

namespace platform {

namespace {

// Its own class name, so that its accessible interface is the one below.
class ListBox : public QAbstractScrollArea, public AccessibleRows {
    Q_OBJECT

public:
    ListBox(QWidget* parent, WindowObject* w) : QAbstractScrollArea(parent), w_(w) {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth((w->style & WS_BORDER) ? 1 : 0);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        alwaysBar_ = (w->style & WS_VSCROLL) && (w->style & LBS_DISABLENOSCROLL);
        setVerticalScrollBarPolicy(alwaysBar_ ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        viewport()->setBackgroundRole(QPalette::Base);
        viewport()->setAutoFillBackground(true);
        offsets_.push_back(0);
        later_.setSingleShot(true);
        later_.setInterval(1);
        connect(&later_, &QTimer::timeout, this, [this] { catchUp(); });
    }

    int count() const { return static_cast<int>(offsets_.size()) - 1; }

    std::string_view entry(int i) const {
        return std::string_view(bytes_.data() + offsets_[i], offsets_[i + 1] - offsets_[i]);
    }

    int add(const char* text) {
        std::string t = cutText(text ? text : "");
        try {
            bytes_.insert(bytes_.end(), t.begin(), t.end());
            offsets_.push_back(static_cast<std::uint32_t>(bytes_.size()));
        } catch (const std::bad_alloc&) {
            return LB_ERRSPACE;
        }
        refit();
        markLater();
        return count() - 1;
    }

    void reset() {
        bytes_.clear();
        bytes_.shrink_to_fit();
        offsets_.assign(1, 0);
        current_ = -1;
        top_ = 0;
        pictures_.clear();
        dropAccessibleRows();
        refit();
        markLater();
    }

    int current() const { return current_; }

    // Selects entry i (-1: none) and scrolls it wholly into view.
    void select(int i) {
        current_ = i;
        if (i >= 0) {
            int rows = fullRows();
            if (i < top_)
                top_ = i;
            else if (i >= top_ + rows)
                top_ = i - rows + 1;
            top_ = std::clamp(top_, 0, maxTop());
        }
        markLater();
    }

    int top() const { return top_; }
    // The height inside the border (the viewport's, also before it is laid out).
    int viewH() const { return std::max(0, height() - 2 * frameWidth()); }
    int rowHeight() const { return fontMetrics().height(); }
    int fullRows() const { return std::max(1, viewH() / rowHeight()); }

    bool visible(int i) const { return i >= top_ && i < top_ + fullRows(); }

    // Fits the scroll bar to the entries: whether it shows (or, when it
    // always shows, whether it is enabled) at once, since client sizes depend
    // on it; its range and position a moment later with the paint.
    void refit() {
        bool needed = count() > viewH() / rowHeight();
        if (!alwaysBar_ && (w_->style & WS_VSCROLL)) {
            Qt::ScrollBarPolicy p = needed ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
            if (verticalScrollBarPolicy() != p)
                setVerticalScrollBarPolicy(p);
        }
        verticalScrollBar()->setEnabled(needed);
        top_ = std::clamp(top_, 0, maxTop());
    }

    // The scroll bar's range in whole entries and its position.
    void syncBar() {
        QScrollBar* bar = verticalScrollBar();
        const QSignalBlocker quiet(bar);
        bar->setRange(0, maxTop());
        bar->setPageStep(fullRows());
        bar->setSingleStep(1);
        bar->setValue(top_);
    }

    // Paints and moves the scroll bar a millisecond later: a worker's burst
    // of calls (add, select, then its own repaint) costs one paint, not one
    // per call, while nothing the user sees is late by more than that.
    void markLater() {
        if (!later_.isActive())
            later_.start();
    }

    void catchUp() {
        syncBar();
        viewport()->update();
    }

    // What a screen reader reads: the entries as the list's items.
    QAccessible::Role accessibleRole() const override { return QAccessible::List; }
    QAccessible::Role accessibleRowRole() const override { return QAccessible::ListItem; }
    int accessibleRowCount() const override { return count(); }
    QString accessibleRowText(int row, QAccessible::Text kind) const override {
        if (kind != QAccessible::Name)
            return QString();
        std::string_view e = entry(row);
        return QString::fromUtf8(e.data(), static_cast<qsizetype>(e.size()));
    }
    QRect accessibleRowRect(int row) const override {
        int f = frameWidth();
        return QRect(f, f + (row - top_) * rowHeight(), viewport()->width(), rowHeight());
    }
    bool accessibleRowSelected(int row) const override { return row == current_; }

protected:
    void paintEvent(QPaintEvent*) override {
        notePaint(this);
        QPainter p(viewport());
        pictures_.begin();
        int h = rowHeight(), w = viewport()->width();
        int last = std::min(count(), top_ + viewH() / h + 2);
        for (int i = top_; i < last; ++i) {
            bool selected = i == current_;
            bool focusMark = selected && hasFocus();
            std::uint64_t look =
                static_cast<std::uint64_t>(w) << 2 | (selected ? 1 : 0) | (focusMark ? 2 : 0);
            const void* key = reinterpret_cast<const void*>(static_cast<std::intptr_t>(i + 1));
            p.drawPixmap(0, (i - top_) * h, pictures_.get(key, look, [&] {
                return rowPicture(i, w, h, selected, focusMark);
            }));
        }
    }

    // One entry drawn on its background, highlighted when selected.
    QPixmap rowPicture(int i, int w, int h, bool selected, bool focusMark) const {
        QPixmap picture(std::max(1, w), h);
        picture.fill(
            palette().color(QPalette::Active, selected ? QPalette::Highlight : QPalette::Base));
        QPainter p(&picture);
        p.setFont(font());
        p.setPen(palette().color(QPalette::Active,
                                 selected ? QPalette::HighlightedText : QPalette::Text));
        std::string_view e = entry(i);
        p.drawText(2, fontMetrics().ascent(),
                   QString::fromUtf8(e.data(), static_cast<qsizetype>(e.size())));
        if (focusMark) {
            p.setPen(QPen(palette().color(QPalette::HighlightedText), 1, Qt::DotLine));
            p.drawRect(0, 0, w - 1, h - 1);
        }
        return picture;
    }

    void resizeEvent(QResizeEvent* e) override {
        QAbstractScrollArea::resizeEvent(e);
        refit();
        syncBar();
    }

    void scrollContentsBy(int, int) override {
        top_ = verticalScrollBar()->value();
        viewport()->update();
    }

    int rowAt(const QPoint& pos) const {
        int i = top_ + pos.y() / rowHeight();
        return i < count() ? i : -1;
    }

    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton)
            return;
        int i = rowAt(e->position().toPoint());
        if (i >= 0)
            select(i);
    }

    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton)
            return;
        int i = rowAt(e->position().toPoint());
        if (i >= 0)
            select(i);
        notifyDoubleClick();
    }

    void keyPressEvent(QKeyEvent* e) override {
        int n = count(), i = current_;
        switch (e->key()) {
        case Qt::Key_Up:
            i = std::max(0, i - 1);
            break;
        case Qt::Key_Down:
            i = std::min(n - 1, i + 1);
            break;
        case Qt::Key_PageUp:
            i = std::max(0, i - fullRows());
            break;
        case Qt::Key_PageDown:
            i = std::min(n - 1, i + fullRows());
            break;
        case Qt::Key_Home:
            i = 0;
            break;
        case Qt::Key_End:
            i = n - 1;
            break;
        default:
            QAbstractScrollArea::keyPressEvent(e);
            return;
        }
        if (n > 0)
            select(i);
    }

    void focusInEvent(QFocusEvent* e) override {
        QAbstractScrollArea::focusInEvent(e);
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent* e) override {
        QAbstractScrollArea::focusOutEvent(e);
        viewport()->update();
    }

public:
    // LBN_DBLCLK, for lists that send notifications.
    void notifyDoubleClick() {
        if (w_->style & LBS_NOTIFY)
            sendCommand(w_->dialog, w_->id, LBN_DBLCLK, w_);
    }

private:
    int maxTop() const { return std::max(0, count() - fullRows()); }

    WindowObject* w_;
    bool alwaysBar_ = false;
    std::vector<char> bytes_;
    std::vector<std::uint32_t> offsets_;
    int current_ = -1;
    int top_ = 0;
    TextImages pictures_;
    QTimer later_;
};

ListBox* listBoxOf(Window list) {
    return controlWidget<ListBox>(list, WindowKind::ListBox);
}

// Letter case ignored the way the list compares: ASCII letters fold.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The first entry after start (wrapping) that matches text.
int find(ListBox* box, int start, const char* text, bool exact) {
    std::string_view t(text ? text : "");
    int n = box->count();
    if (start < -1 || start >= n)
        start = -1;
    for (int k = 1; k <= n; ++k) {
        int i = (start + k) % n;
        std::string_view e = box->entry(i);
        if (exact ? sameIgnoringCase(e, t)
                  : (e.size() >= t.size() && sameIgnoringCase(e.substr(0, t.size()), t)))
            return i;
    }
    return LB_ERR;
}

} // namespace

QWidget* makeListBox(QWidget* parent, WindowObject* w) {
    installAccessibleRows();
    auto* control = new ListBox(parent, w);
    claimAccessible(control);
    return control;
}

int listBoxEntryVisible(WindowObject* w, int index) {
    auto* box = static_cast<ListBox*>(w->widget.data());
    return index >= 0 && index < box->count() && box->visible(index) ? 1 : 0;
}

void listBoxDoubleClick(WindowObject* w, int index) {
    auto* box = static_cast<ListBox*>(w->widget.data());
    if (index >= 0 && index < box->count())
        box->select(index);
    box->notifyDoubleClick();
}

int listAddString(Window list, const char* text) {
    return onUi([&] {
        ListBox* box = listBoxOf(list);
        return box ? box->add(text) : LB_ERR;
    });
}

void listResetContent(Window list) {
    onUi([&] {
        if (ListBox* box = listBoxOf(list))
            box->reset();
    });
}

int listCount(Window list) {
    return onUi([&] {
        ListBox* box = listBoxOf(list);
        return box ? box->count() : LB_ERR;
    });
}

int listText(Window list, int index, std::string* text) {
    return onUi([&] {
        ListBox* box = listBoxOf(list);
        if (!box || index < 0 || index >= box->count())
            return LB_ERR;
        std::string_view e = box->entry(index);
        if (text)
            text->assign(e.data(), e.size());
        return static_cast<int>(e.size());
    });
}

int listSetCurSel(Window list, int index) {
    return onUi([&] {
        ListBox* box = listBoxOf(list);
        if (!box)
            return LB_ERR;
        if (index < 0 || index >= box->count()) {
            box->select(-1);
            return LB_ERR;
        }
        box->select(index);
        return index;
    });
}

int listCurSel(Window list) {
    return onUi([&] {
        ListBox* box = listBoxOf(list);
        return box && box->current() >= 0 ? box->current() : LB_ERR;
    });
}

int listFindString(Window list, int start, const char* text) {
    return onUi([&] {
        ListBox* box = listBoxOf(list);
        return box ? find(box, start, text, false) : LB_ERR;
    });
}

int listFindStringExact(Window list, int start, const char* text) {
    return onUi([&] {
        ListBox* box = listBoxOf(list);
        return box ? find(box, start, text, true) : LB_ERR;
    });
}

int listTopIndex(Window list) {
    return onUi([&] {
        ListBox* box = listBoxOf(list);
        return box ? box->top() : LB_ERR;
    });
}

} // namespace platform

#include "listbox.moc"
