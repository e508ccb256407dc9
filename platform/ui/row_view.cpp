// The scaffolding the list box and the tree view share.
#include "platform/ui/row_view.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace platform {

namespace {

// The application's style for the views' scroll bars, but with the pages
// either side of the slider written pixel by pixel: the base style fills
// them with a dotted pattern brush, which Qt's raster engine spreads over
// its thread pool for a tall bar (a hand-off the thread checker cannot see)
// and which is the dearest part of a view's paint. Same pixels, same
// colours: dots of the light colour on the window colour, dots of the
// shadow colour on the dark colour while the page is pressed.
class BarStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* p,
                     const QWidget* widget) const override {
        if ((element != CE_ScrollBarAddPage && element != CE_ScrollBarSubPage) ||
            option->palette.brush(QPalette::Light).style() == Qt::TexturePattern) {
            QProxyStyle::drawControl(element, option, p, widget);
            return;
        }
        const bool pressed = option->state & State_Sunken;
        const QRgb dot =
            (pressed ? option->palette.shadow() : option->palette.light()).color().rgb();
        const QRgb back =
            (pressed ? option->palette.dark() : option->palette.window()).color().rgb();
        const QRect r = option->rect;
        // The dots lie where a pattern's do: on the device's pixels whose
        // x + y (from the brush origin) is odd.
        const QTransform& device = p->deviceTransform();
        const QPoint from =
            r.topLeft() + QPoint(qRound(device.dx()), qRound(device.dy())) - p->brushOrigin();
        QImage page(r.size(), QImage::Format_RGB32);
        for (int y = 0; y < page.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(page.scanLine(y));
            for (int x = 0; x < page.width(); ++x)
                line[x] = ((from.x() + x + from.y() + y) & 1) ? dot : back;
        }
        p->drawImage(r.topLeft(), page);
    }
};

QStyle* barStyle() {
    static QStyle* style = new BarStyle(QStyleFactory::create(QApplication::style()->name()));
    return style;
}

} // namespace

RowView::RowView(QWidget* parent, WindowObject* w, int minRow, int pad)
    : QAbstractScrollArea(parent), w_(w), minRow_(minRow), pad_(pad) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setStyle(barStyle());
    horizontalScrollBar()->setStyle(barStyle());
    // Every paint covers its whole area (rows and the back beyond them), so
    // Qt fills nothing first.
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    later_.setSingleShot(true);
    later_.setInterval(kRowViewFrameMs);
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
