/*
 * Installs a single application-wide event filter that, when the application is deactivated during
 * a capture, sends the holder WM_CANCELMODE and then releases the capture.
 */
#include "vcl/CaptureLoss.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace {

// Takes the capture away when the program loses the mouse to another application.
class TCaptureLossWatcher : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ApplicationDeactivate && GetCapture()) CancelCapture();
        return false;
    }
};

}  // namespace

void WatchCaptureLoss() {
    static TCaptureLossWatcher* watcher = nullptr;
    QCoreApplication* application = QCoreApplication::instance();
    // Without an application nothing is stored, so a later call can still install the filter.
    if (watcher || !application) return;
    watcher = new TCaptureLossWatcher;
    application->installEventFilter(watcher);
}

void CancelCapture() {
    if (HWND holder = GetCapture()) SendMessage(holder, WM_CANCELMODE, 0, 0);
    ReleaseCapture();
}
