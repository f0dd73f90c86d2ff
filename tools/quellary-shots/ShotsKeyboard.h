// The Ctrl key held down or let go where the program reads the live keyboard state: on an X
// server (the xcb platform) the server's own keyboard, through its XTest extension. On other
// platforms the state follows the modifiers of the input events themselves, so nothing is
// needed there. The X server's pointer is driven the same way where input must take the window
// system's whole path (a window's frame dragged).
#pragma once

#include <QPoint>
#include <functional>

// Presses (true) or releases (false) Ctrl at the X server; true when done or not needed, false
// on an X server the tool cannot reach this way.
bool HoldControlKey(bool down);

// The X server's pointer moved to `from`, the left button pressed, the pointer moved to `to` in
// `steps` moves and the button released, `between` run after each of these (the program, or a
// window manager that took the drag over, follows as it follows a person's hand); false where
// the tool cannot reach the pointer so (not on an X server, or no XTest).
bool DragServerPointer(QPoint from, QPoint to, int steps, const std::function<void()>& between);
// The X server's pointer moved to `at` and the left button clicked `clicks` times there, `between`
// run after each move, press and release; false where the tool cannot reach the pointer so.
bool ClickServerPointer(QPoint at, int clicks, const std::function<void()>& between);
