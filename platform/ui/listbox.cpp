// The list box widget: paints the rows of its ListModel in sight and
// forwards clicks and keys to it. A vertical scroll bar is always there
// (disabled while everything fits) or shown only when needed, as its style
// says.
#include "platform/ui/list_model.h"
#include "platform/ui/row_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace platform {

namespace {

// Its own class name, so that its accessible interface is the rows' one.
class ListBox : public RowView {
    Q_OBJECT

public:
    ListBox(QWidget* parent, WindowObject* w) : RowView(parent, w, 0, 0) {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth((w->style & WS_BORDER) ? 1 : 0);
        alwaysBar_ = (w->style & WS_VSCROLL) && (w->style & LBS_DISABLENOSCROLL);
        if (alwaysBar_)
            setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }

    const ListModel& model() const { return model_; }

    int add(const char* text) {
        int i = model_.add(text ? text : "");
        if (i < 0)
            return LB_ERRSPACE;
        refit();
        markLater();
        return i;
    }

    void reset() {
        model_.reset();
        pictures_.clear();
        dropAccessibleRows();
        refit();
        markLater();
    }

    // Selects entry i (-1 or out of range: none); 1 when i was an entry.
    int select(int i) {
        int done = model_.select(i);
        markLater();
        return done;
    }

    // LBN_DBLCLK, for lists that send notifications.
    void notifyDoubleClick() {
        if (w_->style & LBS_NOTIFY)
            sendCommand(w_->dialog, w_->id, LBN_DBLCLK, w_);
    }

    int topRow() const override { return model_.top(); }
    QAccessible::Role accessibleRole() const override { return QAccessible::List; }
    QAccessible::Role accessibleRowRole() const override { return QAccessible::ListItem; }
    int accessibleRowCount() const override { return model_.count(); }
    QString accessibleRowText(int row, QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? textOf(row) : QString();
    }
    bool accessibleRowSelected(int row) const override { return row == model_.current(); }

protected:
    // Fits the scroll bar to the entries: whether it shows (or, when it
    // always shows, whether it is enabled) at once, since client sizes depend
    // on it; its range and position a moment later with the paint.
    void refit() {
        model_.setPage(rowsInSight());
        bool needed = model_.overflows();
        if (!alwaysBar_ && (w_->style & WS_VSCROLL)) {
            Qt::ScrollBarPolicy p = needed ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
            if (verticalScrollBarPolicy() != p)
                setVerticalScrollBarPolicy(p);
        }
        verticalScrollBar()->setEnabled(needed);
    }

    // The scroll bar's range in whole entries and its position.
    void syncBars() override {
        QScrollBar* bar = verticalScrollBar();
        const QSignalBlocker quiet(bar);
        bar->setRange(0, model_.maxTop());
        bar->setPageStep(model_.page());
        bar->setSingleStep(1);
        bar->setValue(model_.top());
    }

    void paintRows(QPainter& p) override {
        int h = rowHeight(), w = viewport()->width(), top = model_.top();
        int last = std::min(model_.count(), top + viewH() / h + 2);
        for (int i = top; i < last; ++i) {
            bool selected = i == model_.current();
            bool focusMark = selected && hasFocus();
            std::uint64_t look =
                static_cast<std::uint64_t>(w) << 2 | (selected ? 1 : 0) | (focusMark ? 2 : 0);
            const void* key = reinterpret_cast<const void*>(static_cast<std::intptr_t>(i + 1));
            p.drawPixmap(0, (i - top) * h, pictures_.get(key, look, [&] {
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
        p.drawText(2, fontMetrics().ascent(), textOf(i));
        if (focusMark) {
            p.setPen(QPen(palette().color(QPalette::HighlightedText), 1, Qt::DotLine));
            p.drawRect(0, 0, w - 1, h - 1);
        }
        return picture;
    }

    void resizeEvent(QResizeEvent* e) override {
        QAbstractScrollArea::resizeEvent(e);
        refit();
        syncBars();
    }

    void scrollContentsBy(int, int) override {
        model_.setTop(verticalScrollBar()->value());
        viewport()->update();
    }

    int rowAt(const QPoint& pos) const {
        int i = model_.top() + pos.y() / rowHeight();
        return i < model_.count() ? i : -1;
    }

    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton)
            return;
        if (int i = rowAt(e->position().toPoint()); i >= 0)
            select(i);
    }

    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton)
            return;
        if (int i = rowAt(e->position().toPoint()); i >= 0)
            select(i);
        notifyDoubleClick();
    }

    void keyPressEvent(QKeyEvent* e) override {
        RowKey key;
        if (!rowKeyOf(e->key(), &key)) {
            QAbstractScrollArea::keyPressEvent(e);
            return;
        }
        if (int i = model_.afterKey(key); i >= 0)
            select(i);
    }

private:
    QString textOf(int i) const {
        std::string_view e = model_.entry(i);
        return QString::fromUtf8(e.data(), static_cast<qsizetype>(e.size()));
    }

    ListModel model_;
    bool alwaysBar_ = false;
};

ListBox* listBoxOf(Window list) {
    return controlWidget<ListBox>(list, WindowKind::ListBox);
}

// Runs f(box) on the UI thread when list is a live list box; fail otherwise.
template <class R, class F> R onList(Window list, R fail, F&& f) {
    return onUiOr(fail, [&]() -> R {
        ListBox* box = listBoxOf(list);
        return box ? f(box) : fail;
    });
}

} // namespace

QWidget* makeListBox(QWidget* parent, WindowObject* w) {
    return makeRowView<ListBox>(parent, w);
}

int listBoxEntryVisible(WindowObject* w, int index) {
    return static_cast<ListBox*>(w->widget.data())->model().inSight(index) ? 1 : 0;
}

void listBoxDoubleClick(WindowObject* w, int index) {
    auto* box = static_cast<ListBox*>(w->widget.data());
    if (index >= 0 && index < box->model().count())
        box->select(index);
    box->notifyDoubleClick();
}

int listAddString(Window list, const char* text) {
    return onList(list, LB_ERR, [&](ListBox* box) { return box->add(text); });
}

void listResetContent(Window list) {
    onList(list, 0, [](ListBox* box) {
        box->reset();
        return 0;
    });
}

int listCount(Window list) {
    return onList(list, LB_ERR, [](ListBox* box) { return box->model().count(); });
}

int listText(Window list, int index, std::string* text) {
    return onList(list, LB_ERR, [&](ListBox* box) {
        if (index < 0 || index >= box->model().count())
            return LB_ERR;
        std::string_view e = box->model().entry(index);
        if (text)
            text->assign(e.data(), e.size());
        return static_cast<int>(e.size());
    });
}

int listSetCurSel(Window list, int index) {
    return onList(list, LB_ERR, [&](ListBox* box) { return box->select(index) ? index : LB_ERR; });
}

int listCurSel(Window list) {
    return onList(list, LB_ERR, [](ListBox* box) {
        int i = box->model().current();
        return i >= 0 ? i : LB_ERR;
    });
}

int listFindString(Window list, int start, const char* text) {
    return onList(list, LB_ERR, [&](ListBox* box) {
        int i = box->model().find(start, text ? text : "", false);
        return i >= 0 ? i : LB_ERR;
    });
}

int listFindStringExact(Window list, int start, const char* text) {
    return onList(list, LB_ERR, [&](ListBox* box) {
        int i = box->model().find(start, text ? text : "", true);
        return i >= 0 ? i : LB_ERR;
    });
}

int listTopIndex(Window list) {
    return onList(list, LB_ERR, [](ListBox* box) { return box->model().top(); });
}

} // namespace platform

#include "listbox.moc"
