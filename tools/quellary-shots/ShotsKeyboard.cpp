#include "ShotsKeyboard.h"

#include <QGuiApplication>

#ifdef QUELLARY_SHOTS_XTEST
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#endif

#ifdef QUELLARY_SHOTS_XTEST
namespace {

// The program's own connection to the X server, or null off the xcb platform.
Display* ServerDisplay() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

}  // namespace
#endif

bool HoldControlKey(bool down) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
#ifdef QUELLARY_SHOTS_XTEST
    Display* display = ServerDisplay();
    if (!display) return false;
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    if (control == 0 || !XTestFakeKeyEvent(display, control, down ? True : False, CurrentTime))
        return false;
    // The server has the new state before the program next asks for it.
    XSync(display, False);
    return true;
#else
    (void)down;
    return false;
#endif
}

bool DragServerPointer(QPoint from, QPoint to, int steps, const std::function<void()>& between) {
#ifdef QUELLARY_SHOTS_XTEST
    Display* display = ServerDisplay();
    if (!display) return false;
    const auto done = [display, &between](bool sent) {
        XSync(display, False);
        between();
        return sent;
    };
    const auto moveTo = [display, &done](QPoint point) {
        return done(XTestFakeMotionEvent(display, -1, point.x(), point.y(), CurrentTime) != 0);
    };
    const auto button = [display, &done](bool down) {
        return done(XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime) != 0);
    };
    bool sent = moveTo(from) && button(true);
    for (int step = 1; sent && step <= steps; ++step)
        sent = moveTo(from + (to - from) * step / steps);
    return button(false) && sent;
#else
    (void)from;
    (void)to;
    (void)steps;
    (void)between;
    return false;
#endif
}
