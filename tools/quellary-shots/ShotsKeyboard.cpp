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

bool DragServerPointer(QPoint from, QPoint to, int steps) {
#ifdef QUELLARY_SHOTS_XTEST
    Display* display = ServerDisplay();
    if (!display) return false;
    const auto moveTo = [display](QPoint point) {
        return XTestFakeMotionEvent(display, -1, point.x(), point.y(), CurrentTime) != 0;
    };
    bool done = moveTo(from) && XTestFakeButtonEvent(display, 1, True, CurrentTime);
    for (int step = 1; done && step <= steps; ++step)
        done = moveTo(from + (to - from) * step / steps);
    done = XTestFakeButtonEvent(display, 1, False, CurrentTime) && done;
    XSync(display, False);
    return done;
#else
    (void)from;
    (void)to;
    (void)steps;
    return false;
#endif
}
