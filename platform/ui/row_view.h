// What the list box and the tree view share as widgets that draw their own
// rows from a model: the repaint within a frame of a change, the row
// metrics and the area inside the frame and the shown scroll bars, the
// repaint when the focus comes or goes, the pictures of row texts kept
// between paints, and the rows as a screen
// reader sees them. The rules of each live in its model; a view paints and
// forwards input.
//
// A view is a column of places, one a row from the top row down, each
// showing a row's picture (the back beyond it) or the back alone. A view
// that paints itself (now, or a frame after a change) and is plainly on the
// screen writes the places whose pictures changed straight into its
// window's backing store and flushes them: the same pixels as a paint, at a
// fraction of the cost of Qt's repaint, which stays for every other case.
// What each place shows is noted, by Qt's paints too, so that nothing is
// written twice and nothing stale is taken for current.
#pragma once

#include "platform/ui/accessible_rows.h"
#include "platform/ui/internal.h"
#include "platform/ui/row_keys.h"
#include "platform/ui/text_images.h"

#include <QAbstractScrollArea>
#include <QTimer>

#include <unordered_map>
#include <vector>

namespace platform {

// How long after a change a view draws it and moves its scroll bars on its
// own: a display frame.
inline constexpr int kRowViewFrameMs = 16;

class RowView : public QAbstractScrollArea, public AccessibleRows {
public:
    // minRow, pad: a row is the font's height, at least minRow, plus pad.
    RowView(QWidget* parent, WindowObject* w, int minRow, int pad);

    int rowHeight() const {
        if (rowHeight_ == 0) // measured again after a font change
            rowHeight_ = std::max(fontMetrics().height(), minRow_) + pad_;
        return rowHeight_;
    }
    // The area inside the frame less the scroll bars shown, also before the
    // viewport is laid out.
    int viewW() const;
    int viewH() const;
    int barExtent() const;
    // Whole rows that fit in sight (0 when not even one does).
    int rowsInSight() const { return viewH() / rowHeight(); }

    // Paints and moves the scroll bars a display frame after a change, so that a worker's burst of
    // calls (changes, then their own repaints) paints and moves the bars once, while nothing the
    // user sees is late by more than a frame. Marks the whole view, or only the rectangle (viewport
    // coordinates) given.
    void markLater() { markLater(viewport()->rect()); }
    void markLater(const QRect& changed) {
        if (damage_.rectCount() != 1 || !damage_.boundingRect().contains(changed))
            damage_ += changed; // not already within one marked rectangle
        if (!later_.isActive())
            later_.start();
    }
    // Marks rows first..last (inclusive, by their place from the top row).
    void markRows(int first, int last);

    // InvalidateRect, UpdateWindow: marks, or paints now what is marked (while
    // a waiting thread is served, once it is answered); the timer then only
    // moves the scroll bars (a burst moves them once).
    void invalidate(const QRect* r) { markLater(r ? *r : viewport()->rect()); }
    void paintNow();

    // The first row in sight, for the rows' places on screen.
    virtual int topRow() const = 0;
    QRect accessibleRowRect(int row) const override;

protected:
    // Shows or hides the scroll bars as the rows need at once (client sizes
    // depend on them) and keeps the top row in range.
    virtual void refit() = 0;
    // Brings the scroll bars' ranges and positions up to date with the rows.
    virtual void syncBars() = 0;
    // The user moved a scroll bar: the rows in sight follow (down in rows,
    // across in pixels).
    virtual void scrolledTo(int down, int across) = 0;
    // The pictures of up to count rows from the top row down, each as high
    // as a row and at most as wide as the view. The pictures of rows out of
    // sight may go.
    virtual void compose(int count, std::vector<const QImage*>* pictures) = 0;
    // Forgets the pictures of rows kept between paints: the palette, the
    // font or the style changed.
    virtual void dropPictures() = 0;

    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int, int) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

    // The ink of pen on back in the palette's active colours.
    const Ink& ink(QPalette::ColorRole pen, QPalette::ColorRole back);

    WindowObject* w_;
    TextMasks masks_;

private:
    // A place's picture, or none for the back alone; kept only for a paint.
    int places() const { return viewport()->height() / rowHeight() + 1; }
    void composePlaces();
    // Writes the changed places into the backing store; false, with nothing
    // written, when the view is not plainly on the screen.
    bool paintOnScreen();
    // Paints what is marked, on the screen or through Qt.
    void paintMarked();
    // The backing store's image and where the view lies in it, when the
    // view is wholly in sight on it, unscaled and in a 32-bit format.
    QImage* screen(QPoint* at);
    // Forgets what the places show when the image, the view's place on it or
    // the rows' size changed.
    void checkShownOn(const QImage* image, QPoint at);

    // What a place shows on the screen: the picture of key and the back
    // beyond width; kUnknown when that is not known.
    static constexpr qint64 kUnknown = 0, kBack = -1;
    struct Shown {
        qint64 key = kUnknown;
        int width = 0;
    };
    // What a place shows with picture (none: the back alone) in a view w wide.
    static Shown showing(const QImage* picture, int w) {
        return picture ? Shown{picture->cacheKey(), std::min(picture->width(), w)}
                       : Shown{kBack, 0};
    }
    // A place to write: its picture up to width, the back from there to end.
    struct Write {
        int place, width, end;
    };
    struct ShownOn {
        const uchar* bits = nullptr;
        QSize image, view;
        QPoint at;
        int rowHeight = 0;
        bool operator==(const ShownOn&) const = default;
    };

    int minRow_, pad_;
    mutable int rowHeight_ = 0;
    QRegion damage_; // marked since the last paint
    QTimer later_;
    bool paintAfterAnswer_ = false;       // of the call being served
    std::unordered_map<int, Ink> inks_;   // by pen and back
    std::vector<const QImage*> pictures_; // of one paint, a place each
    std::vector<Shown> shown_;            // by place, on the image of shownOn_
    std::vector<Write> writes_;           // of one paint on the screen
    ShownOn shownOn_;
};

// The row key a Qt key stands for; false for any other key.
bool rowKeyOf(int qtKey, RowKey* key);

// Makes a view of class T for window w under parent, with the rows'
// accessible interface.
template <class T> QWidget* makeRowView(QWidget* parent, WindowObject* w) {
    installAccessibleRows();
    auto* control = new T(parent, w);
    claimAccessible(control);
    return control;
}

} // namespace platform
