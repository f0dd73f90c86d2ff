// CPlayerView: one of the player's views. It is the frame source of its frame window (made
// through the window host installed with FCSetVideoWindowHost, or none: a window-less view only
// keeps its frames), holds the frames the engine draws for it at its size in a triple buffer and
// asks the host to repaint after each. Its video input goes to the player, whose engine shows
// that stream in every view.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "FrameDrawer.h"
#include "FrameTripleBuffer.h"
#include "base/com/Unknown.h"
#include "factorion/PlayerInterfaces.h"

class CMediaPlayer;

class CPlayerView final : public scombase::CUnknown, public IPlayerView, public IVideoFrameSource {
public:
    CPlayerView(CMediaPlayer& player, IVideoWindowHost* host);

    SCOMBASE_DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    // IPlayerView
    HRESULT SetInput(INT pin, IMediaStream* stream) override;
    HRESULT GetIndex(INT* index) override;
    HRESULT Unused5() override { return E_NOTIMPL; }
    HRESULT Unused6() override { return E_NOTIMPL; }
    HRESULT Unused7() override { return E_NOTIMPL; }
    HRESULT Unused8() override { return E_NOTIMPL; }
    HRESULT GetWindow(HWND* window) override;

    // IVideoFrameSource, from the window thread
    void SetViewSize(int32_t width, int32_t height) override;
    bool LockFrame(VideoFrameView* frame) override;
    void UnlockFrame() override;

    // Makes the frame window on the window thread (with a host); a window-less view takes the
    // bounds' size.
    HRESULT Open(HWND parent, const RECT* bounds);
    // Destroys the window (window thread); the index becomes 0.
    void Close();
    // Forgets the player: later calls of SetInput fail.
    void ForgetPlayer();
    void SetIndex(INT index) { m_index = index; }

    // From the engine thread: draws the frame at the view's size and has it repainted.
    void Show(FrameDrawer& drawer, const MediaSample& sample, PictureSize display);

private:
    std::mutex m_playerLock;
    CMediaPlayer* m_player;  // null once removed or once the player is gone
    IVideoWindowHost* m_host;
    HWND m_window = nullptr;
    std::atomic<INT> m_index{0};
    std::atomic<std::uint64_t> m_size{0};  // width << 32 | height, one word for both
    FrameTripleBuffer m_frames;
};
