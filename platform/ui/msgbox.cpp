// Message boxes without an owner: plain text, an OK button, an optional
// error icon, kept on top when system-modal. A box blocks only its caller:
// on the UI thread in a nested loop, on any other thread by waiting while
// the UI thread shows the box without waiting itself.
#include "platform/ui/internal.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>

#include <QPointer>

namespace platform {

namespace {

struct BoxRequest : UiWaiter {
    std::string text;
    std::string caption;
    std::uint32_t flags = 0;
    QPointer<QMessageBox> box;
};

// Makes the box, shown and not modal to anything (there is no owner);
// onClosed runs when it has been dismissed.
template <class F> QMessageBox* showBox(const BoxRequest& r, F onClosed) {
    auto* box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setText(toQt(r.text));
    box->setWindowTitle(toQt(r.caption));
    box->setIcon((r.flags & MB_ICONERROR) ? QMessageBox::Critical : QMessageBox::NoIcon);
    box->setStandardButtons(QMessageBox::Ok);
    box->setWindowModality(Qt::NonModal);
    if (r.flags & MB_SYSTEMMODAL)
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
    static int serial = 0;
    box->setProperty("hopskeinMessageBox", ++serial);
    QObject::connect(box, &QMessageBox::finished, box, onClosed);
    box->show();
    return box;
}

// Takes back a box nobody dismissed, without its dismissal being heard.
void takeBack(QMessageBox* box) {
    if (!box)
        return;
    QObject::disconnect(box, &QMessageBox::finished, nullptr, nullptr);
    delete box;
}

void showForOtherThread(void* p) {
    auto* r = static_cast<BoxRequest*>(p);
    r->box = showBox(*r, [r] { releaseWaiter(r); });
}

// At the UI's end, the box of a thread still waiting goes away unanswered.
void abandonBox(UiWaiter* w) {
    takeBack(static_cast<BoxRequest*>(w)->box);
}

} // namespace

int messageBox(Window owner, const char* text, const char* caption, std::uint32_t flags) {
    (void)owner; // boxes have no owner here
    BoxRequest r;
    r.text = text ? text : "";
    r.caption = caption ? caption : "";
    r.flags = flags;
    if (!onUiThread()) {
        r.abandon = abandonBox;
        if (!postToUi(showForOtherThread, &r, &r))
            return 0;
        r.done.acquire();
        return r.served ? IDOK : 0;
    }
    QEventLoop loop;
    bool dismissed = false;
    QPointer<QMessageBox> box = showBox(r, [&] {
        dismissed = true;
        loop.exit(0);
    });
    loop.exec();
    if (!dismissed) // the loop was ended from outside, as when the program quits
        takeBack(box);
    return dismissed ? IDOK : 0;
}

} // namespace platform
