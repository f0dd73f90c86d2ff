/*
 * Runs a handler at an interval through a QTimer that is active only while the component is
 * enabled, the interval is not zero and a handler is set. The setters store their value and call
 * ResetTimer, which stops the timer and starts it again if the three conditions hold; a timeout
 * then reaches the handler through DoTimer.
 */
#include "kqcontrols/WndLessTimer.h"

#include <QAbstractEventDispatcher>
#include <QThread>
#include <QTimer>
#include <limits>

#include "vcl/Exceptions.h"

TWndLessTimer::TWndLessTimer(TComponent* owner) : TComponent(owner), m_timer(new QTimer) {
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { DoTimer(); });
}

TWndLessTimer::~TWndLessTimer() {
    m_enabled = false;
    m_timer->stop();
}

void TWndLessTimer::SetEnabled(bool enabled) {
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    ResetTimer();
}

void TWndLessTimer::SetInterval(std::uint32_t milliseconds) {
    if (milliseconds == m_interval) return;
    m_interval = milliseconds;
    ResetTimer();
}

// Unlike the other setters it does not compare first, so setting the same handler again restarts
// the running interval.
void TWndLessTimer::SetOnTimer(const TNotifyEvent& handler) {
    m_onTimer = handler;
    ResetTimer();
}

bool TWndLessTimer::Running() const {
    return m_timer->isActive();
}

void TWndLessTimer::ResetTimer() {
    // Stopped before the check, so that losing one condition leaves the timer idle and a changed
    // interval counts from now.
    m_timer->stop();
    if (m_interval == 0 || !m_enabled || !m_onTimer) return;
    // QTimer takes a signed interval; longer ones run at its longest.
    const auto interval =
        static_cast<int>(std::min<std::uint32_t>(m_interval, std::numeric_limits<int>::max()));
    // Without an event dispatcher of Qt's the thread has no timers (QTimer then only warns).
    if (!m_timer->thread()->eventDispatcher()) {
        throw EOutOfResources(QStringLiteral("Not enough timers available"));
    }
    m_timer->start(interval);
    if (!m_timer->isActive()) {
        throw EOutOfResources(QStringLiteral("Not enough timers available"));
    }
    ++m_timerId;
}

void TWndLessTimer::DoTimer() {
    if (m_onTimer) m_onTimer(this);
}
