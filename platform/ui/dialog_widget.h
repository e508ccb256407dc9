// The top-level widget of a dialog: its menu bar above, the client area
// below, and the window events that become the procedure's messages.
#pragma once

#include "platform/ui/internal.h"

namespace platform {

class DialogWidget : public QWidget {
    Q_OBJECT
public:
    DialogWidget(DialogObject* d, Qt::WindowFlags flags);
    DialogObject* dialogObject() const { return d_; }
    // Puts the menu bar and the client area into the widget's rectangle.
    void placeParts();
    // WM_SIZE for the client size, when it changed (or force).
    void reportSize(bool force);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    DialogObject* d_;
};

} // namespace platform
