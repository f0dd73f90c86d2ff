// Capture by handle over the controls' capture (TControl::SetMouseCapture) and, for hidden
// receivers, an application-wide watcher that turns every mouse event of the program into the
// receiver's mouse messages.
#include "vcl/Capture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>

#include "vcl/Controls.h"
#include "vcl/Dispatcher.h"

namespace {

// The capture has two possible homes: a control, through SetCaptureControl, or a window
// FindControl does not know, kept in the watcher's holder. GetCapture asks the hidden holder
// first, and SetCapture clears one home before it fills the other. While a hidden holder is set,
// the application-wide event filter turns mouse events into messages for it and keeps them from
// their usual targets.
WPARAM ButtonKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    WPARAM keys = 0;
    if (buttons & Qt::LeftButton) keys |= MK_LBUTTON;
    if (buttons & Qt::RightButton) keys |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) keys |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) keys |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) keys |= MK_CONTROL;
    return keys;
}

// Relies on each button's messages being numbered down, up, double-click: a left release gives
// 0x0201 + 1 = 0x0202, WM_LBUTTONUP. Other buttons give 0, which Deliver drops.
UINT MouseMessage(const QMouseEvent& mouse) {
    if (mouse.type() == QEvent::MouseMove) return WM_MOUSEMOVE;
    UINT base = 0;
    if (mouse.button() == Qt::LeftButton) base = WM_LBUTTONDOWN;
    if (mouse.button() == Qt::RightButton) base = WM_RBUTTONDOWN;
    if (mouse.button() == Qt::MiddleButton) base = WM_MBUTTONDOWN;
    if (base == 0) return 0;
    if (mouse.type() == QEvent::MouseButtonRelease) return base + 1;
    if (mouse.type() == QEvent::MouseButtonDblClick) return base + 2;
    return base;
}

// Sends the mouse of the whole program to the hidden receiver holding the capture, and takes
// the capture away when the program loses the mouse (another application became active).
class THiddenCapture : public QObject {
public:
    HWND holder = nullptr;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
                if (!holder) return false;
                Deliver(*static_cast<QMouseEvent*>(event));
                // Swallows the event even when Deliver sent nothing, as for a side button.
                return true;
            case QEvent::ApplicationDeactivate:
                // GetCapture covers both homes, so a control loses its capture here too.
                if (GetCapture()) CancelCapture();
                return false;
            default:
                return false;
        }
    }

private:
    void Deliver(const QMouseEvent& mouse) {
        const UINT message = MouseMessage(mouse);
        if (message == 0) return;
        const QPoint screen = mouse.globalPosition().toPoint();
        TMsg queued{holder,
                    message,
                    ButtonKeys(mouse.buttons(), mouse.modifiers()),
                    MAKELPARAM(screen.x(), screen.y()),
                    mfWindow,
                    screen};
        // An exception must not unwind through Qt's event delivery, so it is handed to the
        // application's handler.
        try {
            DispatchQueuedMessage(queued);
        } catch (...) {
            ApplicationHandleException(nullptr, std::current_exception());
        }
    }
};

THiddenCapture& HiddenCapture() {
    // Made once, on first use; the filter is installed only in that call, so the application
    // object must exist by then.
    static THiddenCapture* watcher = [] {
        auto* made = new THiddenCapture;
        if (QCoreApplication* application = QCoreApplication::instance())
            application->installEventFilter(made);
        return made;
    }();
    return *watcher;
}

HWND HiddenHolder() {
    HWND& holder = HiddenCapture().holder;
    // A holder whose window has been destroyed is forgotten at the next query, without a message.
    if (holder && !IsWindow(holder)) holder = nullptr;
    return holder;
}

// The window that holds a control's capture: the control itself, or its parent for a control
// without a window.
HWND ControlCaptureWindow() {
    TControl* control = GetCaptureControl();
    if (!control) return nullptr;
    if (control->IsWindowed()) return static_cast<TWinControl*>(control)->Handle();
    return control->Parent() ? control->Parent()->Handle() : nullptr;
}

void TakeFromHidden(HWND gaining) {
    const HWND loser = HiddenHolder();
    if (!loser || loser == gaining) return;
    // Cleared before the message goes out, so a handler that asks for or releases the capture no
    // longer finds the loser and is not notified twice.
    HiddenCapture().holder = nullptr;
    SendMessage(loser, WM_CAPTURECHANGED, 0, LPARAM(HandleNumber(gaining)));
}

}  // namespace

HWND GetCapture() {
    if (HWND hidden = HiddenHolder()) return hidden;
    return ControlCaptureWindow();
}

HWND SetCapture(HWND window) {
    // Read before anything changes, because it is the return value on every path.
    const HWND previous = GetCapture();
    if (!IsWindow(window)) return previous;
    if (TWinControl* control = FindControl(window)) {
        TakeFromHidden(window);
        SetCaptureControl(control);
        return previous;
    }
    if (HiddenHolder() == window) return previous;
    SetCaptureControl(nullptr);
    TakeFromHidden(window);
    HiddenCapture().holder = window;
    return previous;
}

bool ReleaseCapture() {
    TakeFromHidden(nullptr);
    SetCaptureControl(nullptr);
    return true;
}

void WatchCaptureLoss() {
    HiddenCapture();
}

void CancelCapture() {
    // The holder is told while it still has the capture; the release follows whatever it does with
    // the message.
    if (HWND holder = GetCapture()) SendMessage(holder, WM_CANCELMODE, 0, 0);
    ReleaseCapture();
}
