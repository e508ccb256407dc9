// Operations every window answers: texts, numbers, enabling, focus, showing,
// geometry, repainting, accessible names; and those of edits and buttons.
#include "platform/ui/dialog_widget.h"
#include "platform/ui/row_view.h"

#include "platform/text.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace platform {

namespace {

// The object is built and registered on the first call, and later calls return the same pointer.
// No widget is set on it here, so operations that test w->widget first turn the desktop away,
// while those that branch on its kind can answer for it.
WindowObject* desktopObject() {
    static WindowObject* desktop = [] {
        auto* w = new WindowObject;
        w->kind = WindowKind::Desktop;
        registerWindow(w);
        return w;
    }();
    return desktop;
}

// Null when the window has no widget or its widget is not a scroll area, so callers use the result
// itself as the test.
QAbstractScrollArea* scrollArea(WindowObject* w) {
    return qobject_cast<QAbstractScrollArea*>(w->widget.data());
}

// The widget that shows a control's contents (a scroll area's viewport).
QWidget* paintedWidget(WindowObject* w) {
    if (QAbstractScrollArea* a = scrollArea(w))
        return a->viewport();
    return w->widget;
}

// The kind decides where the text lives: in the Qt widget, or in w->text for the kinds without a
// case of their own. The casts are unchecked and rely on the kind matching the widget's class.
// Returns 1 once the text is stored and 0 for the desktop, which takes none.
int setTextOf(WindowObject* w, const char* text) {
    QString s = toQt(text);
    switch (w->kind) {
    case WindowKind::Dialog:
        static_cast<DialogObject*>(w)->top->setWindowTitle(s);
        return 1;
    case WindowKind::Static:
        static_cast<QLabel*>(w->widget.data())->setText(s);
        return 1;
    case WindowKind::GroupBox:
        static_cast<QGroupBox*>(w->widget.data())->setTitle(s);
        return 1;
    case WindowKind::Button:
    case WindowKind::CheckBox: {
        auto* b = static_cast<QAbstractButton*>(w->widget.data());
        b->setText(s);
        return 1;
    }
    case WindowKind::Edit: {
        // Exactly one change notification, also when the text stays the same.
        auto* edit = static_cast<QLineEdit*>(w->widget.data());
        {
            // QLineEdit signals a change only when the new text differs, so relying on its signal
            // would make the count depend on the text. The blocker ends with this inner block, so
            // signals work again before the command below goes out.
            const QSignalBlocker quiet(edit);
            edit->setText(s);
        }
        sendCommand(w->dialog, w->id, EN_CHANGE, w);
        return 1;
    }
    case WindowKind::Desktop:
        return 0;
    default:
        w->text = text ? text : "";
        return 1;
    }
}

// Counterpart of setTextOf. Both switches must name the same kinds, or a text would be written in
// one place and read from another.
std::string textOf(WindowObject* w) {
    switch (w->kind) {
    case WindowKind::Dialog:
        return fromQt(static_cast<DialogObject*>(w)->top->windowTitle());
    case WindowKind::Static:
        return fromQt(static_cast<QLabel*>(w->widget.data())->text());
    case WindowKind::GroupBox:
        return fromQt(static_cast<QGroupBox*>(w->widget.data())->title());
    case WindowKind::Button:
    case WindowKind::CheckBox:
        return fromQt(static_cast<QAbstractButton*>(w->widget.data())->text());
    case WindowKind::Edit:
        return fromQt(static_cast<QLineEdit*>(w->widget.data())->text());
    case WindowKind::Desktop:
        return {};
    default:
        return w->text;
    }
}

// A byte offset into text as a position in its Qt form.
int qtPosition(const QString& text, int bytes) {
    // Decodes the bytes before the offset and counts the resulting UTF-16 units. In "aéb", which
    // takes 4 bytes, offset 3 gives position 2. A negative offset, or one at or past the end,
    // gives the end of the text.
    std::string utf8 = fromQt(text);
    if (bytes < 0 || static_cast<std::size_t>(bytes) >= utf8.size())
        return static_cast<int>(text.size());
    return static_cast<int>(QString::fromUtf8(utf8.data(), bytes).size());
}

// The way back from qtPosition: encodes what lies left of the position and counts its bytes, so
// position 2 in "aéb" gives 3.
int bytePosition(const QString& text, int position) {
    return static_cast<int>(text.left(position).toUtf8().size());
}

} // namespace

// Thickness on one side, with the styles adding up: WS_BORDER together with WS_EX_CLIENTEDGE gives
// 3. Callers deduct it twice per dimension, here 6 pixels.
int frameWidth(const WindowObject* w) {
    int f = 0;
    if (w->style & WS_BORDER)
        f += 1;
    if (w->exStyle & WS_EX_STATICEDGE)
        f += 1;
    if (w->exStyle & WS_EX_CLIENTEDGE)
        f += 2;
    return f;
}

QSize clientSizeOf(WindowObject* w) {
    switch (w->kind) {
    case WindowKind::Desktop: {
        QScreen* s = QGuiApplication::primaryScreen();
        return s ? s->geometry().size() : QSize(0, 0);
    }
    case WindowKind::Dialog:
        return static_cast<DialogObject*>(w)->client->size();
    default:
        break;
    }
    // Done before the size and the scroll bar policies are read, so that any change the layout
    // makes to them is counted.
    if (w->kind == WindowKind::TreeView)
        treeLayout(w);
    int f = frameWidth(w);
    QSize s = w->widget->size();
    int cw = s.width() - 2 * f, ch = s.height() - 2 * f;
    // Shown scroll bars take their width from the client area.
    if (QAbstractScrollArea* a = scrollArea(w)) {
        // Only a bar whose policy is always on is deducted. A widget 200 wide with a frame of 2
        // has 196 left, and a vertical bar of 16 brings that to 180.
        int bar = a->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, a);
        if (a->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
            cw -= bar;
        if (a->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
            ch -= bar;
    }
    // A widget smaller than its frame and bars gets an empty client area instead of a negative
    // one.
    return QSize(std::max(0, cw), std::max(0, ch));
}

Window parentWindow(Window control) {
    return onUi([&]() -> Window {
        WindowObject* w = live(control);
        return w && w->kind != WindowKind::Dialog ? handleOf(w->dialog) : nullptr;
    });
}

// 0 stands for a dialog or a dead handle, so it can't be told from a control whose id is 0.
int dialogItemId(Window control) {
    return onUi([&] {
        WindowObject* w = live(control);
        return w && w->kind != WindowKind::Dialog ? w->id : 0;
    });
}

int isWindow(Window window) {
    return isLive(window) ? 1 : 0;
}

int setWindowText(Window window, const char* text) {
    return onUi([&] {
        WindowObject* w = live(window);
        return w ? setTextOf(w, text) : 0;
    });
}

// A dead handle reads as an empty text, just like a window that has none.
std::string windowText(Window window) {
    return onUi([&] {
        WindowObject* w = live(window);
        return w ? cutText(textOf(w)) : std::string();
    });
}

int setDialogItemText(Window dialog, int id, const char* text) {
    return setWindowText(dialogItem(dialog, id), text);
}

std::string dialogItemText(Window dialog, int id) {
    return windowText(dialogItem(dialog, id));
}

// Ends in setTextOf, so an edit sends its EN_CHANGE for a number as well.
int setDialogItemInt(Window dialog, int id, std::uint32_t value) {
    return setDialogItemText(dialog, id, std::to_string(value).c_str());
}

// A missing item gives 0 with *translated set to 0; only that flag tells it from an item that
// really shows 0. The pointer may be null when the caller doesn't care.
std::uint32_t dialogItemInt(Window dialog, int id, int* translated) {
    std::uint32_t value = 0;
    Window item = dialogItem(dialog, id);
    int ok = item ? readUnsignedDecimal(windowText(item), &value) : 0;
    if (translated)
        *translated = ok;
    return value;
}

int enableWindow(Window window, int enable) {
    return onUi([&] {
        WindowObject* w = live(window);
        if (!w || !w->widget)
            return 0;
        // A disabled window loses the focus, and no other control takes it:
        // the dialog itself holds it. Left with no focus at all, Qt would
        // give it to the first enabled control when the window is next
        // activated, where Enter would press that push button.
        QWidget* top = w->widget->window();
        // The top-level widget remembers its focus child even while the window is inactive, so
        // this also works for a dialog in the background.
        QWidget* focus = top->focusWidget();
        // isAncestorOf is false for the widget itself, hence the separate comparison. It catches a
        // focus held by something inside the control being disabled.
        if (!enable && focus && (focus == w->widget || w->widget->isAncestorOf(focus))) {
            focus->clearFocus();
            top->setFocus(Qt::OtherFocusReason);
        }
        // Comes after the focus has moved: when Qt disables the widget holding the focus, it
        // passes the focus on to the next control.
        w->widget->setEnabled(enable != 0);
        return 1;
    });
}

// Qt counts the parents too, so a control inside a disabled dialog reads as disabled even if it
// was never disabled itself.
int isWindowEnabled(Window window) {
    return onUi([&] {
        WindowObject* w = live(window);
        return w && w->widget && w->widget->isEnabled() ? 1 : 0;
    });
}

Window setFocus(Window window) {
    return onUi([&]() -> Window {
        // Read before anything is activated, since activation can change the answer. Null is
        // returned both when no control had the focus and when the window can't take it.
        Window before = focusWindow();
        WindowObject* w = live(window);
        if (!w || !w->widget)
            return nullptr;
        if (w->kind == WindowKind::Dialog)
            w->widget->activateWindow();
        else {
            // A control receives the keyboard only while its window is active, so the window is
            // activated as well.
            w->widget->window()->activateWindow();
            w->widget->setFocus(Qt::OtherFocusReason);
        }
        return before;
    });
}

Window focusWindow() {
    // The focused Qt widget may be an inner part of a control, so the parents are climbed until
    // one belongs to a window object.
    return onUi([]() -> Window {
        // The application's focus; while no window of ours is active (as
        // offscreen), the focus inside the innermost running dialog.
        QWidget* focus = QApplication::focusWidget();
        auto& stack = runningStack();
        // Runs from the newest dialog to the oldest, skips those already ended and stops at the
        // first that has a focus widget.
        for (auto it = stack.rbegin(); !focus && it != stack.rend(); ++it)
            if (!(*it)->ended)
                focus = (*it)->top->focusWidget();
        // The dialog itself holds the focus while no control has it.
        for (QWidget* f = focus; f; f = f->parentWidget())
            if (WindowObject* w = windowOf(f))
                return w->kind == WindowKind::Dialog ? nullptr : w->handle;
        return nullptr;
    });
}

int showWindow(Window window, int command) {
    return onUi([&] {
        WindowObject* w = live(window);
        if (!w || !w->widget)
            return 0;
        QWidget* q = w->widget;
        // Taken before the switch changes it. The result is the earlier visibility, not success,
        // so 0 also comes back for a window that was hidden and is now shown.
        int wasVisible = q->isVisible() ? 1 : 0;
        switch (command) {
        case SW_HIDE:
            q->hide();
            break;
        case SW_SHOWMINIMIZED:
            q->showMinimized();
            break;
        case SW_SHOWMAXIMIZED:
            q->showMaximized();
            break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
            q->showNormal();
            break;
        default:
            q->show();
            break;
        }
        return wasVisible;
    });
}

// A control counts as visible only if its parents are shown too.
int isWindowVisible(Window window) {
    return onUi([&] {
        WindowObject* w = live(window);
        return w && w->widget && w->widget->isVisible() ? 1 : 0;
    });
}

void setAccessibleName(Window window, const char* name) {
    onUi([&] {
        if (WindowObject* w = live(window); w && w->widget)
            w->widget->setAccessibleName(toQt(name));
    });
}

std::string accessibleName(Window window) {
    return onUi([&] {
        WindowObject* w = live(window);
        return w && w->widget ? fromQt(w->widget->accessibleName()) : std::string();
    });
}

Window desktopWindow() {
    return onUi([] { return desktopObject()->handle; });
}

Rect clientRect(Window window) {
    return onUi([&] {
        Rect r;
        if (WindowObject* w = live(window)) {
            // Only the far corner is filled in, because client coordinates start at the window's
            // own top left.
            QSize s = clientSizeOf(w);
            r.right = s.width();
            r.bottom = s.height();
        }
        return r;
    });
}

Rect windowRect(Window window) {
    return onUi([&] {
        Rect r;
        WindowObject* w = live(window);
        if (!w)
            return r;
        QRect g;
        if (w->kind == WindowKind::Desktop) {
            g = QRect(QPoint(0, 0), clientSizeOf(w));
        } else if (w->kind == WindowKind::Dialog) {
            g = w->widget->frameGeometry();
        } else {
            // A control's geometry is relative to its parent widget, so the parent has to map the
            // corner to the screen.
            g = w->widget->geometry();
            g.moveTopLeft(w->widget->parentWidget()->mapToGlobal(g.topLeft()));
        }
        // The right and bottom edges are exclusive. Left 10 and width 50 give 60, whereas
        // QRect::right() would give 59.
        r = Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
        return r;
    });
}

namespace {

int placeWindow(WindowObject* w, int x, int y, int cx, int cy, std::uint32_t flags) {
    QWidget* q = w->widget;
    cx = std::max(0, cx);
    cy = std::max(0, cy);
    if (w->kind == WindowKind::Dialog) {
        // Positions and sizes are the outer ones, frame included.
        if (!(flags & SWP_NOMOVE))
            q->move(x, y);
        if (!(flags & SWP_NOSIZE)) {
            // resize() sets the size without the frame, so the frame's share is taken off first.
            // For cx 300, with a frame 308 wide around a widget 300 wide, the widget gets 292.
            QRect frame = q->frameGeometry();
            q->resize(std::max(0, cx - (frame.width() - q->width())),
                      std::max(0, cy - (frame.height() - q->height())));
        }
        if (flags & SWP_SHOWWINDOW) {
            // Qt reads this attribute when showing, so it must be set before show(). It is written
            // both ways, or one call with SWP_NOACTIVATE would affect later ones.
            q->setAttribute(Qt::WA_ShowWithoutActivating, (flags & SWP_NOACTIVATE) != 0);
            q->show();
            if (!(flags & SWP_NOACTIVATE))
                q->activateWindow();
        }
        // Checked after showing, so a call with both flags leaves the window hidden.
        if (flags & SWP_HIDEWINDOW)
            q->hide();
        return 1;
    }
    if (w->kind == WindowKind::Desktop)
        return 0;
    // For a control, x and y are relative to its parent widget, unlike the screen position
    // windowRect reports.
    if (!(flags & SWP_NOMOVE))
        q->move(x, y);
    if (!(flags & SWP_NOSIZE))
        q->resize(cx, cy);
    if (flags & SWP_SHOWWINDOW)
        q->show();
    if (flags & SWP_HIDEWINDOW)
        q->hide();
    return 1;
}

} // namespace

int setWindowPos(Window window, int x, int y, int cx, int cy, std::uint32_t flags) {
    return onUi([&] {
        WindowObject* w = live(window);
        return w && (w->widget || w->kind == WindowKind::Desktop)
                   ? placeWindow(w, x, y, cx, cy, flags)
                   : 0;
    });
}

int updateWindow(Window window) {
    return onUi([&] {
        WindowObject* w = live(window);
        if (!w || !w->widget)
            return 0;
        QWidget* p = paintedWidget(w);
        // Nothing to paint while hidden, which still counts as success.
        if (!p->isVisible())
            return 1;
        if (w->kind == WindowKind::ListBox || w->kind == WindowKind::TreeView)
            static_cast<RowView*>(w->widget.data())->paintNow();
        else
            p->repaint();
        return 1;
    });
}

int invalidateRect(Window window, const Rect* rect, int erase) {
    (void)erase; // every widget here paints its whole background
    return onUi([&] {
        WindowObject* w = live(window);
        if (!w || !w->widget)
            return 0;
        QWidget* p = paintedWidget(w);
        // Rect has exclusive far edges and QRect takes a width and height, so the differences are
        // passed. A null rect means the whole painted area.
        QRect r =
            rect ? QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top)
                 : p->rect();
        if (w->kind == WindowKind::ListBox || w->kind == WindowKind::TreeView)
            static_cast<RowView*>(w->widget.data())->invalidate(&r);
        else
            p->update(r);
        return 1;
    });
}

void editSetSelection(Window edit, int start, int end) {
    onUi([&] {
        WindowObject* w = live(edit);
        if (!w || w->kind != WindowKind::Edit)
            return;
        auto* e = static_cast<QLineEdit*>(w->widget.data());
        QString text = e->text();
        if (start < 0) { // EM_SETSEL with -1 start: no selection, caret kept
            e->deselect();
            return;
        }
        // An end of -1 becomes the end of the text, so 0 and -1 select everything. With start 5
        // and end 2 in plain ASCII the length is -3, which selects leftwards and leaves the caret
        // at 2.
        int from = qtPosition(text, start), to = qtPosition(text, end);
        // The caret goes to the end given last, as EM_SETSEL places it.
        e->setSelection(from, to - from);
    });
}

void editSelection(Window edit, int* start, int* end) {
    onUi([&] {
        int s = 0, e = 0;
        if (WindowObject* w = live(edit); w && w->kind == WindowKind::Edit) {
            auto* line = static_cast<QLineEdit*>(w->widget.data());
            QString text = line->text();
            // Without a selection QLineEdit reports a start of -1, so the caret position then
            // serves as both ends. With one, start is the smaller offset, whichever end the caret
            // is at.
            if (line->hasSelectedText()) {
                s = bytePosition(text, static_cast<int>(line->selectionStart()));
                e = bytePosition(text, static_cast<int>(line->selectionEnd()));
            } else {
                s = e = bytePosition(text, line->cursorPosition());
            }
        }
        // Either pointer may be null. A window that is not an edit reports 0 for both.
        if (start)
            *start = s;
        if (end)
            *end = e;
    });
}

// Any state other than BST_CHECKED clears the box, and windows of other kinds are left alone.
// setChecked() emits toggled but not clicked.
void buttonSetCheck(Window button, int state) {
    onUi([&] {
        if (WindowObject* w = live(button); w && w->kind == WindowKind::CheckBox)
            static_cast<QCheckBox*>(w->widget.data())->setChecked(state == BST_CHECKED);
    });
}

int buttonCheck(Window button) {
    return onUi([&] {
        WindowObject* w = live(button);
        return w && w->kind == WindowKind::CheckBox &&
                       static_cast<QCheckBox*>(w->widget.data())->isChecked()
                   ? BST_CHECKED
                   : BST_UNCHECKED;
    });
}

// The result says whether the item exists, not whether it is a check box: any other kind of item
// also gives 1, unchanged.
int checkDialogButton(Window dialog, int id, int state) {
    Window b = dialogItem(dialog, id);
    if (!b)
        return 0;
    buttonSetCheck(b, state);
    return 1;
}

int isDialogButtonChecked(Window dialog, int id) {
    return buttonCheck(dialogItem(dialog, id));
}

} // namespace platform
