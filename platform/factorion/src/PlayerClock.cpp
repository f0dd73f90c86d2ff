/*
 * Keeps the time as an anchor value plus the steady-clock time since that anchor was set, worked
 * out at each read under one lock.
 */
#include "PlayerClock.h"

double PlayerClock::Now() const {
    std::lock_guard guard(m_lock);
    if (!m_running) return m_anchor;
    return m_anchor + std::chrono::duration<double>(Steady::now() - m_anchoredAt).count();
}

bool PlayerClock::Running() const {
    std::lock_guard guard(m_lock);
    return m_running;
}

void PlayerClock::Freeze(double seconds) {
    std::lock_guard guard(m_lock);
    m_running = false;
    m_anchor = seconds;
    ++m_generation;
}

std::uint64_t PlayerClock::Run(double seconds) {
    std::lock_guard guard(m_lock);
    m_running = true;
    m_anchor = seconds;
    m_anchoredAt = Steady::now();
    return ++m_generation;
}

void PlayerClock::Anchor(double seconds, std::uint64_t generation) {
    std::lock_guard guard(m_lock);
    // Being in a run is not enough: after a Freeze and a new Run, a late anchor of the earlier run
    // would move the new time.
    if (!m_running || generation != m_generation) return;
    m_anchor = seconds;
    m_anchoredAt = Steady::now();
}
