// The scaffolding the list box and the tree view share.
#include "platform/ui/row_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

namespace platform {

RowView::RowView(QWidget* parent, WindowObject* w, int minRow, int pad)
    : QAbstractScrollArea(parent), w_(w), minRow_(minRow), pad_(pad) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every paint covers its whole area (rows and the back beyond them), so
    // Qt fills nothing first.
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    later_.setSingleShot(true);
    later_.setInterval(16);
    connect(&later_, &QTimer::timeout, this, [this] {
        syncBars();
        if (!damage_.isEmpty())
            viewport()->update(damage_);
        damage_ = QRegion();
    });
}

void RowView::paintNow() {
    if (damage_.isEmpty())
        viewport()->repaint(); // what Qt itself marked, as after a resize
    else
        viewport()->repaint(damage_);
    damage_ = QRegion();
}

void RowView::markRows(int first, int last) {
    int h = rowHeight();
    markLater(QRect(0, first * h, viewport()->width(), (last - first + 1) * h));
}

void RowView::scrollRows(int rows) {
    if (rows == 0)
        return;
    int h = rowHeight();
    if (std::abs(rows) * h >= viewport()->height() || !viewport()->isVisible()) {
        markLater();
        return;
    }
    damage_.translate(0, rows * h);
    viewport()->scroll(0, rows * h);
    if (!later_.isActive())
        later_.start();
}

int RowView::barExtent() const {
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

int RowView::viewW() const {
    int bar = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ? barExtent() : 0;
    return std::max(0, width() - 2 * frameWidth() - bar);
}

int RowView::viewH() const {
    int bar = horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ? barExtent() : 0;
    return std::max(0, height() - 2 * frameWidth() - bar);
}

QRect RowView::accessibleRowRect(int row) const {
    int f = frameWidth();
    return QRect(f, f + (row - topRow()) * rowHeight(), viewW(), rowHeight());
}

const Ink& RowView::ink(QPalette::ColorRole pen, QPalette::ColorRole back) {
    auto [it, made] = inks_.try_emplace(pen * QPalette::NColorRoles + back);
    if (made)
        it->second =
            Ink(palette().color(QPalette::Active, pen), palette().color(QPalette::Active, back));
    return it->second;
}

void RowView::paintEvent(QPaintEvent* e) {
    QPainter p(viewport());
    int covered = paintRows(p, e->rect());
    QRect below = e->rect() & QRect(0, covered, viewport()->width(), viewport()->height());
    if (!below.isEmpty())
        p.fillRect(below, viewport()->palette().color(viewport()->backgroundRole()));
}

bool rowKeyOf(int qtKey, RowKey* key) {
    switch (qtKey) {
    case Qt::Key_Up:
        *key = RowKey::Up;
        return true;
    case Qt::Key_Down:
        *key = RowKey::Down;
        return true;
    case Qt::Key_PageUp:
        *key = RowKey::PageUp;
        return true;
    case Qt::Key_PageDown:
        *key = RowKey::PageDown;
        return true;
    case Qt::Key_Home:
        *key = RowKey::Home;
        return true;
    case Qt::Key_End:
        *key = RowKey::End;
        return true;
    default:
        return false;
    }
}

void RowView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    refit();
    syncBars();
}

void RowView::scrollContentsBy(int, int) {
    scrolledTo(verticalScrollBar()->value(), horizontalScrollBar()->value());
    markLater();
}

void RowView::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    markLater();
}

void RowView::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    markLater();
}

void RowView::changeEvent(QEvent* e) {
    QAbstractScrollArea::changeEvent(e);
    switch (e->type()) {
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        inks_.clear();
        dropPictures();
        markLater();
        break;
    default:
        break;
    }
}

} // namespace platform
