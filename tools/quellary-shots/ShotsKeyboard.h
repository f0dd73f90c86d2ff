// The Ctrl key held down or let go where the program reads the live keyboard state: on an X
// server (the xcb platform) the server's own keyboard, through its XTest extension. On other
// platforms the state follows the modifiers of the input events themselves, so nothing is
// needed there. The X server's pointer is driven the same way where input must take the window
// system's whole path (a window's frame dragged), and a window is read as the server holds it.
#pragma once

#include <QPoint>
#include <QRect>
#include <functional>
#include <optional>

class QWidget;

// Presses (true) or releases (false) Ctrl at the X server; true when done or not needed, false
// on an X server the tool cannot reach this way.
bool HoldControlKey(bool down);

// The X server's pointer moved to `from`, the left button pressed, the pointer moved to `to` in
// `steps` moves and the button released, `between` run after each of these (the program, or a
// window manager that took the drag over, follows as it follows a person's hand); false where
// the tool cannot reach the pointer so (not on an X server, or no XTest).
bool DragServerPointer(QPoint from, QPoint to, int steps, const std::function<void()>& between);
// The X server's pointer moved to `at` and the left button clicked twice there, the second click
// `gapMs` after the first one's release as the server times it, and `gapMs` left after the second.
// The program does not run meanwhile: the server times the clicks as it makes them, and the
// program reads them afterwards with those times. False where the tool cannot
// reach the pointer so.
bool DoubleClickServerPointer(QPoint at, int gapMs);

// A top-level window as the X server holds it: its place and size on the screen, and whether the
// window manager has it maximised (both maximised states in its _NET_WM_STATE).
struct TServerWindow {
    QRect Bounds;
    bool Maximized = false;
};
// Nothing where the tool cannot reach the X server (not on xcb, or no XTest).
std::optional<TServerWindow> ServerWindow(QWidget& window);
// Asks the window manager to maximise or restore a top-level window, as a task bar or pager asks
// (a _NET_WM_STATE message to the root window); false where the tool cannot reach the X server.
bool AskManagerToMaximize(QWidget& window, bool maximize);
