#include "GalleryInput.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace galleryinput {

namespace {

QWindow* NativeWindow(QWidget* window) {
    return window->window()->windowHandle();
}

}  // namespace

void Click(QWidget* window, QPoint point) {
    QTest::mouseClick(NativeWindow(window), Qt::LeftButton, {}, point);
}

void PressMoveRelease(QWidget* window, QPoint from, QPoint to, bool escapeBeforeRelease) {
    QWindow* native = NativeWindow(window);
    QTest::mousePress(native, Qt::LeftButton, {}, from);
    QTest::mouseMove(native, to);
    if (escapeBeforeRelease) QTest::keyClick(native, Qt::Key_Escape);
    QTest::mouseRelease(native, Qt::LeftButton, {}, to);
}

void MoveTo(QWidget* window, QPoint point) {
    QTest::mouseMove(NativeWindow(window), point);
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
