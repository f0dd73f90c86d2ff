// What the form tests on a real X server share: one QApplication on the X server for the whole
// run, the generated default skin in the engine, and a small X client of their own. The client
// gives input as the X server's own (pointer moves and the left button through the XTEST
// extension, so events take the whole path from the server through Qt to the form) and reads a
// window as the server holds it (geometry, depth, SHAPE region, opacity property).
#pragma once

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <QApplication>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QTest>
#include <functional>
#include <optional>

#include "vcl/Application.h"

namespace formxvfb {

// Generous: on a slow machine a mapped window or a queued pointer event takes a while.
constexpr int kWaitMs = 10000;

// Runs the loop until `done` holds or kWaitMs pass; answers `done`.
inline bool Until(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, kWaitMs);
}

xcb_connection_t* Connection();

// The pointer, through the XTEST extension: moved to a screen point, the left button pressed or
// released where it is.
void MovePointer(QPoint screen);
void PressLeft();
void ReleaseLeft();
// A left-button drag from `from` to `to` in `steps` moves.
void Drag(QPoint from, QPoint to, int steps = 4);
void Click(QPoint screen);

// A window as the X server holds it: the outer rectangle on the root window, the depth of its
// visual, its bounding SHAPE region in window coordinates (the whole window when unshaped), and
// its _NET_WM_WINDOW_OPACITY (none when the property is absent).
QRect ServerGeometry(QWidget& window);
int ServerDepth(QWidget& window);
QRegion ServerShape(QWidget& window);
std::optional<quint32> ServerOpacity(QWidget& window);

// A rectangle of left, top, right and bottom (TRect, RECT) as a QRect.
template <class TRectLike>
QRect AsQRect(const TRectLike& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

class FormXvfbTest : public ::testing::Test {
protected:
    static QApplication& App();
    void SetUp() override;
    void TearDown() override { DoneApplication(); }

    // Waits until the widget's window is shown on the server at its own bounds.
    static bool WaitPlaced(QWidget& window);
};

}  // namespace formxvfb
