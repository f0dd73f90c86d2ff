// TWndLessTimer: a timer component that needs no window, and TKQTimer, the name the toolkit
// uses for it. Its timer is a QTimer of the thread that created the component: OnTimer runs on
// that thread, and only while that thread's event loop runs (in the program, the main thread's).
//
// A timer runs only while Interval is not 0, Enabled is set and OnTimer is assigned. Setting
// Enabled or Interval to the value it has changes nothing; assigning OnTimer always restarts the
// period. When the thread cannot run timers (it has no event loop of Qt's) starting one raises
// EOutOfResources "Not enough timers available".
#pragma once

#include <cstdint>
#include <memory>

#include "vcl/Component.h"
#include "vcl/Method.h"

class QTimer;

class TWndLessTimer : public TComponent {
public:
    explicit TWndLessTimer(TComponent* owner);
    ~TWndLessTimer() override;

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    std::uint32_t Interval() const { return m_interval; }
    void SetInterval(std::uint32_t milliseconds);
    const TNotifyEvent& OnTimer() const { return m_onTimer; }
    void SetOnTimer(const TNotifyEvent& handler);

    // Whether a timer runs now, and the number of the last one started (0 before the first
    // start; a stop keeps it): each start, and so each restart of the period, takes a new one.
    bool Running() const;
    std::uint32_t TimerID() const { return m_timerId; }

protected:
    virtual void DoTimer();

private:
    void ResetTimer();

    std::unique_ptr<QTimer> m_timer;
    std::uint32_t m_timerId = 0;
    std::uint32_t m_interval = 1000;
    TNotifyEvent m_onTimer;
    bool m_enabled = true;
};

class TKQTimer : public TWndLessTimer {
public:
    using TWndLessTimer::TWndLessTimer;
};
