/*
 * Keeps one record of who holds the mouse capture and moves Qt's mouse grab along with it. Setting
 * and releasing go through ChangeCapture, which stores the new holder, moves the grab and then
 * tells the old holder. A destroyed control drops out of the record by itself, and a hidden window
 * is checked with IsWindow when asked for.
 */
#include "Capture.h"

#include <QPointer>
#include <QWidget>

#include "vcl/Controls.h"

namespace {

// The capture is held by a control or by a hidden receiver, never by both.
QPointer<TControl> g_control;
HWND g_hidden = nullptr;

// The windowed control that takes Qt's mouse grab for a capturing control.
QWidget* GrabWidgetFor(TControl* control) {
    if (!control) return nullptr;
    if (control->IsWindowed()) return control;
    return control->Parent();
}

// A control's handle for capture messages (a windowless control's parent's), null when it has
// none yet.
HWND HandleOf(TControl* control) {
    auto* windowed = qobject_cast<TWinControl*>(GrabWidgetFor(control));
    return windowed && windowed->HandleAllocated() ? windowed->Handle() : nullptr;
}

void GrabFor(TControl* control) {
    QWidget* grabber = GrabWidgetFor(control);
    QWidget* current = QWidget::mouseGrabber();
    // The old grab ends even when there is no new grabber or it is not visible yet.
    if (current && current != grabber) current->releaseMouse();
    if (grabber && grabber->isVisible() && current != grabber) grabber->grabMouse();
}

void ChangeCapture(TControl* control, HWND hidden) {
    TControl* previousControl = g_control.data();
    const HWND previousHidden = g_hidden;
    // Setting the current holder again sends no message.
    if (previousControl == control && previousHidden == hidden) return;
    // The record changes before the message goes out, so a handler that asks for the capture finds
    // the new holder.
    g_control = control;
    g_hidden = hidden;
    GrabFor(control);
    const HWND gaining = hidden ? hidden : HandleOf(control);
    if (previousControl) {
        previousControl->Perform(WM_CAPTURECHANGED, 0, LPARAM(HandleNumber(gaining)));
    } else if (previousHidden) {
        SendMessage(previousHidden, WM_CAPTURECHANGED, 0, LPARAM(HandleNumber(gaining)));
    }
}

}  // namespace

TControl* GetCaptureControl() {
    return g_control.data();
}

void SetCaptureControl(TControl* control) {
    ChangeCapture(control, nullptr);
}

// A handle that is neither a control's nor a window leaves the capture alone; the current holder
// is returned all the same.
HWND SetCapture(HWND window) {
    const HWND previous = GetCapture();
    if (TWinControl* control = FindControl(window)) {
        ChangeCapture(control, nullptr);
    } else if (IsWindow(window)) {
        ChangeCapture(nullptr, window);
    }
    return previous;
}

HWND GetCapture() {
    if (HWND hidden = HiddenCaptureWindow()) return hidden;
    return HandleOf(g_control.data());
}

bool ReleaseCapture() {
    ChangeCapture(nullptr, nullptr);
    return true;
}

HWND HiddenCaptureWindow() {
    return g_hidden && IsWindow(g_hidden) ? g_hidden : nullptr;
}

void ForgetCaptureControl(TControl* control) {
    if (g_control != control) return;
    g_control = nullptr;
    QWidget* grabber = QWidget::mouseGrabber();
    // A windowless control's grab sits on its parent, so this must run while the control still has
    // that parent.
    if (grabber && grabber == GrabWidgetFor(control)) grabber->releaseMouse();
}
