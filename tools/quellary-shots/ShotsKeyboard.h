// The Ctrl key held down or let go where the program reads the live keyboard state: on an X
// server (the xcb platform) the server's own keyboard, through its XTest extension. On other
// platforms the state follows the modifiers of the input events themselves, so nothing is
// needed there. The X server's pointer is driven the same way where input must take the window
// system's whole path (a window's frame dragged), and a window is read as the server holds it.
#pragma once

#include <QPoint>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

// Presses (true) or releases (false) Ctrl at the X server; true when done or not needed, false
// on an X server the tool cannot reach this way.
bool HoldControlKey(bool down);

// What a drag of the X server's pointer waits for at its turns: once the left button is down,
// after each move, after the last move and once the button is let go.
struct TServerDragWaits {
    std::function<void()> Pressed;
    std::function<void()> Between;
    std::function<void()> Moved;
    std::function<void()> Released;
};
// The X server's pointer moved to `from`, the left button pressed, the pointer moved to `to` in
// `steps` moves and the button released, each turn followed by its wait (the program, or a
// window manager that took the drag over, follows as it follows a person's hand); false where
// the tool cannot reach the pointer so (not on an X server, or no XTest).
bool DragServerPointer(QPoint from, QPoint to, int steps, const TServerDragWaits& waits);
// Whether any client holds the X server's pointer grabbed, as a grab tried on a connection of the
// tool's own tells (the grab, when it is taken, is let go at once); false off the X server.
bool ServerPointerGrabbed();
// Whether another client (a window manager) holds the X server's pointer, as the crossing events
// of a top-level window tell while the pointer lies in it: the server sends the window a leave of
// the Grab mode when another client's grab takes the pointer, and an enter of the Ungrab mode when
// that grab ends. Always false off the X server.
class TForeignPointerGrab {
public:
    explicit TForeignPointerGrab(QWidget& window);
    ~TForeignPointerGrab();
    TForeignPointerGrab(const TForeignPointerGrab&) = delete;
    TForeignPointerGrab& operator=(const TForeignPointerGrab&) = delete;

    bool Held() const;

private:
    class TWatch;
    std::unique_ptr<TWatch> m_watch;
};
// The X server's pointer moved to `at` and the left button clicked twice there, the second click
// `gapMs` after the first one's release as the server times it, and `gapMs` left after the second.
// The program does not run meanwhile and the server serves no other client: it times the clicks
// as it makes them, and the program reads them afterwards with those times. False where the tool
// cannot reach the pointer so.
bool DoubleClickServerPointer(QPoint at, int gapMs);

// A top-level window as the X server holds it: its place and size on the screen, whether the
// window manager has it maximised (both maximised states in its _NET_WM_STATE), and whether the
// server shows it (viewable). Under a window manager a window asked to show is shown only once
// the manager has taken it; until then it has its place and size but no click reaches it.
struct TServerWindow {
    QRect Bounds;
    bool Maximized = false;
    bool Shown = false;
};
// Nothing where the tool cannot reach the X server (not on xcb, or no XTest).
std::optional<TServerWindow> ServerWindow(QWidget& window);
// Asks the window manager to maximise or restore a top-level window, as a task bar or pager asks
// (a _NET_WM_STATE message to the root window); false where the tool cannot reach the X server.
bool AskManagerToMaximize(QWidget& window, bool maximize);
