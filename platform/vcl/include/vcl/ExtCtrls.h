// TTimer: a component that runs OnTimer every Interval milliseconds while Enabled. It ticks
// through WM_TIMER on a hidden window of its own (AllocateHWnd), so each tick passes the
// application's message filter like any queued message; a timer with no OnTimer, Interval 0 or
// Enabled false does not run.
#pragma once

#include <QObject>

#include "vcl/Component.h"
#include "vcl/Handles.h"
#include "vcl/Method.h"

class TTimer : public QObject, public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Interval READ Interval WRITE SetInterval)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(TNotifyEvent OnTimer READ OnTimer WRITE SetOnTimer)
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    int Interval() const { return m_interval; }
    void SetInterval(int value);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value);
    TNotifyEvent OnTimer() const { return m_onTimer; }
    void SetOnTimer(TNotifyEvent handler);

protected:
    virtual void Timer();

private:
    void UpdateTimer();
    void WndProc(TMessage& message);

    HWND m_window = nullptr;
    int m_interval = 1000;
    bool m_enabled = true;
    TNotifyEvent m_onTimer;
};
