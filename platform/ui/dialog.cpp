// Dialogs: built from templates, run modally in nested loops, and the keys,
// close box, menu and control events turned into the procedure's messages.
#include "platform/ui/dialog_widget.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <algorithm>

namespace platform {

namespace {

// MulDiv(v, num, den): the product rounded half away from zero.
int mulDiv(int v, int num, int den) {
    long long p = static_cast<long long>(v) * num;
    long long q = p >= 0 ? (2 * p + den) / (2 * den) : -((-2 * p + den) / (2 * den));
    return static_cast<int>(q);
}

const DialogTemplate* findTemplate(Instance module, int id) {
    if (!module)
        return nullptr;
    for (int i = 0; i < module->dialogCount; ++i)
        if (module->dialogs[i].id == id)
            return &module->dialogs[i];
    return nullptr;
}

const MenuTemplate* findMenu(Instance module, int id) {
    if (!module)
        return nullptr;
    for (int i = 0; i < module->menuCount; ++i)
        if (module->menus[i].id == id)
            return &module->menus[i];
    return nullptr;
}

// The entries of one menu level from entries[*at] on, up to the one that
// carries MF_END; pop-ups recurse.
void fillMenu(DialogObject* d, QWidget* menu, QMenuBar* help, const MenuEntry* entries, int count,
              int* at) {
    while (*at < count) {
        const MenuEntry& e = entries[(*at)++];
        if (e.flags & MF_SEPARATOR) {
            if (auto* m = qobject_cast<QMenu*>(menu))
                m->addSeparator();
        } else if (e.flags & MF_POPUP) {
            auto* sub = new QMenu(toQt(e.text), menu);
            QWidget* bar = (e.flags & MF_HELP) && help ? help : menu;
            if (auto* b = qobject_cast<QMenuBar*>(bar))
                b->addMenu(sub);
            else
                static_cast<QMenu*>(bar)->addMenu(sub);
            fillMenu(d, sub, nullptr, entries, count, at);
        } else {
            QAction* a = new QAction(toQt(e.text), menu);
            a->setData(e.id);
            menu->addAction(a);
            int id = e.id;
            QObject::connect(a, &QAction::triggered, a,
                             [d, id] { sendCommand(d, id, 0, nullptr); });
        }
        if (e.flags & MF_END)
            return;
    }
}

void buildMenu(DialogObject* d, const MenuTemplate* menu) {
    d->menuBar = new QMenuBar(d->top);
    d->menuBar->setNativeMenuBar(false);
    // Pop-ups marked MF_HELP stand at the right end of the bar.
    auto* help = new QMenuBar(d->menuBar);
    help->setNativeMenuBar(false);
    d->menuBar->setCornerWidget(help, Qt::TopRightCorner);
    int at = 0;
    fillMenu(d, d->menuBar, help, menu->entries, menu->entryCount, &at);
    if (help->actions().isEmpty()) {
        d->menuBar->setCornerWidget(nullptr, Qt::TopRightCorner);
        delete help;
    }
}

WindowKind kindOf(ControlKind k) {
    switch (k) {
    case ControlKind::Static:
        return WindowKind::Static;
    case ControlKind::GroupBox:
        return WindowKind::GroupBox;
    case ControlKind::Edit:
        return WindowKind::Edit;
    case ControlKind::Button:
        return WindowKind::Button;
    case ControlKind::CheckBox:
        return WindowKind::CheckBox;
    case ControlKind::ListBox:
        return WindowKind::ListBox;
    case ControlKind::TreeView:
        return WindowKind::TreeView;
    case ControlKind::ListView:
        return WindowKind::ListView;
    }
    return WindowKind::Static;
}

QString withoutMnemonic(const char* text) {
    QString s = toQt(text);
    s.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    s.remove(QLatin1Char('&'));
    s.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return s;
}

QWidget* makeControl(DialogObject* d, WindowObject* w, const ControlTemplate& c) {
    QWidget* parent = d->client;
    switch (w->kind) {
    case WindowKind::Static: {
        auto* label = new QLabel(toQt(c.text), parent);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Texts stand on one line; an overhang of a pixel's bearing is clipped
        // rather than wrapped onto a line the control has no room for.
        label->setWordWrap(false);
        return label;
    }
    case WindowKind::GroupBox: {
        auto* box = new QGroupBox(toQt(c.text), parent);
        // Drawn behind the controls it frames, and never in their way.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        return box;
    }
    case WindowKind::Edit: {
        auto* edit = new QLineEdit(toQt(c.text), parent);
        QObject::connect(edit, &QLineEdit::textEdited, edit,
                         [d, w] { sendCommand(d, w->id, EN_CHANGE, w); });
        return edit;
    }
    case WindowKind::Button: {
        auto* button = new QPushButton(toQt(c.text), parent);
        button->setAutoDefault(false);
        button->setDefault((c.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        QObject::connect(button, &QPushButton::clicked, button,
                         [d, w] { sendCommand(d, w->id, BN_CLICKED, w); });
        return button;
    }
    case WindowKind::CheckBox: {
        auto* box = new QCheckBox(toQt(c.text), parent);
        QObject::connect(box, &QCheckBox::clicked, box,
                         [d, w] { sendCommand(d, w->id, BN_CLICKED, w); });
        return box;
    }
    case WindowKind::ListBox:
        return makeListBox(parent, w);
    case WindowKind::TreeView:
        return makeTreeView(parent, w);
    case WindowKind::ListView:
        return makeListView(parent, w);
    default:
        return nullptr;
    }
}

void setFocusPolicyOf(WindowObject* w) {
    Qt::FocusPolicy p = Qt::NoFocus;
    switch (w->kind) {
    case WindowKind::Static:
    case WindowKind::GroupBox:
    case WindowKind::Desktop:
    case WindowKind::Dialog:
        p = Qt::NoFocus;
        break;
    default:
        p = (w->style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus;
        break;
    }
    w->widget->setFocusPolicy(p);
}

void addControls(DialogObject* d) {
    QWidget* previous = nullptr;
    for (int i = 0; i < d->tmpl->controlCount; ++i) {
        const ControlTemplate& c = d->tmpl->controls[i];
        auto* w = new WindowObject;
        w->kind = kindOf(c.kind);
        w->id = c.id;
        w->style = c.style;
        w->exStyle = c.exStyle;
        w->dialog = d;
        if (w->kind == WindowKind::ListBox || w->kind == WindowKind::TreeView ||
            w->kind == WindowKind::ListView)
            w->text = c.text ? c.text : "";
        QWidget* widget = makeControl(d, w, c);
        w->widget = widget;
        widget->setFont(dialogFont());
        widget->setGeometry(unitsToPixelsX(c.x), unitsToPixelsY(c.y), unitsToPixelsX(c.cx),
                            unitsToPixelsY(c.cy));
        widget->setEnabled(!(c.style & WS_DISABLED));
        widget->setVisible(c.style & WS_VISIBLE);
        setFocusPolicyOf(w);
        if (c.accessibleName)
            widget->setAccessibleName(toQt(c.accessibleName));
        else if (w->kind == WindowKind::Button || w->kind == WindowKind::CheckBox)
            widget->setAccessibleName(withoutMnemonic(c.text));
        if (w->kind == WindowKind::GroupBox)
            widget->lower();
        if (widget->focusPolicy() & Qt::TabFocus) {
            if (previous)
                QWidget::setTabOrder(previous, widget);
            previous = widget;
        }
        d->controls.push_back(w);
        registerWindow(w);
    }
}

Qt::WindowFlags flagsOf(const DialogTemplate* t) {
    Qt::WindowFlags f = (t->style & DS_MODALFRAME) ? Qt::Dialog : Qt::Window;
    f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (t->style & WS_SYSMENU)
        f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (t->style & WS_MINIMIZEBOX)
        f |= Qt::WindowMinimizeButtonHint;
    if (t->style & WS_MAXIMIZEBOX)
        f |= Qt::WindowMaximizeButtonHint;
    return f;
}

DialogObject* buildDialog(const DialogTemplate* t, DialogProc proc) {
    auto* d = new DialogObject;
    d->kind = WindowKind::Dialog;
    d->id = t->id;
    d->style = t->style;
    d->exStyle = t->exStyle;
    d->dialog = d;
    d->tmpl = t;
    d->proc = proc;
    d->top = new DialogWidget(d, flagsOf(t));
    d->widget = d->top;
    d->top->setWindowTitle(toQt(t->title));
    d->top->setFont(dialogFont());
    d->client = new QWidget(d->top);
    d->client->setFont(dialogFont());
    // Live only once its controls are all there, so that a lookup by id
    // from another thread never meets a list still growing.
    addControls(d);
    registerWindow(d);
    return d;
}

// The size of the dialog's frame contents for a client area of w x h.
void sizeDialog(DialogObject* d, int w, int h) {
    int menuHeight = d->menuBar ? d->menuBar->sizeHint().height() : 0;
    d->top->resize(w, h + menuHeight);
    if (!(d->style & WS_THICKFRAME))
        d->top->setFixedSize(w, h + menuHeight);
    d->top->placeParts();
}

void destroyDialog(DialogObject* d) {
    for (WindowObject* w : d->controls)
        unregisterWindow(w);
    unregisterWindow(d);
    delete d->top;
    for (WindowObject* w : d->controls)
        delete w;
    d->controls.clear();
    delete d;
}

// The control of a dialog with this id, or nullptr.
WindowObject* controlById(DialogObject* d, int id) {
    for (WindowObject* w : d->controls)
        if (w->id == id)
            return w;
    return nullptr;
}

// Enter: the focused push button's id, else the default push button's, else
// IDOK. A disabled default button takes no command.
void pressEnter(DialogObject* d) {
    WindowObject* target = nullptr;
    for (QWidget* f = d->top->focusWidget(); f && f != d->top; f = f->parentWidget()) {
        WindowObject* w = windowOf(f);
        if (w && w->kind == WindowKind::Button)
            target = w;
        if (w)
            break;
    }
    if (!target)
        for (WindowObject* w : d->controls)
            if (w->kind == WindowKind::Button && (w->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                target = w;
    if (!target) {
        sendCommand(d, IDOK, BN_CLICKED, controlById(d, IDOK));
        return;
    }
    if (target->widget->isEnabled())
        sendCommand(d, target->id, BN_CLICKED, target);
}

// The application-wide filter that takes Enter and Escape before any widget
// of a dialog sees them, so that only the dialog manager's rules act.
class KeyRules : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        receiveEvent(e); // it sees events posted from other threads first
        if (e->type() != QEvent::KeyPress || !o->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(e);
        int k = key->key();
        if (k != Qt::Key_Return && k != Qt::Key_Enter && k != Qt::Key_Escape)
            return false;
        // A menu in keyboard mode takes its own Enter and Escape.
        if (qobject_cast<QMenuBar*>(o) || qobject_cast<QMenu*>(o))
            return false;
        auto* top = qobject_cast<DialogWidget*>(static_cast<QWidget*>(o)->window());
        if (!top)
            return false;
        DialogObject* d = top->dialogObject();
        if (k == Qt::Key_Escape)
            sendCommand(d, IDCANCEL, BN_CLICKED, controlById(d, IDCANCEL));
        else
            pressEnter(d);
        return true;
    }
};

void installKeyRules() {
    static KeyRules* rules = nullptr;
    if (!rules) {
        rules = new KeyRules;
        qApp->installEventFilter(rules);
    }
}

} // namespace

int unitsToPixelsX(int v) {
    return mulDiv(v, 6, 4);
}
int unitsToPixelsY(int v) {
    return mulDiv(v, 13, 8);
}

DialogObject::~DialogObject() = default;

std::vector<DialogObject*>& runningStack() {
    static std::vector<DialogObject*> stack;
    return stack;
}

DialogWidget::DialogWidget(DialogObject* d, Qt::WindowFlags flags)
    : QWidget(nullptr, flags), d_(d) {}

void DialogWidget::placeParts() {
    int menuHeight = d_->menuBar ? d_->menuBar->sizeHint().height() : 0;
    if (d_->menuBar)
        d_->menuBar->setGeometry(0, 0, width(), menuHeight);
    d_->client->setGeometry(0, menuHeight, width(), std::max(0, height() - menuHeight));
}

// WM_SIZE whenever the client size changes once the dialog has been shown.
void DialogWidget::reportSize(bool force) {
    if (!d_->shownOnce || d_->minimized)
        return;
    int w = d_->client->width(), h = d_->client->height();
    if (!force && w == d_->lastW && h == d_->lastH)
        return;
    d_->lastW = w;
    d_->lastH = h;
    WPARAM type = (windowState() & Qt::WindowMaximized) ? SIZE_MAXIMIZED : SIZE_RESTORED;
    sendToProc(d_, WM_SIZE, type, makeLParam(w, h));
}

void DialogWidget::resizeEvent(QResizeEvent*) {
    placeParts();
    reportSize(false);
}

void DialogWidget::showEvent(QShowEvent*) {
    if (d_->shownOnce)
        return;
    d_->shownOnce = true;
    placeParts();
    // Shown by its own initialisation: the size follows once that is done,
    // so no message comes between the procedure's initialisation steps.
    if (!d_->initialising)
        reportSize(true);
}

void DialogWidget::changeEvent(QEvent* e) {
    if (e->type() == QEvent::WindowStateChange) {
        bool minimized = windowState() & Qt::WindowMinimized;
        if (minimized && !d_->minimized) {
            d_->minimized = true;
            sendToProc(d_, WM_SIZE, SIZE_MINIMIZED, 0);
        } else if (!minimized && d_->minimized) {
            d_->minimized = false;
            reportSize(true);
        }
    }
    QWidget::changeEvent(e);
}

// The close box: WM_CLOSE, and unless the procedure serves it, IDCANCEL
// (not while the IDCANCEL button is disabled).
void DialogWidget::closeEvent(QCloseEvent* e) {
    e->ignore();
    if (sendToProc(d_, WM_CLOSE, 0, 0))
        return;
    WindowObject* cancel = controlById(d_, IDCANCEL);
    if (cancel && !cancel->widget->isEnabled())
        return;
    sendCommand(d_, IDCANCEL, BN_CLICKED, cancel);
}

void DialogWidget::paintEvent(QPaintEvent*) {
    if (d_->proc && d_->running)
        sendToProc(d_, WM_PAINT, 0, 0);
}

INT_PTR sendToProc(DialogObject* d, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (!d || !d->proc)
        return 0;
    return d->proc(d->handle, message, wParam, lParam);
}

void sendCommand(DialogObject* d, int id, int code, WindowObject* control) {
    sendToProc(d, WM_COMMAND, makeWParam(id, code), reinterpret_cast<LPARAM>(handleOf(control)));
}

namespace {

INT_PTR runDialog(Instance module, int templateId, DialogProc proc, LPARAM init) {
    const DialogTemplate* t = findTemplate(module, templateId);
    if (!t || !proc || !qApp)
        return -1;
    const MenuTemplate* menu = nullptr;
    if (t->menuId && !(menu = findMenu(module, t->menuId)))
        return -1;
    installKeyRules();
    DialogObject* d = buildDialog(t, proc);
    if (menu)
        buildMenu(d, menu);
    sizeDialog(d, unitsToPixelsX(t->cx), unitsToPixelsY(t->cy));
    d->top->move(unitsToPixelsX(t->x), unitsToPixelsY(t->y));
    // The platform window exists from now on, so the frame counts in the
    // window rectangle already while the dialog is hidden.
    (void)d->top->winId();
    d->running = true;
    runningStack().push_back(d);
    WindowObject* first = nullptr;
    for (WindowObject* w : d->controls)
        if (!first && (w->widget->focusPolicy() & Qt::TabFocus))
            first = w;
    d->initialising = true;
    INT_PTR focusFirst =
        sendToProc(d, WM_INITDIALOG, reinterpret_cast<WPARAM>(handleOf(first)), init);
    d->initialising = false;
    if (focusFirst && first)
        setFocus(first->handle);
    if (d->shownOnce && !d->ended)
        d->top->reportSize(d->lastW < 0);
    if (!d->ended) {
        // The modal run shows the dialog, whether its template is visible or not.
        if (!d->top->isVisible())
            d->top->show();
        QEventLoop loop;
        d->loop = &loop;
        loop.exec();
        d->loop = nullptr;
    }
    auto& stack = runningStack();
    stack.erase(std::find(stack.begin(), stack.end(), d));
    INT_PTR result = d->result;
    destroyDialog(d);
    return result;
}

} // namespace

INT_PTR dialogBoxParam(Instance module, int templateId, Window owner, DialogProc proc,
                       LPARAM init) {
    (void)owner; // dialogs have no owner here: every other window stays usable
    return onUiOr(INT_PTR(-1), [&] { return runDialog(module, templateId, proc, init); });
}

int endDialog(Window dialog, INT_PTR result) {
    return onUi([&] {
        DialogObject* d = liveDialog(dialog);
        if (!d || !d->running || d->ended)
            return 0;
        d->ended = true;
        d->result = result;
        d->top->hide();
        if (d->loop)
            d->loop->exit(0);
        return 1;
    });
}

namespace {

struct Posted {
    Window dialog;
    std::uint32_t message;
    WPARAM wParam;
    LPARAM lParam;
};

void deliverPosted(void* p) {
    Posted* m = static_cast<Posted*>(p);
    if (DialogObject* d = liveDialog(m->dialog))
        sendToProc(d, m->message, m->wParam, m->lParam);
    delete m;
}

void dropPosted(void* p) {
    delete static_cast<Posted*>(p);
}

} // namespace

int postMessage(Window dialog, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (!isLiveDialog(dialog))
        return 0;
    auto* m = new Posted{dialog, message, wParam, lParam};
    if (postToUi(deliverPosted, m, nullptr, dropPosted))
        return 1;
    delete m;
    return 0;
}

INT_PTR sendMessage(Window dialog, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    return onUi([&]() -> INT_PTR {
        DialogObject* d = liveDialog(dialog);
        return d ? sendToProc(d, message, wParam, lParam) : 0;
    });
}

void beginPaint(Window) {}
void endPaint(Window) {}

// As GetDlgItem, which reads the window tree without sending a message: no
// crossing to the UI thread (a trace looks the log up for every line).
Window dialogItem(Window dialog, int id) {
    return controlHandle(dialog, id);
}

} // namespace platform
