// Monitors (Handles.h): a monitor handle is the address of a connected QScreen, checked against
// the connected screens before every use, so a handle of a screen that went away finds nothing.
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <limits>

#include "vcl/Controls.h"
#include "vcl/Handles.h"

namespace {

HMONITOR MonitorOf(QScreen* screen) {
    return reinterpret_cast<HMONITOR>(screen);
}

// Compares addresses without dereferencing the handle, so a stale one is harmless to look up.
QScreen* ScreenOf(HMONITOR monitor) {
    if (!monitor || !QGuiApplication::instance()) return nullptr;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (MonitorOf(screen) == monitor) return screen;
    }
    return nullptr;
}

// RECT's right and bottom lie just outside the area, while QRect::right() is the last pixel
// inside. A 1920 by 1080 screen at the origin gives {0, 0, 1920, 1080}, where QRect::right() would
// give 1919.
RECT RectOf(const QRect& rect) {
    return RECT{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

// The inverse of RectOf: a right edge of 1920 becomes the last pixel, 1919.
QRect QRectOf(const RECT& rect) {
    return QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
}

// The screen nearest to the rectangle: the one with the shortest distance between the edges.
QScreen* NearestScreen(const QRect& rect) {
    QScreen* nearest = nullptr;
    long long best = std::numeric_limits<long long>::max();
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->geometry();
        // Zero when the two overlap on this axis, otherwise the gap. For a screen spanning 0 to
        // 1919 and a rectangle starting at 2000 it is 81.
        const long long dx = std::max({0, area.left() - rect.right(), rect.left() - area.right()});
        const long long dy = std::max({0, area.top() - rect.bottom(), rect.top() - area.bottom()});
        // Squared distances suffice for comparing, and the strict test keeps the first of equally
        // near screens.
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = screen;
        }
    }
    return nearest;
}

// Decides for a rectangle that touches no screen; flags other than these two give null.
HMONITOR Fallback(const QRect& rect, DWORD flags) {
    if (!QGuiApplication::instance()) return nullptr;
    if (flags == MONITOR_DEFAULTTOPRIMARY) return MonitorOf(QGuiApplication::primaryScreen());
    if (flags == MONITOR_DEFAULTTONEAREST) return MonitorOf(NearestScreen(rect));
    return nullptr;
}

}  // namespace

// Picks the screen sharing the largest area, the first one on a tie. With screens side by side
// meeting at x = 1920, {1850, 0, 1950, 10} shares 700 pixels with the left and 300 with the right,
// so the left wins. An empty rectangle shares nothing and goes to Fallback.
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
    if (!rect || !QGuiApplication::instance()) return nullptr;
    const QRect wanted = QRectOf(*rect);
    QScreen* best = nullptr;
    long long bestArea = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect shared = screen->geometry().intersected(wanted);
        const long long area = shared.isEmpty() ? 0 : (long long)shared.width() * shared.height();
        if (area > bestArea) {
            bestArea = area;
            best = screen;
        }
    }
    return best ? MonitorOf(best) : Fallback(wanted, flags);
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
    // One pixel in size, because an empty rectangle would overlap no screen even when the point is
    // on one.
    const RECT pixel{point.x, point.y, point.x + 1, point.y + 1};
    return MonitorFromRect(&pixel, flags);
}

HMONITOR MonitorFromWindow(HWND window, DWORD flags) {
    RECT bounds{};
    // Without window bounds there is nothing to measure from, so "nearest" also means the primary
    // screen here.
    if (!GetWindowRect(window, &bounds)) {
        if (flags == MONITOR_DEFAULTTONULL || !QGuiApplication::instance()) return nullptr;
        return MonitorOf(QGuiApplication::primaryScreen());
    }
    return MonitorFromRect(&bounds, flags);
}

// On failure the caller's structure is left untouched.
bool GetMonitorInfo(HMONITOR monitor, MONITORINFO* info) {
    QScreen* screen = ScreenOf(monitor);
    if (!screen || !info) return false;
    info->rcMonitor = RectOf(screen->geometry());
    info->rcWork = RectOf(screen->availableGeometry());
    info->dwFlags = screen == QGuiApplication::primaryScreen() ? MONITORINFOF_PRIMARY : 0;
    return true;
}

// Answers only the work area query, for the primary screen; value must point to a RECT. Other
// actions return false.
bool SystemParametersInfo(UINT action, UINT, void* value, UINT) {
    if (action != SPI_GETWORKAREA || !value || !QGuiApplication::instance()) return false;
    MONITORINFO info;
    if (!GetMonitorInfo(MonitorOf(QGuiApplication::primaryScreen()), &info)) return false;
    *static_cast<RECT*>(value) = info.rcWork;
    return true;
}

// Only the primary screen's size is looked up; the other metrics are fixed pixel sizes, and an
// unknown index gives 0.
int GetSystemMetrics(int index) {
    if (index == SM_CXSCREEN || index == SM_CYSCREEN) {
        if (!QGuiApplication::instance() || !QGuiApplication::primaryScreen()) return 0;
        const QSize size = QGuiApplication::primaryScreen()->geometry().size();
        return index == SM_CXSCREEN ? size.width() : size.height();
    }
    switch (index) {
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
        case SM_CXHSCROLL:
        case SM_CYVSCROLL:
        case SM_CXHTHUMB:
        case SM_CYVTHUMB:
            return 16;
        case SM_CYCAPTION:
        case SM_CYMENU:
            return 19;
        case SM_CXBORDER:
        case SM_CYBORDER:
            return 1;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME:
            return 3;
        case SM_CXSIZEFRAME:
        case SM_CYSIZEFRAME:
        case SM_CXDRAG:
        case SM_CYDRAG:
            return 4;
        case SM_CXEDGE:
        case SM_CYEDGE:
            return 2;
        case SM_CYSMCAPTION:
            return 16;
        default:
            return 0;
    }
}

// In milliseconds, as is the double-click time below.
UINT GetCaretBlinkTime() {
    return 530;
}

UINT GetDoubleClickTime() {
    return 500;
}
