/*
 * Runs a step function on a worker thread that sleeps until the target passes the point reached.
 * One mutex guards the target, the reached point and the failure, and one condition variable wakes
 * both the worker and its waiters. The lock is released during a step, so Advance need not wait
 * for it.
 */
#include "CatchUpThread.h"

#include "win/guard.h"

CatchUpThread::CatchUpThread(Step step) : m_step(std::move(step)), m_thread([this] { Run(); }) {}

CatchUpThread::~CatchUpThread() {
    {
        std::lock_guard hold(m_lock);
        // A target not yet reached is dropped, since Run tests this flag before it starts another
        // step.
        m_ending = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void CatchUpThread::Advance(double target) {
    {
        std::lock_guard hold(m_lock);
        if (target <= m_target) return;
        m_target = target;
    }
    m_changed.notify_all();
}

HRESULT CatchUpThread::WaitFor(double point, std::u16string& error) {
    std::unique_lock hold(m_lock);
    m_changed.wait(hold, [&] { return m_reached >= point || FAILED(m_failure); });
    if (FAILED(m_failure)) error = m_error;
    return m_failure;
}

HRESULT CatchUpThread::WaitForTarget(std::u16string& error) {
    double target = 0.0;
    {
        std::lock_guard hold(m_lock);
        target = m_target;
    }
    return WaitFor(target, error);
}

void CatchUpThread::Run() {
    std::unique_lock hold(m_lock);
    for (;;) {
        m_changed.wait(hold,
                       [&] { return m_ending || (m_target > m_reached && SUCCEEDED(m_failure)); });
        if (m_ending) return;
        // If Advance moves the target from 2.0 to 3.0 during the step, m_reached becomes 2.0 and
        // the loop runs again.
        const double target = m_target;
        hold.unlock();
        std::u16string error;
        const HRESULT result = win::GuardedCall([&] { return m_step(target, error); });
        hold.lock();
        if (FAILED(result)) {
            m_failure = result;
            m_error = std::move(error);
        } else {
            m_reached = target;
        }
        m_changed.notify_all();
    }
}
