// Message boxes without an owner: plain text, an OK button, an optional
// error icon, kept on top when system-modal. A box blocks only its caller:
// on the UI thread in a nested loop, on any other thread by waiting while
// the UI thread shows the box without waiting itself.
#include "platform/ui/internal.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>

#include <semaphore>

namespace platform {

namespace {

struct BoxRequest {
    std::string text;
    std::string caption;
    std::uint32_t flags;
    std::binary_semaphore done{0};
};

// Makes the box, shown and not modal to anything (there is no owner);
// onClosed runs when it has been dismissed.
template <class F> void showBox(const BoxRequest& r, F onClosed) {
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
}

void showForOtherThread(void* p) {
    auto* r = static_cast<BoxRequest*>(p);
    showBox(*r, [r] { r->done.release(); });
}

} // namespace

int messageBox(Window owner, const char* text, const char* caption, std::uint32_t flags) {
    (void)owner; // boxes have no owner here
    BoxRequest r{text ? text : "", caption ? caption : "", flags};
    if (!onUiThread()) {
        postToUi(showForOtherThread, &r);
        r.done.acquire();
        return IDOK;
    }
    QEventLoop loop;
    showBox(r, [&loop] { loop.exit(0); });
    loop.exec();
    return IDOK;
}

} // namespace platform
