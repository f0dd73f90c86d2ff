// A window host that hands every call to the program's (TVideoWindowHost) and watches the
// transition preview through it: each tick of a frame window's timer (counted, timed against the
// period it was started with, and recorded before the preview's own procedure runs), whether a
// timer runs, and the frame source of the newest frame window, whose picture the shot takes.
// Main thread only, as the timers run there.
#pragma once

#include <QElapsedTimer>
#include <QImage>

#include "ForwardingVideoHost.h"
#include "PlayRecord.h"

class TVideoWindowHost;

namespace quellaryplay {

class WatchingHost final : public toolsupport::ForwardingVideoHost {
public:
    WatchingHost(TVideoWindowHost& host, PlayRecord& record);

    int Ticks() const { return m_ticks; }
    bool TimerRunning() const { return m_timerRunning; }
    // The newest frame window's picture as it shows now; null when it has none.
    QImage Picture() const;

    HRESULT CreateFrameWindow(HWND parent, const RECT* bounds, IVideoFrameSource* source,
                              HWND* window) override;
    void DestroyFrameWindow(HWND window) override;
    HRESULT StartTimer(HWND window, uint32_t periodMs, VideoWindowProc proc,
                       void* context) override;
    void StopTimer(HWND window) override;

private:
    static void Tick(void* self);

    PlayRecord& m_record;
    HWND m_window = nullptr;
    IVideoFrameSource* m_source = nullptr;
    // The preview's timer procedure, its context and period, and when the run of ticks began.
    VideoWindowProc m_proc = nullptr;
    void* m_context = nullptr;
    uint32_t m_period = 0;
    QElapsedTimer m_runClock;
    int m_ticks = 0;
    int m_runTicks = 0;
    bool m_timerRunning = false;
};

}  // namespace quellaryplay
