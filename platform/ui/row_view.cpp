// The scaffolding the list box and the tree view share.
#include "platform/ui/row_view.h"

#include <QApplication>
#include <QBackingStore>
#include <QPaintEngine>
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
        page.fill(back);
        for (int y = 0; y < page.height(); ++y)
            dotPixels(&page, 0, y, page.width(), false, from.x() + from.y() + 1, dot);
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
        if (!damage_.isEmpty() && !paintOnScreen())
            viewport()->update(damage_);
        damage_ = QRegion();
    });
}

void RowView::paintNow() {
    // The waiting thread goes on while this view paints.
    if (paintAfterAnswer_)
        return;
    paintAfterAnswer_ = afterAnswer(this, [](QObject* view) {
        auto* v = static_cast<RowView*>(view);
        v->paintAfterAnswer_ = false;
        v->paintMarked();
    });
    if (!paintAfterAnswer_)
        paintMarked();
}

void RowView::paintMarked() {
    if (!paintOnScreen()) {
        if (damage_.isEmpty())
            viewport()->repaint(); // what Qt itself marked, as after a resize
        else
            viewport()->repaint(damage_);
    }
    damage_ = QRegion();
}

void RowView::composePlaces() {
    const int n = places();
    pictures_.clear();
    compose(n, &pictures_);
    pictures_.resize(static_cast<std::size_t>(n), nullptr);
}

QImage* RowView::screen(QPoint* at) {
    QWidget* top = window();
    QWindow* handle = top->windowHandle();
    QBackingStore* store = viewport()->backingStore();
    if (!viewport()->isVisible() || !handle || !handle->isExposed() ||
        handle->format().hasAlpha() || !store)
        return nullptr;
    QPaintDevice* device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image || device->paintingActive())
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    if ((image->format() != QImage::Format_RGB32 &&
         image->format() != QImage::Format_ARGB32_Premultiplied) ||
        image->devicePixelRatio() != 1.0 || image->size() != top->size() ||
        viewport()->visibleRegion() != QRegion(viewport()->rect()))
        return nullptr;
    *at = viewport()->mapTo(top, QPoint(0, 0));
    return image;
}

void RowView::checkShownOn(const QImage* image, QPoint at) {
    const ShownOn on{image->constBits(), image->size(), viewport()->size(), at, rowHeight()};
    if (on != shownOn_) {
        shown_.clear();
        shownOn_ = on;
    }
    shown_.resize(static_cast<std::size_t>(places()));
}

bool RowView::paintOnScreen() {
    composePlaces(); // first: laying the rows out may show or hide a scroll bar
    QPoint at;
    QImage* image = screen(&at);
    if (!image) {
        pictures_.clear();
        return false;
    }
    checkShownOn(image, at);
    const int h = rowHeight(), w = viewport()->width();
    const QRgb back = viewport()->palette().color(viewport()->backgroundRole()).rgb();
    writes_.clear();
    QRegion drawn;
    for (int i = 0; i < static_cast<int>(pictures_.size()); ++i) {
        const Shown now = showing(pictures_[static_cast<std::size_t>(i)], w);
        Shown& shown = shown_[static_cast<std::size_t>(i)];
        if (shown.key == now.key)
            continue;
        // Beyond both the old picture and the new one the back is shown already.
        const int end = shown.key == kUnknown ? w : std::max(now.width, shown.width);
        writes_.push_back({i, now.width, end});
        drawn += QRect(at.x(), at.y() + i * h, end, h) & QRect(at, viewport()->size());
        shown = now;
    }
    if (!drawn.isEmpty()) {
        QBackingStore* store = viewport()->backingStore();
        store->beginPaint(drawn);
        const int bottom = viewport()->height();
        for (const Write& write : writes_) {
            const int y = write.place * h, rows = std::min(h, bottom - y);
            if (const QImage* picture = pictures_[static_cast<std::size_t>(write.place)])
                copyPixels(image, at.x(), at.y() + y, *picture, write.width, rows);
            fillPixels(image, at.x() + write.width, at.y() + y, write.end - write.width, rows,
                       back);
        }
        store->endPaint();
        store->flush(drawn, window()->windowHandle());
    }
    pictures_.clear();
    ++w_->paints;
    return true;
}

void RowView::markRows(int first, int last) {
    int h = rowHeight();
    markLater(QRect(0, first * h, viewport()->width(), (last - first + 1) * h));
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

// Qt's paint: every place that meets the area drawn whole, and noted when
// the paint goes to the screen (a grab draws elsewhere) and covers it.
void RowView::paintEvent(QPaintEvent* e) {
    composePlaces();
    QPainter p(viewport());
    const int h = rowHeight(), w = viewport()->width();
    const QColor back = viewport()->palette().color(viewport()->backgroundRole());
    QBackingStore* store = viewport()->backingStore();
    const bool onScreen = store && p.paintEngine()->paintDevice() == store->paintDevice() &&
                          store->paintDevice()->devType() == QInternal::Image;
    if (onScreen)
        checkShownOn(static_cast<const QImage*>(store->paintDevice()),
                     viewport()->mapTo(window(), QPoint(0, 0)));
    for (int i = 0; i < static_cast<int>(pictures_.size()); ++i) {
        const QRect place = QRect(0, i * h, w, h) & viewport()->rect();
        if (place.isEmpty() || !e->region().intersects(place))
            continue;
        const QImage* picture = pictures_[static_cast<std::size_t>(i)];
        const Shown now = showing(picture, w);
        if (picture)
            p.drawImage(0, i * h, *picture);
        if (now.width < w)
            p.fillRect(now.width, i * h, w - now.width, h, back);
        if (!onScreen)
            continue;
        Shown& shown = shown_[static_cast<std::size_t>(i)];
        if ((QRegion(place) - e->region()).isEmpty())
            shown = now;
        else if (shown.key != now.key)
            shown = {};
    }
    pictures_.clear();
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
        rowHeight_ = 0;
        shown_.clear(); // the back may have changed beyond the pictures
        dropPictures();
        markLater();
        break;
    default:
        break;
    }
}

} // namespace platform
