#include "ShotsKeyboard.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>
#include <algorithm>

#ifdef QUELLARY_SHOTS_XTEST
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xproto.h>
#endif

#ifdef QUELLARY_SHOTS_XTEST
namespace {

// The program's own connection to the X server, or null off the xcb platform.
Display* ServerDisplay() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

// The X server's pointer, each of its events made by the server before the call returns.
class TServerPointer {
public:
    explicit TServerPointer(Display* display) : m_display(display) {}
    bool MoveTo(QPoint point) {
        return Done(XTestFakeMotionEvent(m_display, -1, point.x(), point.y(), CurrentTime) != 0);
    }
    // The server makes the event `delayMs` after it reads the request (and times it then).
    bool Button(bool down, unsigned long delayMs = 0) {
        return Done(XTestFakeButtonEvent(m_display, 1, down ? True : False, delayMs) != 0);
    }

private:
    bool Done(bool sent) {
        XSync(m_display, False);
        return sent;
    }
    Display* m_display;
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

bool DragServerPointer(QPoint from, QPoint to, int steps, const TServerDragWaits& waits) {
#ifdef QUELLARY_SHOTS_XTEST
    Display* display = ServerDisplay();
    if (!display) return false;
    TServerPointer pointer(display);
    bool sent = pointer.MoveTo(from) && pointer.Button(true);
    if (sent) waits.Pressed();
    for (int step = 1; sent && step <= steps; ++step) {
        sent = pointer.MoveTo(from + (to - from) * step / steps);
        waits.Between();
    }
    if (sent) waits.Moved();
    if (!pointer.Button(false)) return false;
    waits.Released();
    return sent;
#else
    (void)from;
    (void)to;
    (void)steps;
    (void)waits;
    return false;
#endif
}

bool ServerPointerGrabbed() {
#ifdef QUELLARY_SHOTS_XTEST
    Display* display = ServerDisplay();
    if (!display) return false;
    // A connection apart from the program's, so that the program's own grabs count as well.
    static Display* const probe = XOpenDisplay(DisplayString(display));
    if (!probe) return false;
    const int result = XGrabPointer(probe, DefaultRootWindow(probe), False, 0, GrabModeAsync,
                                    GrabModeAsync, None, None, CurrentTime);
    if (result == GrabSuccess) XUngrabPointer(probe, CurrentTime);
    XSync(probe, False);
    return result == AlreadyGrabbed;
#else
    return false;
#endif
}

#ifdef QUELLARY_SHOTS_XTEST
class TForeignPointerGrab::TWatch : public QAbstractNativeEventFilter {
public:
    explicit TWatch(QWidget& window) : m_window(xcb_window_t(window.winId())) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~TWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    bool Held() const { return m_held; }

protected:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const auto kind = event->response_type & ~0x80;
        if (kind != XCB_LEAVE_NOTIFY && kind != XCB_ENTER_NOTIFY) return false;
        // Enter and leave events share their layout.
        const auto* crossing = static_cast<const xcb_leave_notify_event_t*>(message);
        if (crossing->event != m_window) return false;
        if (kind == XCB_LEAVE_NOTIFY && crossing->mode == XCB_NOTIFY_MODE_GRAB) m_held = true;
        if (kind == XCB_ENTER_NOTIFY && crossing->mode == XCB_NOTIFY_MODE_UNGRAB) m_held = false;
        return false;
    }

private:
    xcb_window_t m_window;
    bool m_held = false;
};

TForeignPointerGrab::TForeignPointerGrab(QWidget& window) {
    if (ServerDisplay()) m_watch = std::make_unique<TWatch>(window);
}
#else
class TForeignPointerGrab::TWatch {
public:
    bool Held() const { return false; }
};

TForeignPointerGrab::TForeignPointerGrab(QWidget&) {}
#endif

TForeignPointerGrab::~TForeignPointerGrab() = default;

bool TForeignPointerGrab::Held() const {
    return m_watch && m_watch->Held();
}

bool DoubleClickServerPointer(QPoint at, int gapMs) {
#ifdef QUELLARY_SHOTS_XTEST
    Display* display = ServerDisplay();
    if (!display) return false;
    // The server times the gap between the clicks itself, and it gets the whole double-click at
    // once, under a grab of the server, so that it makes the clicks serving no other client in
    // between. Sent one at a time, the tool's sleep on a busy machine stretched the gap; and while
    // the server waited out the gap it served the other clients (the window's repaints, the
    // window manager), which on a loaded machine held it past the double-click interval before
    // it made the second press.
    XGrabServer(display);
    bool sent = XTestFakeMotionEvent(display, -1, at.x(), at.y(), CurrentTime) != 0;
    for (const auto& [down, delayMs] : {std::pair{True, 0}, {False, 0}, {True, gapMs}, {False, 0}})
        sent = sent &&
               XTestFakeButtonEvent(display, 1, down, static_cast<unsigned long>(delayMs)) != 0;
    XUngrabServer(display);
    XSync(display, False);
    QThread::msleep(gapMs);
    return sent;
#else
    (void)at;
    (void)gapMs;
    return false;
#endif
}

std::optional<TServerWindow> ServerWindow(QWidget& window) {
#ifdef QUELLARY_SHOTS_XTEST
    Display* display = ServerDisplay();
    if (!display) return std::nullopt;
    const auto id = ::Window(window.winId());
    ::Window root = 0;
    ::Window child = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    XWindowAttributes attributes{};
    if (!XGetGeometry(display, id, &root, &x, &y, &width, &height, &border, &depth) ||
        !XTranslateCoordinates(display, id, root, 0, 0, &x, &y, &child) ||
        !XGetWindowAttributes(display, id, &attributes))
        return std::nullopt;
    TServerWindow found{QRect(x, y, int(width), int(height)), false,
                        attributes.map_state == IsViewable};
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    if (XGetWindowProperty(display, id, state, 0, 64, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        const auto holds = [&](const char* name) {
            return std::find(atoms, atoms + count, XInternAtom(display, name, False)) !=
                   atoms + count;
        };
        found.Maximized =
            holds("_NET_WM_STATE_MAXIMIZED_HORZ") && holds("_NET_WM_STATE_MAXIMIZED_VERT");
    }
    if (data) XFree(data);
    return found;
#else
    (void)window;
    return std::nullopt;
#endif
}

bool AskManagerToMaximize(QWidget& window, bool maximize) {
#ifdef QUELLARY_SHOTS_XTEST
    Display* display = ServerDisplay();
    if (!display) return false;
    constexpr long kRemove = 0;
    constexpr long kAdd = 1;
    constexpr long kFromPager = 2;
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = ::Window(window.winId());
    message.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = maximize ? kAdd : kRemove;
    message.xclient.data.l[1] = long(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    message.xclient.data.l[2] = long(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    message.xclient.data.l[3] = kFromPager;
    const bool sent = XSendEvent(display, DefaultRootWindow(display), False,
                                 SubstructureRedirectMask | SubstructureNotifyMask, &message) != 0;
    XSync(display, False);
    return sent;
#else
    (void)window;
    (void)maximize;
    return false;
#endif
}
