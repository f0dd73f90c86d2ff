#pragma once

// A window host that hands every call of the media libraries on to another host (the program's
// TVideoWindowHost). Tools that watch the libraries' frame windows derive from it and override
// only what they watch: quellary-play the transition preview's timer ticks, quellary-shots when
// frames are asked for and drawn.

#include "base/media/VideoWindowHost.h"

namespace toolsupport {

class ForwardingVideoHost : public IVideoWindowHost {
public:
    explicit ForwardingVideoHost(IVideoWindowHost& host) : host_(host) {}
    ForwardingVideoHost(const ForwardingVideoHost&) = delete;
    ForwardingVideoHost& operator=(const ForwardingVideoHost&) = delete;

    HRESULT CreateFrameWindow(HWND parent, const RECT* bounds, IVideoFrameSource* source,
                              HWND* window) override {
        return host_.CreateFrameWindow(parent, bounds, source, window);
    }
    void DestroyFrameWindow(HWND window) override { host_.DestroyFrameWindow(window); }
    void Invalidate(HWND window) override { host_.Invalidate(window); }
    bool IsWindow(HWND window) override { return host_.IsWindow(window); }
    HRESULT GetClientSize(HWND window, int32_t* width, int32_t* height) override {
        return host_.GetClientSize(window, width, height);
    }
    HRESULT SetBounds(HWND window, const RECT* bounds) override {
        return host_.SetBounds(window, bounds);
    }
    HRESULT StartTimer(HWND window, uint32_t periodMs, VideoWindowProc proc,
                       void* context) override {
        return host_.StartTimer(window, periodMs, proc, context);
    }
    void StopTimer(HWND window) override { host_.StopTimer(window); }
    HRESULT CallOnWindowThread(VideoWindowProc proc, void* context, uint32_t timeoutMs) override {
        return host_.CallOnWindowThread(proc, context, timeoutMs);
    }

protected:
    ~ForwardingVideoHost() = default;

private:
    IVideoWindowHost& host_;
};

}  // namespace toolsupport
