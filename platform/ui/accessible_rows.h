// What a screen reader sees of the list box and the tree view, which draw
// their rows themselves: the control is a list or tree whose children are
// its rows (every entry, or every open node), each with its name, its
// description and its selected state.
#pragma once

#include <QAccessible>
#include <QRect>
#include <QString>

#include <vector>

class QWidget;

namespace platform {

class AccessibleRows {
public:
    virtual ~AccessibleRows();
    virtual QAccessible::Role accessibleRole() const = 0;
    virtual QAccessible::Role accessibleRowRole() const = 0;
    virtual int accessibleRowCount() const = 0;
    virtual QString accessibleRowText(int row, QAccessible::Text kind) const = 0;
    virtual QRect accessibleRowRect(int row) const = 0; // in the control's coordinates
    virtual bool accessibleRowSelected(int row) const = 0;

    // The interface of row, made when first asked for.
    QAccessibleInterface* accessibleRow(QWidget* control, int row);
    // Forgets every row interface (the rows were emptied).
    void dropAccessibleRows();

private:
    std::vector<QAccessible::Id> ids_;
};

// Makes the screen reader's interfaces of such controls; once is enough.
void installAccessibleRows();
// Call once the control is built, so that its interface is the rows' one.
void claimAccessible(QWidget* control);

} // namespace platform
