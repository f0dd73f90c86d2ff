/*
 * Sends QTest mouse and key events to the native window behind a widget and waits by running
 * nested event loops. The drag gesture is put together from the single steps, and RunLoopUntil
 * from short runs of RunLoopFor. A widget's top-level window must already have its native window,
 * as windowHandle() answers null before that.
 */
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
    Press(window, from);
    MoveTo(window, to);
    if (escapeBeforeRelease) KeyClick(window, Qt::Key_Escape, {});
    Release(window, to);
}

void MoveTo(QWidget* window, QPoint point) {
    QTest::mouseMove(NativeWindow(window), point);
}

void Press(QWidget* window, QPoint point) {
    QTest::mousePress(NativeWindow(window), Qt::LeftButton, {}, point);
}

void Release(QWidget* window, QPoint point) {
    QTest::mouseRelease(NativeWindow(window), Qt::LeftButton, {}, point);
}

void KeyClick(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(NativeWindow(window), key, modifiers);
}

// Each character as the key of its upper-case code (Qt's key codes for letters, digits and
// Latin-1 signs) carrying the character as its text.
void Type(QWidget* window, const QString& text) {
    for (const QChar character : text) {
        QTest::sendKeyEvent(QTest::Click, NativeWindow(window),
                            Qt::Key(character.toUpper().unicode()), QString(character),
                            Qt::NoModifier);
    }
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
    // `done` is asked once more because the last 5 ms may have met it as the time ran out; it must
    // bear being called repeatedly. With a timeout of 0 the loop is not run at all.
    return done();
}

}  // namespace galleryinput
