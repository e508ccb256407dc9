// The application object, the UI thread's dispatcher that carries calls from
// other threads, the registry of live handles, texts and the dialog face.
#include "platform/ui/internal.h"

#include "platform/text.h"

#include <QAbstractEventDispatcher>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QStyleFactory>

#include <mutex>
#include <semaphore>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform {

namespace {

thread_local bool uiThread = false;
QApplication* application = nullptr;
Instance instance = nullptr;

const QEvent::Type kCallEvent = static_cast<QEvent::Type>(QEvent::User + 1);

// A call queued for the UI thread. One the UI's end leaves unserved is
// destroyed with the dispatcher and frees its context with drop.
struct CallEvent : QEvent {
    CallEvent(void (*c)(void*), void* ctx, void (*d)(void*))
        : QEvent(kCallEvent), call(c), context(ctx), drop(d) {}
    ~CallEvent() override {
        if (!ran && drop)
            drop(context);
    }
    void (*call)(void*);
    void* context;
    void (*drop)(void*);
    bool ran = false;
};

// Lives on the UI thread. Every event it gets is served in whatever loop the
// UI thread runs, the nested loops of dialogs and message boxes included.
class Dispatcher : public QObject {
public:
    bool event(QEvent* e) override {
        receiveEvent(e);
        if (e->type() != kCallEvent)
            return QObject::event(e);
        auto* ce = static_cast<CallEvent*>(e);
        ce->ran = true;
        ce->call(ce->context);
        return true;
    }
};

// The dispatcher and the threads waiting for the UI thread, under one lock:
// a call is queued and its waiter listed while the UI is there, or not at
// all, so the UI's end lets every waiter go.
std::mutex queueLock;
Dispatcher* dispatcher = nullptr;
std::unordered_set<UiWaiter*> waiters;

// A synchronous call: the caller waits on it, on its own stack.
struct SyncCall : UiWaiter {
    void (*call)(void*);
    void* context;
};

// The depth of the synchronous calls being served, and what is to run once
// they are answered (UI thread).
int serving = 0;
struct Answered {
    QPointer<QObject> target;
    void (*fn)(QObject*);
};
std::vector<Answered> answered;
std::size_t nextAnswered = 0; // each runs once, also when one runs a loop

void runAnswered() {
    while (nextAnswered < answered.size()) {
        const Answered a = answered[nextAnswered++];
        if (a.target)
            a.fn(a.target);
    }
    answered.clear();
    nextAnswered = 0;
}

void runSync(void* p) {
    auto* sync = static_cast<SyncCall*>(p);
    ++serving;
    sync->call(sync->context);
    --serving;
    releaseWaiter(sync);
    runAnswered();
}

std::mutex registryLock;
std::unordered_map<Window, WindowObject*> registry; // live handles
std::uintptr_t handlesGiven = 0;
constexpr int kHandleShift = 4;
constexpr std::uintptr_t kHandleTag = 0x8;
// The handle last resolved on the UI thread: a scan of a tree's children
// resolves the same view hundreds of times in a row.
Window lastHandle = nullptr;
WindowObject* lastObject = nullptr;
std::unordered_map<const QObject*, WindowObject*> byWidget; // UI thread only

} // namespace

bool onUiThread() {
    return uiThread;
}

bool afterAnswer(QObject* target, void (*fn)(QObject*)) {
    if (!uiThread || serving == 0)
        return false;
    answered.push_back({target, fn});
    return true;
}

bool postToUi(void (*call)(void*), void* context, UiWaiter* waiter, void (*drop)(void*)) {
    std::lock_guard<std::mutex> hold(queueLock);
    if (!dispatcher)
        return false;
    if (waiter)
        waiters.insert(waiter);
    auto* event = new CallEvent(call, context, drop);
    publishEvent(event);
    QCoreApplication::postEvent(dispatcher, event);
    return true;
}

void releaseWaiter(UiWaiter* waiter) {
    {
        std::lock_guard<std::mutex> hold(queueLock);
        waiters.erase(waiter);
    }
    waiter->served = true;
    waiter->done.release();
}

bool runOnUi(void (*call)(void*), void* context) {
    if (uiThread) {
        call(context);
        return true;
    }
    SyncCall sync;
    sync.call = call;
    sync.context = context;
    if (!postToUi(runSync, &sync, &sync))
        return false;
    sync.done.acquire();
    return sync.served;
}

int callOnUiThread(void (*fn)(void*), void* arg) {
    return runOnUi(fn, arg) ? 1 : 0;
}

int isUiThread() {
    return uiThread ? 1 : 0;
}

Instance moduleInstance() {
    return instance;
}

void initCommonControls() {}

// Makes the application object once; the calling thread becomes the UI
// thread. The command line is not passed on: only the program name.
void startUi(Instance module) {
    instance = module;
    if (application)
        return;
    static int argc = 1;
    static char name[] = "hopskein";
    static char* argv[] = {name, nullptr};
    application = new QApplication(argc, argv);
    uiThread = true;
    QApplication::setQuitOnLastWindowClosed(false);
    if (QStyle* style = QStyleFactory::create("Windows"))
        QApplication::setStyle(style);
    QApplication::setFont(dialogFont());
    // A call that runs a loop of its own (a message box, a dialog) leaves
    // nothing waiting for its end while that loop waits.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     application, runAnswered);
    std::lock_guard<std::mutex> hold(queueLock);
    dispatcher = new Dispatcher;
}

// Ends the UI: from here on nothing is queued; calls still queued never run,
// every window handle is dead, and the threads still waiting are let go
// unserved once the application object is gone.
void endUi() {
    std::unordered_set<UiWaiter*> left;
    Dispatcher* ending = nullptr;
    {
        std::lock_guard<std::mutex> hold(queueLock);
        ending = dispatcher;
        dispatcher = nullptr;
        left.swap(waiters);
    }
    if (ending)
        QCoreApplication::removePostedEvents(ending);
    delete ending;
    for (UiWaiter* w : left)
        if (w->abandon)
            w->abandon(w);
    {
        std::lock_guard<std::mutex> hold(registryLock);
        registry.clear();
        lastHandle = nullptr;
        lastObject = nullptr;
    }
    byWidget.clear();
    answered.clear();
    nextAnswered = 0;
    delete application;
    application = nullptr;
    uiThread = false;
    for (UiWaiter* w : left)
        w->done.release();
}

namespace {

// Counts the paints of one window for the tests: those of the widget that
// shows its contents (a scroll area's viewport), not of a frame around it.
class PaintCounter : public QObject {
public:
    PaintCounter(QWidget* painted, WindowObject* w) : QObject(painted), w_(w) {
        painted->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++w_->paints;
        return false;
    }

private:
    WindowObject* w_;
};

} // namespace

void registerWindow(WindowObject* w) {
    {
        std::lock_guard<std::mutex> hold(registryLock);
        // Never 0 and never an address a window object could have: those are
        // aligned, a handle has its kHandleTag bit set.
        w->handle = reinterpret_cast<Window>(++handlesGiven << kHandleShift | kHandleTag);
        registry[w->handle] = w;
        lastHandle = nullptr;
        lastObject = nullptr;
    }
    if (!w->widget)
        return;
    byWidget[w->widget.data()] = w;
    auto* area = qobject_cast<QAbstractScrollArea*>(w->widget.data());
    new PaintCounter(area ? area->viewport() : w->widget.data(), w);
}

void unregisterWindow(WindowObject* w) {
    {
        std::lock_guard<std::mutex> hold(registryLock);
        registry.erase(w->handle);
        lastHandle = nullptr;
        lastObject = nullptr;
    }
    for (auto it = byWidget.begin(); it != byWidget.end();) {
        if (it->second == w)
            it = byWidget.erase(it);
        else
            ++it;
    }
}

namespace {

WindowObject* lookUp(Window w) {
    if (uiThread) {
        // Only the UI thread changes the registry, so it reads it unlocked.
        if (w != lastHandle) {
            auto it = registry.find(w);
            lastObject = it == registry.end() ? nullptr : it->second;
            lastHandle = w;
        }
        return lastObject;
    }
    std::lock_guard<std::mutex> hold(registryLock);
    auto it = registry.find(w);
    return it == registry.end() ? nullptr : it->second;
}

} // namespace

Window controlHandle(Window dialog, int id) {
    if (!dialog)
        return nullptr;
    std::lock_guard<std::mutex> hold(registryLock);
    auto it = registry.find(dialog);
    if (it == registry.end() || it->second->kind != WindowKind::Dialog)
        return nullptr;
    for (const WindowObject* w : static_cast<const DialogObject*>(it->second)->controls)
        if (w->id == id)
            return w->handle;
    return nullptr;
}

bool isLive(Window w) {
    return w && lookUp(w) != nullptr;
}

bool isLiveDialog(Window w) {
    WindowObject* o = w ? lookUp(w) : nullptr;
    return o && o->kind == WindowKind::Dialog;
}

WindowObject* live(Window w) {
    return w ? lookUp(w) : nullptr;
}

WindowObject* windowOf(const QObject* widget) {
    auto it = byWidget.find(widget);
    return it == byWidget.end() ? nullptr : it->second;
}

DialogObject* liveDialog(Window w) {
    WindowObject* o = live(w);
    return o && o->kind == WindowKind::Dialog ? static_cast<DialogObject*>(o) : nullptr;
}

QString toQt(const char* text) {
    return QString::fromUtf8(text ? text : "");
}
QString toQt(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
std::string fromQt(const QString& text) {
    QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// An 8-point sans-serif face at 96 dpi (11 pixels, to match the fixed dialog
// units on any screen), narrow enough that every template text fits the
// rectangle its template gives it: Liberation Sans (fonts-liberation2), else
// the system's sans-serif face.
const QFont& dialogFont() {
    static const QFont font = [] {
        QFont f(QStringLiteral("Liberation Sans"));
        f.setStyleHint(QFont::SansSerif);
        f.setPixelSize(11);
        return f;
    }();
    return font;
}

} // namespace platform
