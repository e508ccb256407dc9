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

#include <unordered_map>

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
        markRows(i - model_.top(), i - model_.top());
        return i;
    }

    void reset() {
        model_.reset();
        rows_.clear();
        dropAccessibleRows();
        refit();
        markLater();
    }

    // Selects entry i (-1 or out of range: none); 1 when i was an entry.
    int select(int i) {
        int oldTop = model_.top(), old = model_.current();
        int done = model_.select(i);
        int top = model_.top();
        if (top != oldTop)
            markLater(); // every row moved
        if (old >= 0)
            markRows(old - top, old - top);
        if (model_.current() >= 0)
            markRows(model_.current() - top, model_.current() - top);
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
    void refit() override {
        model_.setPage(rowsInSight());
        bool needed = model_.overflows();
        if (!alwaysBar_ && (w_->style & WS_VSCROLL)) {
            Qt::ScrollBarPolicy p = needed ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
            if (verticalScrollBarPolicy() != p)
                setVerticalScrollBarPolicy(p);
        }
        // As set here, whatever the parent's state.
        if (verticalScrollBar()->testAttribute(Qt::WA_ForceDisabled) == needed)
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

    // The entries in sight; those that left it lose their pictures.
    void compose(int count, std::vector<const QImage*>* pictures) override {
        int h = rowHeight(), w = viewport()->width(), top = model_.top();
        for (auto it = rows_.begin(); it != rows_.end();)
            it = it->first < top || it->first >= top + count ? rows_.erase(it) : std::next(it);
        for (int i = top; i < std::min(model_.count(), top + count); ++i)
            pictures->push_back(&picture(i, w, h, i == model_.current()));
    }

    // The entry's picture in the look asked for, made when first needed,
    // both looks inked from one mask of its text: highlighted when
    // selected, with a dotted frame while the list has the focus.
    const QImage& picture(int i, int w, int h, bool selected) {
        RowPictures& r = rows_[i];
        if (r.mask.width() != w || r.mask.height() != h) {
            r.mask = masks_.mask(textOf(i), font(), w, h, 2);
            r.plain = QImage();
            r.selected = QImage();
        }
        if (!selected) {
            r.selected = QImage(); // only the selected entry keeps one
            if (r.plain.isNull())
                r.plain = ink(QPalette::Text, QPalette::Base).picture(r.mask);
            return r.plain;
        }
        const bool framed = hasFocus();
        if (r.selected.isNull() || r.framed != framed) {
            r.selected = ink(QPalette::HighlightedText, QPalette::Highlight).picture(r.mask);
            r.framed = framed;
            if (framed) {
                QPainter p(&r.selected);
                p.setPen(QPen(palette().color(QPalette::HighlightedText), 1, Qt::DotLine));
                p.drawRect(0, 0, w - 1, h - 1);
            }
        }
        return r.selected;
    }

    void dropPictures() override { rows_.clear(); }

    void scrolledTo(int down, int) override { model_.setTop(down); }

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
    struct RowPictures {
        QImage mask, plain, selected; // the pictures made when first needed
        bool framed = false;          // selected shows the focus frame
    };
    std::unordered_map<int, RowPictures> rows_; // of the rows in sight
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
