// Test support: the application object without main, the running dialogs,
// user input as events, and pictures of windows.
#include "platform/ui/ui_test.h"

#include "platform/ui/dialog_widget.h"
#include "platform/ui/row_view.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <map>

namespace platform {

// Stands in for a user at the keyboard and mouse, and for an eye on the screen. One half acts on
// windows through key events, clicks, menu picks and resizes; the other half reads back what they
// hold, such as menus, message boxes, clipped texts, accessible rows and pictures. Window handles
// are looked up anew in each call that takes one, and a handle that finds nothing gives an empty
// or zero answer, or no action. Timed waits go through waitUntil, whose nested event loop lets the
// windows go on working meanwhile.
void startUi(Instance module);
void endUi();

namespace test {

void startApplication(Instance module) {
    startUi(module);
}

void endApplication() {
    endUi();
}

// The script goes to the heap because it has to outlive this call. Exactly one of three places may
// free it: run after calling it, drop without calling it, or the delete below when postToUi
// returns false. So a false return has to mean that neither run nor drop will be called.
void whenIdle(std::function<void()> script) {
    auto* f = new std::function<void()>(std::move(script));
    auto drop = [](void* p) { delete static_cast<std::function<void()>*>(p); };
    auto run = [](void* p) {
        (*static_cast<std::function<void()>*>(p))();
        delete static_cast<std::function<void()>*>(p);
    };
    if (!postToUi(run, f, nullptr, drop))
        delete f;
}

std::vector<Window> runningDialogs() {
    std::vector<Window> out;
    // A dialog can have ended and still be on the stack, so ended ones are passed over. The result
    // keeps the stack's order.
    for (DialogObject* d : runningStack())
        if (!d->ended)
            out.push_back(d->handle);
    return out;
}

Window findDialog(int templateId) {
    auto& stack = runningStack();
    // Searches from the back of the stack, so when two running dialogs share a template the one
    // added last is found.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if ((*it)->id == templateId && !(*it)->ended)
            return (*it)->handle;
    return nullptr;
}

void processEvents(int ms) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // The condition is never true, so the loop runs for the whole time. With ms at 0 only the
    // events already pending are handled.
    if (ms > 0)
        waitUntil([] { return false; }, ms);
}

// Runs a nested loop, which sleeps until an event comes (so calls from other
// threads are served at once), and looks at done() every millisecond.
bool waitUntil(const std::function<bool()>& done, int ms) {
    // A condition that already holds returns at once, without running a loop and so without
    // handling any event.
    if (done())
        return true;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() >= ms)
            loop.exit(0);
    });
    poll.start();
    loop.exec();
    // Asked once more, because the loop may have ended on the time limit or because the
    // application quit. done() is therefore called repeatedly and must not change what it tests.
    return done();
}

namespace {

// The widget that receives the keys typed into window.
QWidget* keyTarget(Window window) {
    WindowObject* w = live(window);
    if (!w || !w->widget)
        return nullptr;
    QWidget* top = w->widget->window();
    if (w->kind == WindowKind::Dialog) {
        // focusWidget() names the child that would have the focus even while the window is not the
        // active one, so keys reach it without the dialog being in front. Any other kind of window
        // gets the keys itself, focused or not.
        QWidget* f = top->focusWidget();
        return f ? f : top;
    }
    return w->widget;
}

// sendEvent delivers before it returns and does not take ownership, so both events can live on the
// stack, and the press has been handled when the release goes out.
void sendKey(QWidget* target, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

QList<QAction*> barActions(DialogObject* d) {
    QList<QAction*> all;
    if (!d->menuBar)
        return all;
    // A second menu bar may sit in the right corner of the first. Its entries are not among the
    // first one's actions, so they are appended; pickMenu and menuLines both see this joined
    // order.
    all = d->menuBar->actions();
    if (auto* help = qobject_cast<QMenuBar*>(d->menuBar->cornerWidget(Qt::TopRightCorner)))
        all += help->actions();
    return all;
}

// Writes a menu depth first, two spaces a level. A submenu "File" at depth 0 gives "File >", and a
// command "Open" with data 101 inside it gives "  Open 101". An action whose data is no number
// shows 0.
void listMenu(const QList<QAction*>& actions, int depth, std::vector<std::string>* out) {
    std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    for (QAction* a : actions) {
        if (a->isSeparator()) {
            out->push_back(indent + "-");
        } else if (a->menu()) {
            out->push_back(indent + fromQt(a->text()) + " >");
            listMenu(a->menu()->actions(), depth + 1, out);
        } else {
            out->push_back(indent + fromQt(a->text()) + " " + std::to_string(a->data().toInt()));
        }
    }
}

std::vector<QMessageBox*> boxes() {
    std::vector<QMessageBox*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w);
            b && b->isVisible() && b->property("hopskeinMessageBox").isValid())
            out.push_back(b);
    // Qt gives top-level widgets in no set order. Sorting by the number in the property makes an
    // index from messageBoxes() mean the same box in dismissMessageBox(), as long as no box opens
    // or closes in between.
    std::sort(out.begin(), out.end(), [](QMessageBox* a, QMessageBox* b) {
        return a->property("hopskeinMessageBox").toInt() <
               b->property("hopskeinMessageBox").toInt();
    });
    return out;
}

} // namespace

void pressKey(Window window, int virtualKey) {
    QWidget* target = keyTarget(window);
    if (!target)
        return;
    // Only the keys listed here are sent; any other virtual key does nothing.
    switch (virtualKey) {
    case VK_RETURN:
        sendKey(target, Qt::Key_Return, QStringLiteral("\r"));
        break;
    case VK_ESCAPE:
        sendKey(target, Qt::Key_Escape, QStringLiteral("\x1b"));
        break;
    case VK_TAB:
        sendKey(target, Qt::Key_Tab, QStringLiteral("\t"));
        break;
    case VK_BACK:
        sendKey(target, Qt::Key_Backspace, QStringLiteral("\b"));
        break;
    case VK_DELETE:
        sendKey(target, Qt::Key_Delete, QString());
        break;
    default:
        break;
    }
}

void typeText(Window window, const char* text) {
    QWidget* target = keyTarget(window);
    if (!target)
        return;
    // The target was looked up once, before the first character, so the whole text goes to that
    // widget even if a key moves the focus.
    for (QChar c : toQt(text)) {
        // Both 'c' and 'C' give Key_A + 2, which is Key_C; the case survives only in the event's
        // text. Digits and ASCII punctuation have Qt key codes equal to their character codes.
        int key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c.unicode();
        sendKey(target, key, QString(c));
    }
}

void clickButton(Window button) {
    WindowObject* w = live(button);
    if (auto* b = w ? qobject_cast<QAbstractButton*>(w->widget.data()) : nullptr;
        b && b->isEnabled())
        b->click();
}

void doubleClickListEntry(Window list, int index) {
    if (WindowObject* w = live(list); w && w->kind == WindowKind::ListBox)
        listBoxDoubleClick(w, index);
}

void clickCloseBox(Window dialog) {
    if (DialogObject* d = liveDialog(dialog))
        d->top->close();
}

// Each part of the path must equal an action's whole text, including any '&' in it. For
// "File/Open" the first round finds File and steps into its menu, and the second finds Open,
// triggers it and returns 1.
int pickMenu(Window dialog, const char* path) {
    DialogObject* d = liveDialog(dialog);
    if (!d)
        return 0;
    QList<QAction*> level = barActions(d);
    QStringList parts = toQt(path).split(QLatin1Char('/'));
    for (int i = 0; i < parts.size(); ++i) {
        QAction* found = nullptr;
        for (QAction* a : level)
            if (!a->isSeparator() && a->text() == parts[i])
                found = a;
        if (!found)
            return 0;
        if (i + 1 == parts.size()) {
            // The path has to end on a command; ending on a submenu triggers nothing and gives 0.
            if (found->menu())
                return 0;
            found->trigger();
            return 1;
        }
        if (!found->menu())
            return 0;
        level = found->menu()->actions();
    }
    return 0;
}

std::vector<std::string> menuLines(Window dialog) {
    std::vector<std::string> out;
    DialogObject* d = liveDialog(dialog);
    if (!d)
        return out;
    listMenu(barActions(d), 0, &out);
    return out;
}

void resizeClient(Window dialog, int w, int h) {
    DialogObject* d = liveDialog(dialog);
    if (!d)
        return;
    int menuHeight = d->menuBar ? d->menuBar->sizeHint().height() : 0;
    // The size asked for is the client's, so the menu bar's height is added: 300 x 200 under a bar
    // 22 high makes the top window 300 x 222.
    d->top->resize(std::max(0, w), std::max(0, h) + menuHeight);
    // The client may follow the top window only once events have been handled, so this waits up to
    // a second. Only the width is watched.
    waitUntil([&] { return d->client->width() == std::max(0, w); }, 1000);
}

ScrollBarState verticalScrollBar(Window window) {
    ScrollBarState s;
    WindowObject* w = live(window);
    auto* a = w ? qobject_cast<QAbstractScrollArea*>(w->widget.data()) : nullptr;
    if (!a)
        return s;
    // Done before the bar is read, so that whatever the layout changes in it is already counted.
    if (w->kind == WindowKind::TreeView)
        treeLayout(w);
    // Read from the policy instead of the bar's visibility, which would be false in a window that
    // is not shown. The width comes from the style for the same reason.
    s.shown = a->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    s.enabled = s.shown && a->verticalScrollBar()->isEnabled();
    s.width = s.shown ? a->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, a) : 0;
    return s;
}

int listEntryVisible(Window list, int index) {
    // The lookup runs inside onUi together with the query, so the window is checked and read in
    // one go on that side.
    return onUi([&] {
        WindowObject* w = live(list);
        return w && w->kind == WindowKind::ListBox ? listBoxEntryVisible(w, index) : 0;
    });
}

int treeItemVisible(Window view, TreeItem item) {
    return onUi([&] {
        WindowObject* w = live(view);
        return w && w->kind == WindowKind::TreeView ? treeItemShown(w, item) : 0;
    });
}

int paintCount(Window window) {
    return onUi([&] {
        WindowObject* w = live(window);
        return w ? w->paints : 0;
    });
}

std::string accessibleDescription(Window window) {
    WindowObject* w = live(window);
    return w && w->widget ? fromQt(w->widget->accessibleDescription()) : std::string();
}

std::vector<AccessibleRow> accessibleRows(Window window) {
    std::vector<AccessibleRow> out;
    WindowObject* w = live(window);
    QAccessibleInterface* control =
        w && w->widget ? QAccessible::queryAccessibleInterface(w->widget.data()) : nullptr;
    if (!control)
        return out;
    for (int i = 0; i < control->childCount(); ++i) {
        QAccessibleInterface* row = control->child(i);
        // A child without an interface is skipped, so an index in the result can be lower than the
        // child's own.
        if (!row)
            continue;
        out.push_back({fromQt(row->text(QAccessible::Name)),
                       fromQt(row->text(QAccessible::Description)), row->state().selected != 0});
    }
    return out;
}

namespace {

// The room a control leaves its text: all of a label, a button less its
// frame and margins, a check box less its indicator, a group box less the
// gaps either side of its title.
int textRoom(WindowObject* w) {
    QWidget* q = w->widget;
    QStyle* style = q->style();
    switch (w->kind) {
    case WindowKind::Static:
        return q->width();
    case WindowKind::Button:
        // The margin is halved and the frame added, on both sides: a button 80 wide with a margin
        // of 6 and a frame of 2 leaves 80 - 2 * (3 + 2) = 70.
        return q->width() - 2 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, q) / 2 +
                                 style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, q));
    case WindowKind::CheckBox:
        return q->width() - style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, q) -
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, q);
    case WindowKind::GroupBox:
        return q->width() - 16;
    default:
        // No room is known for other kinds; clippedTexts leaves out controls with a negative room.
        return -1;
    }
}

// The width of the ink of text as drawn in font: up to its last column that
// holds a pixel of more than faint coverage.
int inkWidth(const QString& text, const QFont& font) {
    QFontMetrics metrics(font);
    // The 8 extra columns keep ink that reaches beyond the text's advance, as slanted letters can,
    // inside the picture.
    QImage picture(metrics.horizontalAdvance(text) + 8, metrics.height(),
                   QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(0, metrics.ascent(), text);
    p.end();
    // Scans from the right, so the first column that qualifies is the last one inked; column 41
    // gives a width of 42. Alpha up to 96 of 255 is taken for the soft edge of a glyph and does
    // not count.
    for (int x = picture.width() - 1; x >= 0; --x)
        for (int y = 0; y < picture.height(); ++y)
            if (qAlpha(picture.pixel(x, y)) > 96)
                return x + 1;
    return 0;
}

} // namespace

std::vector<std::string> clippedTexts(Window dialog) {
    std::vector<std::string> out;
    DialogObject* d = liveDialog(dialog);
    if (!d)
        return out;
    for (WindowObject* w : d->controls) {
        int room = textRoom(w);
        if (room < 0)
            continue;
        std::string text = windowText(w);
        QString shown = toQt(text);
        // The '&' marks a shortcut letter and takes no room when drawn. The line reported still
        // has the text as it was set.
        shown.remove(QLatin1Char('&'));
        // Ink exactly as wide as the room still fits.
        if (inkWidth(shown, w->widget->font()) > room)
            out.push_back(std::to_string(w->id) + ": " + text);
    }
    return out;
}

std::uint32_t windowStyle(Window window) {
    WindowObject* w = live(window);
    return w ? w->style : 0;
}

std::vector<MessageBoxInfo> messageBoxes() {
    std::vector<MessageBoxInfo> out;
    for (QMessageBox* b : boxes())
        out.push_back({fromQt(b->text()), fromQt(b->windowTitle()),
                       b->icon() == QMessageBox::Critical,
                       (b->windowFlags() & Qt::WindowStaysOnTopHint) != 0});
    return out;
}

int dismissMessageBox(int index) {
    std::vector<QMessageBox*> all = boxes();
    if (index < 0 || index >= static_cast<int>(all.size()))
        return 0;
    if (QAbstractButton* ok = all[static_cast<std::size_t>(index)]->button(QMessageBox::Ok))
        ok->click();
    // 1 says that there was a box at index, whether or not it had an OK button to click.
    return 1;
}

int grabWindow(Window window, const char* path) {
    WindowObject* w = live(window);
    if (!w || !w->widget)
        return 0;
    processEvents(kRowViewFrameMs + 4); // views move their scroll bars a frame after a change
    // grab() has the widget paint itself into the pixmap, so a window that is covered or hidden
    // can be pictured too.
    QPixmap picture = w->widget->grab();
    return picture.save(toQt(path), "PNG") ? 1 : 0;
}

} // namespace test
} // namespace platform
