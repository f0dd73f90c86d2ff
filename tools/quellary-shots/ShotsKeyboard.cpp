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

// The X server's pointer, each of its events sent at once and followed by `between`.
class TServerPointer {
public:
    TServerPointer(Display* display, const std::function<void()>& between)
        : m_display(display), m_between(between) {}
    bool MoveTo(QPoint point) {
        return Done(XTestFakeMotionEvent(m_display, -1, point.x(), point.y(), CurrentTime) != 0);
    }
    bool Button(bool down) {
        return Done(XTestFakeButtonEvent(m_display, 1, down ? True : False, CurrentTime) != 0);
    }

private:
    bool Done(bool sent) {
        XSync(m_display, False);
        m_between();
        return sent;
    }
    Display* m_display;
    const std::function<void()>& m_between;
};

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
    TServerPointer pointer(display, between);
    bool sent = pointer.MoveTo(from) && pointer.Button(true);
    for (int step = 1; sent && step <= steps; ++step)
        sent = pointer.MoveTo(from + (to - from) * step / steps);
    return pointer.Button(false) && sent;
#else
    (void)from;
    (void)to;
    (void)steps;
    (void)between;
    return false;
#endif
}

bool ClickServerPointer(QPoint at, int clicks, const std::function<void()>& between) {
#ifdef QUELLARY_SHOTS_XTEST
    Display* display = ServerDisplay();
    if (!display) return false;
    TServerPointer pointer(display, between);
    bool sent = pointer.MoveTo(at);
    for (int click = 0; sent && click < clicks; ++click)
        sent = pointer.Button(true) && pointer.Button(false);
    return sent;
#else
    (void)at;
    (void)clicks;
    (void)between;
    return false;
#endif
}
