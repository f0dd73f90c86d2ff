/*
 * Guards the run flag with a mutex and a condition variable, so a paused worker sleeps in Wait
 * without polling.
 */
#include "CtrlHelper.h"

void CtrlHelper::SetRun() {
    {
        std::lock_guard lock(m_mutex);
        m_bRun = true;
    }
    m_changed.notify_all();
}

void CtrlHelper::ResetRun() {
    std::lock_guard lock(m_mutex);
    m_bRun = false;
}

void CtrlHelper::Wait() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_bRun; });
}

void CtrlHelper::Cancel() {
    // Set before SetRun, so that a worker woken by it already sees the cancel.
    m_bCancel.store(true);
    SetRun();
}
