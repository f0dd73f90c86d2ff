/*
 * Forwards each overridden call to the base class and notes on the way what the play record needs.
 * StartTimer hands the base Tick in place of the caller's procedure, and Tick calls that procedure
 * once it has recorded the tick. One window, source and procedure are held at a time, so a newer
 * one replaces the older.
 */
#include "WatchingHost.h"

#include "vcl/VideoWindowHost.h"

namespace quellaryplay {

WatchingHost::WatchingHost(TVideoWindowHost& host, PlayRecord& record)
    : ForwardingVideoHost(host), m_record(record) {}

QImage WatchingHost::Picture() const {
    VideoFrameView frame{};
    if (!m_source || !m_source->LockFrame(&frame)) return {};
    // The QImage over frame.pixels only refers to the source's buffer, so copy() must come before
    // UnlockFrame().
    const QImage picture =
        QImage(frame.pixels, frame.width, frame.height, frame.stride, QImage::Format_ARGB32).copy();
    m_source->UnlockFrame();
    return picture;
}

HRESULT WatchingHost::CreateFrameWindow(HWND parent, const RECT* bounds, IVideoFrameSource* source,
                                        HWND* window) {
    const HRESULT made = ForwardingVideoHost::CreateFrameWindow(parent, bounds, source, window);
    if (SUCCEEDED(made)) {
        m_window = *window;
        m_source = source;
    }
    return made;
}

void WatchingHost::DestroyFrameWindow(HWND window) {
    if (window == m_window) {
        m_window = nullptr;
        m_source = nullptr;
        m_timerRunning = false;
    }
    ForwardingVideoHost::DestroyFrameWindow(window);
}

HRESULT WatchingHost::StartTimer(HWND window, uint32_t periodMs, VideoWindowProc proc,
                                 void* context) {
    m_proc = proc;
    m_context = context;
    m_period = periodMs;
    m_runTicks = 0;
    m_runClock.start();
    const HRESULT started =
        ForwardingVideoHost::StartTimer(window, periodMs, &WatchingHost::Tick, this);
    m_timerRunning = SUCCEEDED(started);
    return started;
}

void WatchingHost::StopTimer(HWND window) {
    if (window == m_window) m_timerRunning = false;
    ForwardingVideoHost::StopTimer(window);
}

void WatchingHost::Tick(void* self) {
    auto& host = *static_cast<WatchingHost*>(self);
    ++host.m_ticks;
    ++host.m_runTicks;
    // Tick n of a run is due n periods after its start.
    const double due = double(host.m_runTicks) * host.m_period;
    const double late = double(host.m_runClock.nsecsElapsed()) / 1e6 - due;
    if (host.m_ticks == 1) host.m_record.FirstFrame(double(host.m_runClock.nsecsElapsed()) / 1e6);
    host.m_record.Tick(host.m_ticks);
    // Frame numbers run on over restarts, while times begin anew with each run. With a period of
    // 100 ms, a run's third tick is due at 300 ms and stands for 0.200 s.
    host.m_record.Frame(host.m_ticks - 1, (host.m_runTicks - 1) * host.m_period / 1000.0, late);
    host.m_proc(host.m_context);
}

}  // namespace quellaryplay
