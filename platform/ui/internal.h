// Inside the dialog manager: the window objects behind the handles, the UI
// thread's dispatcher and the helpers every part of platform/ui shares.
#pragma once

#include "platform/ui/resource_types.h"
#include "platform/ui/ui.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <semaphore>
#include <string>
#include <type_traits>
#include <vector>

class QEventLoop;
class QMenuBar;

#if defined(__SANITIZE_THREAD__)
#define HOPSKEIN_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define HOPSKEIN_TSAN 1
#endif
#endif
#ifdef HOPSKEIN_TSAN
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace platform {

// ThreadSanitizer does not see Qt's own locks, so it cannot tell that what
// a thread wrote before posting an event belongs to the UI thread once the
// event arrives there. publishEvent, just before posting, and receiveEvent,
// before the first look at an arriving event, tell it; in other builds they
// are nothing.
inline void publishEvent([[maybe_unused]] const void* event) {
#ifdef HOPSKEIN_TSAN
    __tsan_release(const_cast<void*>(event));
#endif
}
inline void receiveEvent([[maybe_unused]] const void* event) {
#ifdef HOPSKEIN_TSAN
    __tsan_acquire(const_cast<void*>(event));
#endif
}

class DialogWidget;

enum class WindowKind {
    Desktop,
    Dialog,
    Static,
    GroupBox,
    Edit,
    Button,
    CheckBox,
    ListBox,
    TreeView,
    ListView
};

// What a Window handle points at. Lives on the UI thread; a dialog owns its
// controls and deletes them with itself.
struct WindowObject {
    WindowKind kind = WindowKind::Static;
    int id = 0;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    QPointer<QWidget> widget;              // the control, or the dialog's top-level widget
    struct DialogObject* dialog = nullptr; // the dialog it belongs to (itself for a dialog)
    int paints = 0;
    std::string text;        // the window text of a list, tree or list view
    Window handle = nullptr; // what callers hold, given at registration

    virtual ~WindowObject() = default;
};

struct DialogObject : WindowObject {
    const DialogTemplate* tmpl = nullptr;
    DialogProc proc = nullptr;
    DialogWidget* top = nullptr;
    QWidget* client = nullptr;
    QMenuBar* menuBar = nullptr;
    std::vector<WindowObject*> controls;
    QEventLoop* loop = nullptr;
    bool running = false;
    bool ended = false;
    INT_PTR result = 0;
    bool shownOnce = false;
    bool initialising = false; // inside WM_INITDIALOG
    bool minimized = false;
    int lastW = -1, lastH = -1;
    ~DialogObject() override;
};

// ---- Threads -----------------------------------------------------------

// 1 on the thread that made the application object.
bool onUiThread();
// UI thread: fn(target) runs once the call being served for a thread that
// waits for it is answered, before the UI thread serves anything else, or
// sooner when the call runs a loop of its own that is about to wait for
// events; not at all when target is gone by then. False, nothing kept, when
// no such call is being served.
bool afterAnswer(QObject* target, void (*fn)(QObject*));

// A thread waiting for the UI thread: released once it was served, or let
// go unserved when the UI ends (abandon, when set, runs first on the UI
// thread to take back what the wait had shown).
struct UiWaiter {
    std::binary_semaphore done{0};
    bool served = false;
    void (*abandon)(UiWaiter*) = nullptr;
};

// Queues call(context) for the UI thread's loop and returns at once. While
// the UI is there the call runs once and waiter (when given) is listed as
// waiting until releaseWaiter. False when there is no UI (before it was
// made, after it ended): nothing is queued. A queued call the UI's end
// leaves unserved never runs; drop(context), when given, frees it then.
bool postToUi(void (*call)(void*), void* context, UiWaiter* waiter = nullptr,
              void (*drop)(void*) = nullptr);
// UI thread: waiter was served; it is let go.
void releaseWaiter(UiWaiter* waiter);

// Runs call(context) on the UI thread and waits for it (at once on the UI
// thread). False, call not run, when there is no UI or it ended first.
bool runOnUi(void (*call)(void*), void* context);

// f() on the UI thread, its result handed back to the caller's thread;
// fail when there is no UI to run it.
template <class R, class F> R onUiOr(R fail, F&& f) {
    if (onUiThread())
        return f();
    struct Box {
        std::remove_reference_t<F>* f;
        R r;
    } box{&f, fail};
    runOnUi(
        [](void* p) {
            auto* b = static_cast<Box*>(p);
            b->r = (*b->f)();
        },
        &box);
    return box.r;
}

// As onUiOr with the result type's empty value (0, nullptr, "") for fail.
template <class F> auto onUi(F&& f) -> decltype(f()) {
    using R = decltype(f());
    if constexpr (std::is_void_v<R>) {
        if (onUiThread())
            f();
        else
            runOnUi([](void* p) { (*static_cast<std::remove_reference_t<F>*>(p))(); }, &f);
    } else {
        return onUiOr(R{}, std::forward<F>(f));
    }
}

// ---- Handles -----------------------------------------------------------

// A Window handle is no address: it is a number given once, at
// registration, and never again, so the handle of a destroyed window stays
// dead even when a new window takes the memory of the old one.
inline Window handleOf(const WindowObject* w) {
    return w ? w->handle : nullptr;
}

// Registers a window as live and gives it its handle (any thread may then
// post to it).
void registerWindow(WindowObject* w);
void unregisterWindow(WindowObject* w);
// w when it is a live window, else nullptr. UI thread.
WindowObject* live(Window w);
bool isLive(Window w);       // any thread
bool isLiveDialog(Window w); // any thread
// The handle of the control with id in the live dialog, or nullptr; any
// thread, without a crossing (the registry's lock keeps the dialog alive
// meanwhile: its controls are registered before it and destroyed after).
Window controlHandle(Window dialog, int id);
// The window object of a widget of ours, or nullptr.
WindowObject* windowOf(const QObject* widget);

DialogObject* liveDialog(Window w);

// The widget of control w as its class T when w is a live control of that
// kind, else nullptr. UI thread.
template <typename T> T* controlWidget(Window w, WindowKind kind) {
    WindowObject* o = live(w);
    return o && o->kind == kind ? static_cast<T*>(o->widget.data()) : nullptr;
}

// All dialogs whose runs have not returned, outermost first.
std::vector<DialogObject*>& runningStack();

// ---- Messages ------------------------------------------------------------

INT_PTR sendToProc(DialogObject* d, std::uint32_t message, WPARAM wParam, LPARAM lParam);
// WM_COMMAND from control (or a menu, when control is nullptr).
void sendCommand(DialogObject* d, int id, int code, WindowObject* control);

// ---- Controls --------------------------------------------------------------

// Dialog units to pixels: MulDiv(v, 6, 4) across, MulDiv(v, 13, 8) down.
int unitsToPixelsX(int v);
int unitsToPixelsY(int v);

// The control widgets, made from one template entry under parent.
QWidget* makeListBox(QWidget* parent, WindowObject* w);
QWidget* makeTreeView(QWidget* parent, WindowObject* w);
QWidget* makeListView(QWidget* parent, WindowObject* w);

// The frame a control draws (border, static edge, client edge), in pixels.
int frameWidth(const WindowObject* w);
// A control's client size the platform way.
QSize clientSizeOf(WindowObject* w);

// Texts between UTF-8 and Qt.
QString toQt(const char* text);
QString toQt(const std::string& text);
std::string fromQt(const QString& text);

// The face of every dialog.
const QFont& dialogFont();

// Image lists as the views see them.
struct ImageListObject;
const QPixmap* imageListPixmap(ImageListObject* list, int index);
// Makes list (or none) the one *shown by view, so that the list knows its
// views; returns the list shown before.
ImageListObject* imageListShow(ImageListObject** shown, ImageListObject* list, WindowObject* view);

// Views that show an image list hear of its end.
void treeLostImages(WindowObject* view);
void listViewLostImages(WindowObject* view);
// Brings a tree's rows and scroll bars up to date.
void treeLayout(WindowObject* view);

// List box and tree internals the test helpers read.
int listBoxEntryVisible(WindowObject* w, int index);
int treeItemShown(WindowObject* w, TreeItem item);
void listBoxDoubleClick(WindowObject* w, int index);

} // namespace platform
