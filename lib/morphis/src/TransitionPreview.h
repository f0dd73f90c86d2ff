// The transition preview: plays one transition between two picture files in a frame window that
// the program's window host docks into one of the program's windows. The preview exports own the
// one object; the host makes the window, runs its timer and paints it from the output picture,
// which this object hands out as the window's frame source.
//
// Threads: everything that touches the window (docking, the timer, play, pause, stop, seek) runs
// on the host's window thread through CallOnWindowThread, bounded by 2000 ms; a call the window
// thread does not take in time answers 0 and never runs. Loading the pictures runs on the
// caller's thread. One lock covers the pictures, the frame counters and the transition, so the
// window thread renders and paints while another thread prepares new pictures.
#pragma once

#include <cstdint>
#include <mutex>

#include "base/media/VideoWindowHost.h"
#include "morphis/TransitionRecords.h"
#include "pixara/Pixara.h"

class CTransitionManager;

class CTransitionPreview final : public IVideoFrameSource {
public:
    // The frame rate before the first ReadyToPlay, and what a rate of 0 stands for.
    static constexpr std::uint32_t kDefaultFrameRate = 20;
    static constexpr std::uint32_t kDefaultFrameCount = 40;
    static constexpr std::uint32_t kWindowCallTimeoutMs = 2000;

    // Either may be null; the object then answers 0 to every request (IsBound).
    CTransitionPreview(CTransitionManager* manager, IVideoWindowHost* host);
    ~CTransitionPreview() = default;
    CTransitionPreview(const CTransitionPreview&) = delete;
    CTransitionPreview& operator=(const CTransitionPreview&) = delete;

    bool IsBound() const { return m_manager && m_host; }

    // The exports' requests; each answers the export's result.
    std::int32_t ReadyToPlay(HWND hostWindow, const char16_t* pathA, const char16_t* pathB,
                             std::uint32_t rate);
    std::int32_t Play(const TransitionParam& transition, std::int64_t duration);
    std::int32_t Stop();
    std::int32_t Pause();
    std::int32_t SeekTo(std::int64_t time);

    // Destroys the window on the window thread; true when the object may be freed. When the
    // window thread does not take the call in time the object retires instead (false): it stops
    // rendering at its next tick and must stay alive, since its window still paints from it.
    bool TearDown();

    // IVideoFrameSource (window thread).
    void SetViewSize(std::int32_t width, std::int32_t height) override;
    bool LockFrame(VideoFrameView* frame) override;
    void UnlockFrame() override;

private:
    // Runs `work` on the window thread; false when it did not run.
    template <class Work>
    bool OnWindowThread(Work&& work);
    // Window thread: makes the frame window in a new host window, or keeps the one there; the
    // window and the picture size taken for that host into the arguments. False when it cannot
    // dock.
    bool Dock(HWND hostWindow, HWND* window, std::int32_t* width, std::int32_t* height);
    // Under the lock: computes frame `index` (at most the frame count) into the output picture;
    // true when it was written.
    bool RenderLocked(std::uint32_t index);
    // Window thread: the timer's tick, one frame per call.
    static void Tick(void* context);
    void ShowNextFrame();
    void InvalidateWindow();

    CTransitionManager* const m_manager;
    IVideoWindowHost* const m_host;

    // Window thread only.
    HWND m_window = nullptr;
    HWND m_hostWindow = nullptr;
    std::int32_t m_dockedWidth = 0;
    std::int32_t m_dockedHeight = 0;

    // Under m_lock.
    std::mutex m_lock;
    OwnedPicture m_pictureA;
    OwnedPicture m_pictureB;
    OwnedPicture m_output;
    TransitionFrames m_frames{};
    TransitionParam m_transition{};
    std::uint32_t m_frameRate = kDefaultFrameRate;
    std::uint32_t m_frameCount = kDefaultFrameCount;
    std::uint32_t m_currentFrame = 0;
    bool m_retired = false;
};
