// CMediaPlayer: the factory's player engine (IMediaPlayer, with IAudioInput for its sound and
// IPlayerViewMgr for its views; factorion/PlayerInterfaces.h).
//
// From the first stream on, an engine thread pulls the video stream, shows each frame when the
// clock reaches it (skipping frames that are late by more than their duration without decoding
// them, though never the first after a start or a seek), makes every callback and carries out the
// public calls, which queue a command and wait at most two seconds for it to be done (Redraw and a
// scrubbing seek do not wait; a scrubbing seek not yet begun gives way to the next seek, so a
// position bar dragged over slow frames shows the newest place). A PlayerSound thread plays the
// sound and drives the clock. Before the first stream, commands run on the caller's thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FrameDrawer.h"
#include "PlayerClock.h"
#include "PlayerSound.h"
#include "PlayerView.h"
#include "base/com/ComPtr.h"
#include "base/com/Unknown.h"
#include "factorion/PlayerInterfaces.h"

class CMediaPlayer final : public scombase::CUnknown,
                           public IMediaPlayer,
                           public IAudioInput,
                           public IPlayerViewMgr {
public:
    CMediaPlayer();
    ~CMediaPlayer() override;

    SCOMBASE_DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    // IMediaPlayer
    HRESULT GetDuration(double* seconds) override;
    HRESULT SetRange(double start, double stop) override;
    HRESULT SetCallback(PlayerCallback callback, void* user) override;
    HRESULT GetViewManager(IPlayerViewMgr** manager) override;
    HRESULT GetState(INT* state) override;
    HRESULT Stop() override;
    HRESULT Play() override;
    HRESULT Pause() override;
    HRESULT Resume() override;
    HRESULT Seek(double seconds, INT flag) override;
    HRESULT GetPosition(double* seconds) override;
    HRESULT Unused14() override { return E_NOTIMPL; }
    HRESULT Unused15() override { return E_NOTIMPL; }
    HRESULT Redraw(INT frame) override;
    HRESULT SaveFrame(const SnapshotParams* params, const char16_t* fileName) override;

    // IAudioInput: the sound the player plays.
    HRESULT SetInput(IMediaStream* stream) override;

    // IPlayerViewMgr
    HRESULT CreateView(HWND parent, const RECT* bounds, IPlayerView** view) override;
    HRESULT GetViewCount(INT* count) override;
    HRESULT RemoveView(INT index) override;

    // A view's video input: the stream every view shows.
    HRESULT SetVideoInput(IMediaStream* stream);

    // Unpaced, play shows each frame as soon as it is pulled and drops none: the clock follows
    // the frames instead of the wall clock or the sound. It measures the engine's own cost per
    // frame (the benchmark); set it before Play.
    void SetUnpaced(bool unpaced) { m_unpaced = unpaced; }

private:
    using Steady = std::chrono::steady_clock;

    enum class Order {
        Play,
        Stop,
        Pause,
        Resume,
        Seek,
        SetRange,
        Redraw,
        SaveFrame,
        Duration,
        SetVideo,
        SetSound
    };
    struct Command {
        explicit Command(Order what, double a = 0.0, double b = 0.0)
            : order(what), first(a), second(b) {}
        Order order;
        double first = 0.0;
        double second = 0.0;
        ComPtr<IMediaStream> stream;
        std::u16string path;
        HRESULT result = S_OK;
        double value = 0.0;
        bool scrub = false;  // a seek nobody waits for
        bool done = false;
    };

    // Has the engine carry out the command; waits for it unless `wait` is false.
    HRESULT Submit(const std::shared_ptr<Command>& command, bool wait = true);
    HRESULT Submit(Order order, double first = 0.0, double second = 0.0);
    void StartEngine();
    void EngineLoop();
    void Execute(Command& command);

    // The engine's side of each command.
    HRESULT StartPlay();
    HRESULT StopPlay();
    HRESULT PausePlay();
    HRESULT ResumePlay();
    void SeekTo(double seconds);
    void RedrawCurrent();
    HRESULT SaveCurrent(const std::u16string& path);
    void TakeVideo(IMediaStream* stream);
    void TakeSound(IMediaStream* stream);
    void ResetForNewInput();

    // Play (re)starts at `from`: the engine's next step makes the first frame before the clock
    // and the sound run, so that play opens with that frame on time rather than late by the time
    // it takes to make (a first photo decoded, a clip's group of pictures decoded up to a seek).
    void BeginRun(double from, bool retryDevice = false);
    void StartRun();
    // One step of play; answers when to look again.
    Steady::time_point Advance();
    // When the last frame of the video, or of the range ending at `stop` (none: -1), starts;
    // infinity when the video's length is not known.
    double LastFrameTime(double stop);
    void EndPlay();
    void Halt(INT state);

    double Duration();
    double RangeStop();
    double ClampToRange(double seconds);
    double FrameTime();
    // Puts the video stream on the frame shown at `seconds`; false when it cannot get there.
    bool PositionVideo(double seconds);
    // Shows the stream's current frame (time `seconds`) in every view and steps the stream on;
    // the video has ended when the stream has no further frame.
    bool ShowCurrent(double seconds, bool report);
    bool ReportDue(double seconds);
    void Report(intptr_t what, double seconds);

    // Public state, read without the engine.
    std::atomic<INT> m_state{PLAYER_STATE_STOPPED};
    std::atomic<double> m_position{0.0};

    std::recursive_mutex m_callbackLock;
    PlayerCallback m_callback = nullptr;
    void* m_user = nullptr;

    std::mutex m_viewLock;
    std::vector<ComPtr<CPlayerView>> m_views;

    // Commands.
    std::mutex m_inlineLock;  // serializes commands before the engine thread exists
    bool m_engineStarted = false;
    std::mutex m_queueLock;
    std::condition_variable m_queueChanged;
    std::condition_variable m_commandDone;
    std::deque<std::shared_ptr<Command>> m_queue;
    bool m_quit = false;
    std::thread m_engine;
    std::atomic<std::thread::id> m_engineId{};

    // The engine's own state.
    ComPtr<IMediaStream> m_video;
    double m_frameRate = 25.0;
    INT m_xratio = 0;
    INT m_yratio = 0;
    bool m_videoEnded = true;
    bool m_showNextFrame = false;  // the next frame is shown however late
    double m_rangeStart = 0.0;
    double m_rangeStop = -1.0;  // not above the start: the whole length
    bool m_endReached = false;  // the next Play starts at the range's start
    bool m_hasFrame = false;
    double m_shownTime = 0.0;
    bool m_reportedSince = false;  // since play started or moved
    double m_lastReported = 0.0;
    bool m_runPending = false;  // BeginRun asked, StartRun not yet done
    double m_runFrom = 0.0;
    bool m_retryDevice = false;  // the next run tries the sound device again
    // The current frame, made before the clock ran and shown next; the stream moving drops it.
    MediaSample* m_prepared = nullptr;
    unsigned m_shown = 0;
    unsigned m_dropped = 0;
    FrameDrawer m_drawer;
    std::atomic<bool> m_unpaced{false};

    PlayerClock m_clock;
    PlayerSound m_sound{m_clock};
};

// The window host the views are made with (FCSetVideoWindowHost).
void SetPlayerWindowHost(IVideoWindowHost* host);
