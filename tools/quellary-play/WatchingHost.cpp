#include "WatchingHost.h"

#include "vcl/VideoWindowHost.h"

namespace quellaryplay {

WatchingHost::WatchingHost(TVideoWindowHost& host, PlayRecord& record)
    : m_host(host), m_record(record) {}

QImage WatchingHost::Picture() const {
    VideoFrameView frame{};
    if (!m_source || !m_source->LockFrame(&frame)) return {};
    const QImage picture =
        QImage(frame.pixels, frame.width, frame.height, frame.stride, QImage::Format_ARGB32).copy();
    m_source->UnlockFrame();
    return picture;
}

HRESULT WatchingHost::CreateFrameWindow(HWND parent, const RECT* bounds, IVideoFrameSource* source,
                                        HWND* window) {
    const HRESULT made = m_host.CreateFrameWindow(parent, bounds, source, window);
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
    m_host.DestroyFrameWindow(window);
}

void WatchingHost::Invalidate(HWND window) {
    m_host.Invalidate(window);
}

bool WatchingHost::IsWindow(HWND window) {
    return m_host.IsWindow(window);
}

HRESULT WatchingHost::GetClientSize(HWND window, int32_t* width, int32_t* height) {
    return m_host.GetClientSize(window, width, height);
}

HRESULT WatchingHost::SetBounds(HWND window, const RECT* bounds) {
    return m_host.SetBounds(window, bounds);
}

HRESULT WatchingHost::StartTimer(HWND window, uint32_t periodMs, VideoWindowProc proc,
                                 void* context) {
    m_proc = proc;
    m_context = context;
    m_period = periodMs;
    m_runTicks = 0;
    m_runClock.start();
    const HRESULT started = m_host.StartTimer(window, periodMs, &WatchingHost::Tick, this);
    m_timerRunning = SUCCEEDED(started);
    return started;
}

void WatchingHost::StopTimer(HWND window) {
    if (window == m_window) m_timerRunning = false;
    m_host.StopTimer(window);
}

HRESULT WatchingHost::CallOnWindowThread(VideoWindowProc proc, void* context, uint32_t timeoutMs) {
    return m_host.CallOnWindowThread(proc, context, timeoutMs);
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
    host.m_record.Frame(host.m_ticks - 1, (host.m_runTicks - 1) * host.m_period / 1000.0, late);
    host.m_proc(host.m_context);
}

}  // namespace quellaryplay
