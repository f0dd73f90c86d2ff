#include "GalleryInput.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace galleryinput {

namespace {

// The widget that receives input at a point of the window, and the point in its coordinates.
struct TReceiver {
    QWidget* Widget;
    QPoint Local;
};

TReceiver ReceiverAt(QWidget* window, QPoint point) {
    QWidget* widget = window->childAt(point);
    if (!widget) widget = window;
    return {widget, widget->mapFrom(window, point)};
}

}  // namespace

void Click(QWidget* window, QPoint point) {
    const TReceiver receiver = ReceiverAt(window, point);
    QTest::mouseClick(receiver.Widget, Qt::LeftButton, {}, receiver.Local);
}

void PressMoveRelease(QWidget* window, QPoint from, QPoint to, bool escapeBeforeRelease) {
    const TReceiver pressed = ReceiverAt(window, from);
    QTest::mousePress(pressed.Widget, Qt::LeftButton, {}, pressed.Local);
    const QPoint target = pressed.Widget->mapFrom(window, to);
    QTest::mouseMove(pressed.Widget, target);
    if (escapeBeforeRelease) QTest::keyClick(window, Qt::Key_Escape);
    QTest::mouseRelease(pressed.Widget, Qt::LeftButton, {}, target);
}

void MoveTo(QWidget* window, QPoint point) {
    QTest::mouseMove(window, point);
}

void RunLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool RunLoopUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) RunLoopFor(5);
    return done();
}

}  // namespace galleryinput
