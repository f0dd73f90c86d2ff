/*
 * Slips a wrapper between a new frame window and its source, so that each successful lock of a
 * frame also calls OnFrameDrawn. The wrapper refers to the host and the source without owning
 * them, so both must outlive the window.
 */
#include "ShotsVideoHost.h"

// A frame source that tells the host each time its window drew a frame.
class TShotsVideoHost::TTimedSource final : public IVideoFrameSource {
public:
    TTimedSource(TShotsVideoHost& host, IVideoFrameSource& source)
        : m_host(host), m_source(source) {}

    void SetViewSize(int32_t width, int32_t height) override {
        m_source.SetViewSize(width, height);
    }
    bool LockFrame(VideoFrameView* frame) override {
        const bool locked = m_source.LockFrame(frame);
        // Runs while the frame is still locked, before the caller gets it; a failed lock reports
        // nothing.
        if (locked && m_host.OnFrameDrawn) m_host.OnFrameDrawn();
        return locked;
    }
    void UnlockFrame() override { m_source.UnlockFrame(); }

private:
    TShotsVideoHost& m_host;
    IVideoFrameSource& m_source;
};

TShotsVideoHost::TShotsVideoHost(IVideoWindowHost& host) : ForwardingVideoHost(host) {}

// Defined here because unique_ptr needs the complete TTimedSource to delete it.
TShotsVideoHost::~TShotsVideoHost() = default;

HRESULT TShotsVideoHost::CreateFrameWindow(HWND parent, const RECT* bounds,
                                           IVideoFrameSource* source, HWND* window) {
    if (!source || !window)
        return ForwardingVideoHost::CreateFrameWindow(parent, bounds, source, window);
    auto timed = std::make_unique<TTimedSource>(*this, *source);
    const HRESULT result =
        ForwardingVideoHost::CreateFrameWindow(parent, bounds, timed.get(), window);
    // On failure the wrapper dies with this call.
    if (result >= 0) m_sources[*window] = std::move(timed);
    return result;
}

void TShotsVideoHost::DestroyFrameWindow(HWND window) {
    // The window goes first, since it was given a raw pointer to the wrapper erased next.
    ForwardingVideoHost::DestroyFrameWindow(window);
    m_sources.erase(window);
}

void TShotsVideoHost::Invalidate(HWND window) {
    // Stamped before forwarding, so the time never falls after a repaint the call sets off.
    m_lastRequest = Clock::now().time_since_epoch().count();
    ForwardingVideoHost::Invalidate(window);
}

TShotsVideoHost::Clock::time_point TShotsVideoHost::LastFrameRequest() const {
    return Clock::time_point(Clock::duration(m_lastRequest.load()));
}
