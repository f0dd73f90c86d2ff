#include "ShotsKeyboard.h"

#include <QGuiApplication>

#ifdef QUELLARY_SHOTS_XTEST
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#endif

bool HoldControlKey(bool down) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
#ifdef QUELLARY_SHOTS_XTEST
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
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
