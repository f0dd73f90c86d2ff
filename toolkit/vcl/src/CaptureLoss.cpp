#include "vcl/CaptureLoss.h"

#include <QEvent>
#include <QObject>

#include "ApplicationFilter.h"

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
    InstallApplicationFilter<TCaptureLossWatcher>();
}

void CancelCapture() {
    if (HWND holder = GetCapture()) SendMessage(holder, WM_CANCELMODE, 0, 0);
    ReleaseCapture();
}
