// TShotsVideoHost: the window host quellary-shots installs in the media libraries. It hands every
// call on to the program's own host and notes when a renderer last asked for a repaint and each
// time a frame window draws a frame, so that a `scrub` line can tell how long a move of the
// preview's position bar takes to show on screen.
//
// Main thread only, except Invalidate (any thread, as the host's callers use it).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include "ForwardingVideoHost.h"

class TShotsVideoHost final : public toolsupport::ForwardingVideoHost {
public:
    using Clock = std::chrono::steady_clock;

    explicit TShotsVideoHost(IVideoWindowHost& host);
    ~TShotsVideoHost();

    HRESULT CreateFrameWindow(HWND parent, const RECT* bounds, IVideoFrameSource* source,
                              HWND* window) override;
    void DestroyFrameWindow(HWND window) override;
    void Invalidate(HWND window) override;

    // When a renderer last asked a frame window for a repaint (the epoch before any).
    Clock::time_point LastFrameRequest() const;
    // Called after a frame window drew a frame of its source (not when it painted black).
    std::function<void()> OnFrameDrawn;

private:
    class TTimedSource;

    std::atomic<Clock::rep> m_lastRequest{0};
    std::map<HWND, std::unique_ptr<TTimedSource>> m_sources;
};
