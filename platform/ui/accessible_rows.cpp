// The accessible interfaces of controls that draw their own rows.
#include "platform/ui/accessible_rows.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

namespace platform {

namespace {

// Presents the rows a control paints itself as its accessible children. Qt calls makeInterface for
// an object, and one that is both a QWidget and an AccessibleRows gets a ControlInterface. Its
// child() asks AccessibleRows for the row's RowInterface, which is registered on first request and
// found again by the id kept in ids_. A row interface stores just its index and asks the control
// afresh for text, rectangle and selection, so changed contents need no update here.
class RowInterface : public QAccessibleInterface {
public:
    RowInterface(QWidget* control, AccessibleRows* rows, int row)
        : control_(control), rows_(rows), row_(row) {}

    // The control is tested first: the QPointer turns null once the widget is gone, and rows_ is
    // then left alone. An index past a shrunken list is invalid until the list grows again.
    bool isValid() const override { return control_ && row_ < rows_->accessibleRowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return control_ ? control_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return control_ ? QAccessible::queryAccessibleInterface(control_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        return isValid() ? rows_->accessibleRowText(row_, kind) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid())
            return QRect();
        QRect r = rows_->accessibleRowRect(row_);
        // Qt expects screen coordinates, while the control gives its own; only the corner moves,
        // the size stays.
        return QRect(control_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return rows_->accessibleRowRole(); }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.selectable = true;
        s.selected = isValid() && rows_->accessibleRowSelected(row_);
        // A row that still exists but has an empty rectangle counts as invisible too.
        s.invisible = !isValid() || rect().isEmpty();
        return s;
    }

private:
    QPointer<QWidget> control_;
    AccessibleRows* rows_;
    int row_;
};

class ControlInterface : public QAccessibleWidget {
public:
    ControlInterface(QWidget* w, AccessibleRows* rows)
        : QAccessibleWidget(w, rows->accessibleRole()), rows_(rows) {}
    int childCount() const override { return rows_->accessibleRowCount(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        return rows_->accessibleRow(widget(), index);
    }
    // Comparing pointers works because a row keeps one interface until the rows are dropped. The
    // search also creates interfaces on its way: finding row 500 leaves rows 0 to 500 registered.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < childCount(); ++i)
            if (rows_->accessibleRow(widget(), i) == child)
                return i;
        return -1;
    }

private:
    AccessibleRows* rows_;
};

QAccessibleInterface* makeInterface(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    // A cross-cast, since AccessibleRows is no QObject: it succeeds only when the object's class
    // derives from both.
    auto* rows = dynamic_cast<AccessibleRows*>(object);
    return widget && rows ? new ControlInterface(widget, rows) : nullptr;
}

} // namespace

// Row interfaces hold a plain pointer to this object, so they must not outlive it.
AccessibleRows::~AccessibleRows() {
    dropAccessibleRows();
}

QAccessibleInterface* AccessibleRows::accessibleRow(QWidget* control, int row) {
    // Id 0 marks a row not asked for yet: asking for row 4 first makes five slots and fills only
    // the last.
    if (static_cast<int>(ids_.size()) <= row)
        ids_.resize(static_cast<std::size_t>(row) + 1, 0);
    QAccessible::Id& id = ids_[static_cast<std::size_t>(row)];
    if (!id)
        id = QAccessible::registerAccessibleInterface(new RowInterface(control, this, row));
    return QAccessible::accessibleInterface(id);
}

// Qt owns the registered interfaces and deletes them here, so pointers obtained earlier from
// accessibleRow become invalid.
void AccessibleRows::dropAccessibleRows() {
    for (QAccessible::Id id : ids_)
        if (id)
            QAccessible::deleteAccessibleInterface(id);
    ids_.clear();
}

void claimAccessible(QWidget* control) {
    // An interface made while the control was still being built (for its
    // creation event) is a plain one; drop it so the next query makes ours.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(control);
    // While a base constructor runs, the cast in makeInterface cannot yet see AccessibleRows,
    // hence the plain interface. One that is already a ControlInterface stays, so a repeated call
    // changes nothing.
    if (made && !dynamic_cast<ControlInterface*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void installAccessibleRows() {
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(makeInterface);
        installed = true;
    }
}

} // namespace platform
