// The gallery's input and waiting: mouse and keys made with QTest and delivered as the window
// system delivers them, and runs of the event loop (which is where timers, posts, hints and the
// idle work happen).
//
// The input goes to the native window of `window` (a shown top-level control) and from there
// through Qt's own routing: a press to the widget under the point, and while the button is
// held, the moves and the release to that same widget (Qt's implicit grab). Points are in the
// client coordinates of `window`; QTest reads (0, 0) as the window's centre.
#pragma once

#include <QPoint>
#include <QString>
#include <Qt>
#include <functional>

class QWidget;

namespace galleryinput {

// A left click at the point.
void Click(QWidget* window, QPoint point);
// Press the left button at `from`, move to `to`, press Esc first when asked, release at `to`.
void PressMoveRelease(QWidget* window, QPoint from, QPoint to, bool escapeBeforeRelease);
// The mouse comes to rest at the point (a button pressed and not released stays held).
void MoveTo(QWidget* window, QPoint point);
// The left button goes down, or up, at the point.
void Press(QWidget* window, QPoint point);
void Release(QWidget* window, QPoint point);

// A key pressed and released with the modifiers held, to the window's focused widget.
void KeyClick(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers);
// The text typed, a key for each character.
void Type(QWidget* window, const QString& text);

// Runs the event loop for `ms` milliseconds.
void RunLoopFor(int ms);
// Runs the event loop until `done` answers true or `timeoutMs` passed; answers `done`.
bool RunLoopUntil(const std::function<bool()>& done, int timeoutMs);

}  // namespace galleryinput
