// The application object, the UI thread's dispatcher that carries calls from
// other threads, the registry of live handles, texts and the dialog face.
#include "platform/ui/internal.h"

#include "platform/text.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QStyleFactory>

#include <mutex>
#include <semaphore>
#include <unordered_map>
#include <unordered_set>

namespace platform {

namespace {

thread_local bool uiThread = false;
QApplication* application = nullptr;
Instance instance = nullptr;

// A call from another thread. The caller owns it (on its stack) and waits
// on done; the UI thread runs it and releases done.
struct SyncCall {
    void (*call)(void*);
    void* context;
    std::binary_semaphore done{0};
};

const QEvent::Type kSyncEvent = static_cast<QEvent::Type>(QEvent::User + 1);
const QEvent::Type kPostEvent = static_cast<QEvent::Type>(QEvent::User + 2);

struct CallEvent : QEvent {
    CallEvent(QEvent::Type t, void (*c)(void*), void* ctx, SyncCall* s)
        : QEvent(t), call(c), context(ctx), sync(s) {}
    void (*call)(void*);
    void* context;
    SyncCall* sync;
};

// Lives on the UI thread. Every event it gets is served in whatever loop the
// UI thread runs, the nested loops of dialogs and message boxes included.
class Dispatcher : public QObject {
public:
    bool event(QEvent* e) override {
        receiveEvent(e);
        if (e->type() != kSyncEvent && e->type() != kPostEvent)
            return QObject::event(e);
        auto* ce = static_cast<CallEvent*>(e);
        ce->call(ce->context);
        if (ce->sync)
            ce->sync->done.release();
        return true;
    }
};

Dispatcher* dispatcher = nullptr;

std::mutex registryLock;
std::unordered_set<WindowObject*> registry;
std::unordered_map<const QObject*, WindowObject*> byWidget; // UI thread only

} // namespace

bool onUiThread() {
    return uiThread;
}

void runOnUi(void (*call)(void*), void* context) {
    if (uiThread || !dispatcher) {
        call(context);
        return;
    }
    SyncCall sync{call, context};
    auto* event = new CallEvent(kSyncEvent, call, context, &sync);
    publishEvent(event);
    QCoreApplication::postEvent(dispatcher, event);
    sync.done.acquire();
}

void postToUi(void (*call)(void*), void* context) {
    auto* event = new CallEvent(kPostEvent, call, context, nullptr);
    publishEvent(event);
    QCoreApplication::postEvent(dispatcher, event);
}

void callOnUiThread(void (*fn)(void*), void* arg) {
    runOnUi(fn, arg);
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
    dispatcher = new Dispatcher;
}

void endUi() {
    delete dispatcher;
    dispatcher = nullptr;
    delete application;
    application = nullptr;
    uiThread = false;
}

void registerWindow(WindowObject* w) {
    {
        std::lock_guard<std::mutex> hold(registryLock);
        registry.insert(w);
    }
    if (w->widget)
        byWidget[w->widget.data()] = w;
}

void unregisterWindow(WindowObject* w) {
    {
        std::lock_guard<std::mutex> hold(registryLock);
        registry.erase(w);
    }
    for (auto it = byWidget.begin(); it != byWidget.end();) {
        if (it->second == w)
            it = byWidget.erase(it);
        else
            ++it;
    }
}

bool isLive(Window w) {
    std::lock_guard<std::mutex> hold(registryLock);
    return registry.count(w) != 0;
}

bool isLiveDialog(Window w) {
    std::lock_guard<std::mutex> hold(registryLock);
    return registry.count(w) != 0 && w->kind == WindowKind::Dialog;
}

WindowObject* live(Window w) {
    return w && isLive(w) ? w : nullptr;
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

namespace platform {

void notePaint(QWidget* widget) {
    if (WindowObject* w = windowOf(widget))
        ++w->paints;
}

} // namespace platform
