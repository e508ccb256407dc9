// The list view in report view: columns of a given width, items with a text
// and an image from a small image list that the view borrows and never
// destroys.
#include "platform/ui/accessible_rows.h"
#include "platform/ui/internal.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <algorithm>

namespace platform {

namespace {

// Keeps a flat, one-level QTreeWidget and lets callers work it through a window handle. The
// functions at the end go through onUi, look the widget up with listViewOf and give a fallback
// value when there is none. An item stores its image index under kImageRole apart from the icon it
// shows, so the icons can be rebuilt whenever images_, the attached image list, changes or goes
// away.
constexpr int kImageRole = Qt::UserRole + 1;

class ListView : public QTreeWidget, public AccessibleRows {
public:
    ListView(QWidget* parent, WindowObject* w) : QTreeWidget(parent), w_(w) {
        if (w->exStyle & WS_EX_CLIENTEDGE)
            setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
        else if (w->style & WS_BORDER)
            setFrameStyle(QFrame::Box | QFrame::Plain);
        setRootIsDecorated(false);
        setItemsExpandable(false);
        setUniformRowHeights(true);
        setIconSize(QSize(16, 16));
        setHeaderHidden((w->style & LVS_NOCOLUMNHEADER) != 0);
        // Left on, this would widen the last column to fill the view, whatever width it was given.
        header()->setStretchLastSection(false);
        // Qt gets one column of width 0 to start with, while columns_ stays 0; the first
        // insertColumn sets the count to 1 again and so takes this column over.
        setColumnCount(1);
        setColumnWidth(0, 0);
    }
    ~ListView() override { imageListShow(&images_, nullptr, w_); }

    ImageListObject* setImages(ImageListObject* list) {
        // The swap comes first because refreshIcons reads images_.
        ImageListObject* old = imageListShow(&images_, list, w_);
        refreshIcons();
        return old;
    }
    ImageListObject* images() const { return images_; }
    // Clears the pointer before the refresh, so refreshIcon finds no list and blanks the icons
    // instead of asking the old list for pictures.
    void imagesGone() {
        images_ = nullptr;
        refreshIcons();
    }

    int insertColumn(int index, int width) {
        if (index < 0)
            return -1;
        // An index past the end appends: with 2 columns, 9 becomes 2, which is also what the
        // caller gets back.
        index = std::min(index, columns_);
        ++columns_;
        setColumnCount(columns_);
        setColumnWidth(index, width);
        return index;
    }

    int insertItem(int index, const char* text, int image) {
        // Unlike insertColumn, a negative index is not refused: with 3 items, -5 inserts at 0 and
        // 10 appends at 3.
        index = std::clamp(index, 0, topLevelItemCount());
        auto* item = new QTreeWidgetItem;
        item->setText(0, toQt(text));
        // Stored even while no image list is attached, so a later setImages can still find the
        // picture.
        item->setData(0, kImageRole, image);
        // The tree owns the item from here on.
        insertTopLevelItem(index, item);
        refreshIcon(item);
        return index;
    }

    // What a screen reader reads: the items as the list's rows, named by
    // their text and described by the legend of their image (the hidden
    // header is no row).
    QAccessible::Role accessibleRole() const override { return QAccessible::List; }
    QAccessible::Role accessibleRowRole() const override { return QAccessible::ListItem; }
    int accessibleRowCount() const override { return topLevelItemCount(); }
    QString accessibleRowText(int row, QAccessible::Text kind) const override {
        QTreeWidgetItem* item = topLevelItem(row);
        if (kind == QAccessible::Name)
            return item->text(0);
        if (kind == QAccessible::Description && images_)
            return toQt(imageListDescription(images_, item->data(0, kImageRole).toInt()));
        return QString();
    }
    QRect accessibleRowRect(int row) const override {
        // visualItemRect counts from the viewport, which lies inside the frame; with the viewport
        // at (2, 2), an item at (0, 16) is reported at (2, 18).
        return visualItemRect(topLevelItem(row)).translated(viewport()->pos());
    }
    bool accessibleRowSelected(int row) const override { return topLevelItem(row)->isSelected(); }

private:
    void refreshIcon(QTreeWidgetItem* item) {
        const QPixmap* pm =
            images_ ? imageListPixmap(images_, item->data(0, kImageRole).toInt()) : nullptr;
        // An empty icon removes the picture left from an earlier list.
        item->setIcon(0, pm ? QIcon(*pm) : QIcon());
    }
    void refreshIcons() {
        for (int i = 0; i < topLevelItemCount(); ++i)
            refreshIcon(topLevelItem(i));
    }

    WindowObject* w_;
    ImageListObject* images_ = nullptr;
    // Columns inserted by callers; columnCount() is already 1 while this is 0.
    int columns_ = 0;
};

ListView* listViewOf(Window view) {
    return controlWidget<ListView>(view, WindowKind::ListView);
}

} // namespace

QWidget* makeListView(QWidget* parent, WindowObject* w) {
    installAccessibleRows();
    auto* control = new ListView(parent, w);
    claimAccessible(control);
    return control;
}

void listViewLostImages(WindowObject* view) {
    static_cast<ListView*>(view->widget.data())->imagesGone();
}

ImageList listViewSetSmallImageList(Window view, ImageList list) {
    return onUi([&]() -> ImageList {
        ListView* v = listViewOf(view);
        // Null means either no such view or no earlier list.
        return v ? v->setImages(list) : nullptr;
    });
}

int listViewInsertColumn(Window view, int index, int width) {
    return onUi([&] {
        ListView* v = listViewOf(view);
        return v ? v->insertColumn(index, width) : -1;
    });
}

int listViewInsertItem(Window view, int index, const char* text, int image) {
    return onUi([&] {
        ListView* v = listViewOf(view);
        return v ? v->insertItem(index, text, image) : -1;
    });
}

int listViewCount(Window view) {
    return onUi([&] {
        ListView* v = listViewOf(view);
        return v ? v->topLevelItemCount() : 0;
    });
}

std::string listViewItemText(Window view, int index) {
    return onUi([&] {
        ListView* v = listViewOf(view);
        // topLevelItem gives null for an index out of range, so one check below covers both a
        // missing view and a missing item.
        QTreeWidgetItem* item = v ? v->topLevelItem(index) : nullptr;
        return item ? fromQt(item->text(0)) : std::string();
    });
}

int listViewItemImage(Window view, int index) {
    return onUi([&] {
        ListView* v = listViewOf(view);
        QTreeWidgetItem* item = v ? v->topLevelItem(index) : nullptr;
        return item ? item->data(0, kImageRole).toInt() : -1;
    });
}

int listViewColumnWidth(Window view, int column) {
    return onUi([&] {
        ListView* v = listViewOf(view);
        return v && column >= 0 && column < v->columnCount() ? v->columnWidth(column) : 0;
    });
}

} // namespace platform
