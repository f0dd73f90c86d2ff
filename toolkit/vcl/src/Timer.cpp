// TTimer (ExtCtrls.h): a timer of its own hidden window, set only while the timer is Enabled with
// an Interval and an OnTimer; each WM_TIMER runs OnTimer, and what it throws goes to Application.
#include "vcl/Application.h"
#include "vcl/ExtCtrls.h"

namespace {
constexpr std::uintptr_t kTimerId = 1;
}

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
    m_window = AllocateHWnd(TWndMethod(this, &TTimer::WndProc));
}

TTimer::~TTimer() {
    m_enabled = false;
    DeallocateHWnd(m_window);
}

void TTimer::SetInterval(int value) {
    if (value == m_interval) return;
    m_interval = value;
    UpdateTimer();
}

void TTimer::SetEnabled(bool value) {
    if (value == m_enabled) return;
    m_enabled = value;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
    m_onTimer = handler;
    UpdateTimer();
}

void TTimer::UpdateTimer() {
    KillTimer(m_window, kTimerId);
    if (m_interval <= 0 || !m_enabled || !m_onTimer) return;
    if (SetTimer(m_window, kTimerId, UINT(m_interval)) == 0)
        throw EOutOfResources("Not enough timers available");
}

void TTimer::WndProc(TMessage& message) {
    if (message.Msg != WM_TIMER) return;
    try {
        Timer();
    } catch (...) {
        Application->HandleException(this);
    }
}

void TTimer::Timer() {
    if (m_onTimer) m_onTimer(this);
}
