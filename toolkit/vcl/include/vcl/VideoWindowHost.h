// The program's window system as the media libraries see it (IVideoWindowHost): frame windows
// (TVideoWindow controls) inside the program's windowed controls, repaints asked for from any
// thread, timers and calls on the main thread, which owns every window. The program makes one
// host before the first player or preview and installs it in the libraries.
//
// - Invalidate, from any thread, asks for one ShowNewFrame: the first call since the window's
//   last repaint posts it to the main thread, later ones find it pending and add nothing. The
//   post looks the window up when it arrives, so a window destroyed meanwhile is not touched.
// - CallOnWindowThread from another thread queues the call through the main-thread dispatcher
//   (Dispatcher.h), so it also runs while the main thread waits in TThread::WaitFor. A call not
//   started within the time-out is withdrawn: it never runs, and the caller hears
//   HRESULT_TIMEOUT; one that started is waited for to its end.
// - Timers are the host's own (one per frame window), so a timer procedure may stop its timer or
//   destroy its window.
// - A frame window destroyed with its parent is forgotten: its handle is unknown from then on.
//
// A frame window keeps its handle when moved into another control with ::SetParent(HWND, HWND)
// (a full-screen window, say); TControl::SetParent would give it a new one.
#pragma once

#include <QObject>
#include <memory>

#include "base/media/VideoWindowHost.h"
#include "vcl/Handles.h"

class TVideoWindow;
class QTimerEvent;

class TVideoWindowHost : public QObject, public IVideoWindowHost {
public:
    TVideoWindowHost();
    ~TVideoWindowHost() override;
    TVideoWindowHost(const TVideoWindowHost&) = delete;
    TVideoWindowHost& operator=(const TVideoWindowHost&) = delete;

    HRESULT CreateFrameWindow(HWND parent, const RECT* bounds, IVideoFrameSource* source,
                              HWND* window) override;
    void DestroyFrameWindow(HWND window) override;
    void Invalidate(HWND window) override;
    bool IsWindow(HWND window) override;
    HRESULT GetClientSize(HWND window, int32_t* width, int32_t* height) override;
    HRESULT SetBounds(HWND window, const RECT* bounds) override;
    HRESULT StartTimer(HWND window, uint32_t periodMs, VideoWindowProc proc,
                       void* context) override;
    void StopTimer(HWND window) override;
    HRESULT CallOnWindowThread(VideoWindowProc proc, void* context, uint32_t timeoutMs) override;

    // The live frame window this host made behind `window`, or null. Main thread only.
    TVideoWindow* FrameWindow(HWND window);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct TFrameWindows;
    std::shared_ptr<TFrameWindows> m_windows;
};
