/*
 * Turns the player's calls into commands for one engine thread, which also paces the frames by a
 * clock. Submit queues a command and usually waits for the result of Execute; until a first input
 * starts the engine, commands run on the calling thread. EngineLoop empties the queue first and,
 * while playing, calls Advance, which shows, skips or awaits a frame and returns the next wake-up
 * time. Position, range and stream changes go through Execute or Advance, so they do not overlap.
 * Separate locks guard the queue, the views and the callback.
 */
#include "MediaPlayer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "InputDescription.h"
#include "base/com/Guid.h"
#include "base/com/Trace.h"
#include "pixara/Pixara.h"
#include "win/guard.h"

namespace {

constexpr auto kAcknowledgeWait = std::chrono::seconds(2);
// A frame shows this early, so that a wake-up a little late still meets it.
constexpr double kShowEarly = 0.005;
// Position reports come at least this far apart: 25 a second at most.
constexpr double kReportSpacing = 1.0 / 25.0;
// Used when the stream gives no frame rate above 0 and up to 1000.
constexpr double kDefaultFrameRate = 25.0;
constexpr int kMostSkippedAtOnce = 250;

std::atomic<IVideoWindowHost*> g_windowHost{nullptr};

std::chrono::steady_clock::time_point WallTimeIn(double seconds) {
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
               std::chrono::duration<double>(seconds));
}

PictureSize SampleSize(const MediaSample& sample) {
    if (sample.planar.layout == SAMPLE_LAYOUT_PLANAR)
        return {sample.planar.width, sample.planar.height};
    // A bitmap's height is negative when its rows run top-down, hence the absolute value.
    return {sample.bitmap.header.biWidth, std::abs(sample.bitmap.header.biHeight)};
}

}  // namespace

void SetPlayerWindowHost(IVideoWindowHost* host) {
    g_windowHost = host;
}

CMediaPlayer::CMediaPlayer() : CUnknown(nullptr) {}

CMediaPlayer::~CMediaPlayer() {
    {
        std::lock_guard guard(m_queueLock);
        // Set under the queue lock, so the engine cannot test the flag, miss the notification and
        // then sleep on.
        m_quit = true;
    }
    m_queueChanged.notify_all();
    // Joined before the sound and the views go, because the engine's steps use both. Commands
    // still queued at this point are not carried out.
    if (m_engine.joinable()) m_engine.join();
    m_sound.SetStream(nullptr);
    std::vector<ComPtr<CPlayerView>> views;
    {
        std::lock_guard guard(m_viewLock);
        views.swap(m_views);
        for (const ComPtr<CPlayerView>& view : views) view->Close();
    }
    for (const ComPtr<CPlayerView>& view : views) view->ForgetPlayer();
}

HRESULT CMediaPlayer::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (IsSameGuid(iid, IID_IMediaPlayer))
        return HandOutInterface(static_cast<IMediaPlayer*>(this), out);
    if (IsSameGuid(iid, IID_IAudioInput))
        return HandOutInterface(static_cast<IAudioInput*>(this), out);
    if (IsSameGuid(iid, IID_IPlayerViewMgr))
        return HandOutInterface(static_cast<IPlayerViewMgr*>(this), out);
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

// --- Public calls ---------------------------------------------------------------------------

HRESULT CMediaPlayer::GetDuration(double* seconds) {
    if (!seconds) return E_POINTER;
    auto command = std::make_shared<Command>(Order::Duration);
    const HRESULT hr = Submit(command);
    if (SUCCEEDED(hr)) *seconds = command->value;
    return hr;
}

HRESULT CMediaPlayer::SetRange(double start, double stop) {
    // Infinite limits are refused along with NaN; to play the whole length, pass a stop that is
    // not above the start.
    if (!std::isfinite(start) || !std::isfinite(stop)) return E_INVALIDARG;
    return Submit(Order::SetRange, start, stop);
}

HRESULT CMediaPlayer::SetCallback(PlayerCallback callback, void* user) {
    // Reports are made holding this lock: once it is had, no report of the old callback runs.
    std::lock_guard guard(m_callbackLock);
    m_callback = callback;
    m_user = user;
    return S_OK;
}

HRESULT CMediaPlayer::GetViewManager(IPlayerViewMgr** manager) {
    return HandOutInterface(static_cast<IPlayerViewMgr*>(this), reinterpret_cast<void**>(manager));
}

HRESULT CMediaPlayer::GetState(INT* state) {
    if (!state) return E_POINTER;
    *state = m_state;
    return S_OK;
}

HRESULT CMediaPlayer::Stop() {
    return Submit(Order::Stop);
}

HRESULT CMediaPlayer::Play() {
    return Submit(Order::Play);
}

HRESULT CMediaPlayer::Pause() {
    return Submit(Order::Pause);
}

HRESULT CMediaPlayer::Resume() {
    return Submit(Order::Resume);
}

HRESULT CMediaPlayer::Seek(double seconds, INT flag) {
    if (std::isnan(seconds)) return E_INVALIDARG;
    return win::GuardedCall([&] {
        {
            // A scrubbing seek the engine has not begun gives way to the newer seek.
            std::lock_guard guard(m_queueLock);
            // Only the newest entry is looked at, so the order among other commands is kept: with
            // a scrubbing seek, then Play, then another seek, all three are carried out.
            if (!m_queue.empty() && m_queue.back()->order == Order::Seek && m_queue.back()->scrub)
                m_queue.pop_back();
        }
        auto command = std::make_shared<Command>(Order::Seek, seconds);
        command->scrub = flag == PLAYER_SEEK_SCRUB;
        // A scrubbing seek returns as soon as it is queued, so dragging a position slider does not
        // wait for each frame to be drawn.
        return Submit(command, !command->scrub);
    });
}

HRESULT CMediaPlayer::GetPosition(double* seconds) {
    if (!seconds) return E_POINTER;
    *seconds = m_position;
    return S_OK;
}

HRESULT CMediaPlayer::Redraw(INT frame) {
    if (frame != PLAYER_REDRAW_CURRENT) return E_INVALIDARG;
    return win::GuardedCall(
        [&] { return Submit(std::make_shared<Command>(Order::Redraw), false); });
}

HRESULT CMediaPlayer::SaveFrame(const SnapshotParams* params, const char16_t* fileName) {
    if (!params || !fileName) return E_POINTER;
    if (params->format != SNAPSHOT_FORMAT_PNG || !*fileName) return E_INVALIDARG;
    return win::GuardedCall([&] {
        auto command = std::make_shared<Command>(Order::SaveFrame);
        command->path = fileName;
        return Submit(command);
    });
}

// This is the setter of IAudioInput, so the stream becomes the sound; SetVideoInput takes the
// pictures.
HRESULT CMediaPlayer::SetInput(IMediaStream* stream) {
    return win::GuardedCall([&] {
        auto command = std::make_shared<Command>(Order::SetSound);
        command->stream = ComPtr<IMediaStream>(stream);
        return Submit(command);
    });
}

HRESULT CMediaPlayer::SetVideoInput(IMediaStream* stream) {
    return win::GuardedCall([&] {
        auto command = std::make_shared<Command>(Order::SetVideo);
        command->stream = ComPtr<IMediaStream>(stream);
        return Submit(command);
    });
}

HRESULT CMediaPlayer::CreateView(HWND parent, const RECT* bounds, IPlayerView** view) {
    if (!view) return E_POINTER;
    *view = nullptr;
    if (!bounds) return E_INVALIDARG;
    return win::GuardedCall([&]() -> HRESULT {
        ComPtr<CPlayerView> made(new CPlayerView(*this, g_windowHost));
        const HRESULT hr = made->Open(parent, bounds);
        if (FAILED(hr)) return hr;
        {
            // The view joins the list only after Open succeeded, so ShowCurrent does not meet one
            // that failed to open.
            std::lock_guard guard(m_viewLock);
            m_views.push_back(made);
            // Indices count from 1, so the size after the insertion is the new view's index.
            made->SetIndex(static_cast<INT>(m_views.size()));
        }
        return made->QueryInterface(IID_IPlayerView, reinterpret_cast<void**>(view));
    });
}

HRESULT CMediaPlayer::GetViewCount(INT* count) {
    if (!count) return E_POINTER;
    std::lock_guard guard(m_viewLock);
    *count = static_cast<INT>(m_views.size());
    return S_OK;
}

HRESULT CMediaPlayer::RemoveView(INT index) {
    ComPtr<CPlayerView> removed;
    {
        std::lock_guard guard(m_viewLock);
        if (index < 1 || index > static_cast<INT>(m_views.size())) return E_INVALIDARG;
        removed = m_views[index - 1];
        m_views.erase(m_views.begin() + (index - 1));
        // The views behind the removed one move up: when view 2 of 3 goes, the former view 3 gets
        // index 2.
        for (std::size_t at = index - 1; at < m_views.size(); ++at)
            m_views[at]->SetIndex(static_cast<INT>(at + 1));
        // Under the lock: the engine is not drawing into the view while its window goes.
        removed->Close();
    }
    removed->ForgetPlayer();
    return S_OK;
}

// --- Commands -------------------------------------------------------------------------------

HRESULT CMediaPlayer::Submit(Order order, double first, double second) {
    return win::GuardedCall([&] {
        auto command = std::make_shared<Command>(order, first, second);
        return Submit(command);
    });
}

HRESULT CMediaPlayer::Submit(const std::shared_ptr<Command>& command, bool wait) {
    // A callback calling the player runs its command at once: the engine cannot wait for itself.
    if (std::this_thread::get_id() == m_engineId.load()) {
        Execute(*command);
        return command->result;
    }
    {
        // Before the engine starts, this lock makes calls from several threads run one after
        // another. A caller that waited while another one started the engine then sees
        // m_engineStarted and queues its command instead.
        std::lock_guard inlineGuard(m_inlineLock);
        if (!m_engineStarted) {
            Execute(*command);
            return command->result;
        }
    }
    std::unique_lock lock(m_queueLock);
    m_queue.push_back(command);
    m_queueChanged.notify_all();
    if (!wait) return S_OK;
    // A command the engine has already taken still runs to its end after a timeout, although the
    // caller gets E_FAIL. The shared pointer keeps it alive until then.
    if (m_commandDone.wait_for(lock, kAcknowledgeWait, [&] { return command->done; }))
        return command->result;
    // Not done in time: withdrawn when the engine has not taken it yet.
    std::erase(m_queue, command);
    TRACE_LINE(u"Command %d not carried out within two seconds", static_cast<int>(command->order));
    return E_FAIL;
}

void CMediaPlayer::StartEngine() {
    if (m_engineStarted) return;
    m_engine = std::thread([this] { EngineLoop(); });
    m_engineId = m_engine.get_id();
    m_engineStarted = true;
}

void CMediaPlayer::EngineLoop() {
    // Stored here as well as in StartEngine: the new thread may reach a callback before the
    // starting thread has stored the id, and Submit needs it to recognise the engine.
    m_engineId = std::this_thread::get_id();
    std::unique_lock lock(m_queueLock);
    while (!m_quit) {
        if (!m_queue.empty()) {
            std::shared_ptr<Command> command = m_queue.front();
            m_queue.pop_front();
            // Commands run without the queue lock, so other threads can queue more in the
            // meantime, and a callback can call Seek, which takes that lock.
            lock.unlock();
            Execute(*command);
            lock.lock();
            // Set under the queue lock once Execute has filled in the result, so a waiting Submit
            // that sees the flag reads a finished command.
            command->done = true;
            m_commandDone.notify_all();
            continue;
        }
        if (m_state != PLAYER_STATE_PLAYING) {
            // Nothing is timed while stopped or paused, so the engine sleeps until Submit or the
            // destructor notifies it.
            m_queueChanged.wait(lock);
            continue;
        }
        lock.unlock();
        // A step that throws (no memory for a frame) stops play rather than the process.
        const Steady::time_point wake =
            win::GuardedCall(Steady::time_point::min(), [this] { return Advance(); });
        // The earliest possible time marks a step that threw; the times Advance returns itself
        // start from the current one.
        if (wake == Steady::time_point::min()) {
            TRACE_LINE(u"Play stopped: a frame could not be shown");
            win::GuardedCall([this] { Halt(PLAYER_STATE_STOPPED); });
        }
        lock.lock();
        // Tested again because commands may have arrived, or play may have ended, while the lock
        // was released. A wake time already past makes the wait return at once.
        if (m_queue.empty() && !m_quit && m_state == PLAYER_STATE_PLAYING)
            m_queueChanged.wait_until(lock, wake);
    }
}

void CMediaPlayer::Execute(Command& command) {
    command.result = win::GuardedCall([&]() -> HRESULT {
        switch (command.order) {
            case Order::Play:
                return StartPlay();
            case Order::Stop:
                return StopPlay();
            case Order::Pause:
                return PausePlay();
            case Order::Resume:
                return ResumePlay();
            case Order::Seek:
                SeekTo(command.first);
                return S_OK;
            case Order::SetRange:
                // A stop not above the start: the whole length.
                m_rangeStart = command.second > command.first ? std::max(0.0, command.first) : 0.0;
                // The start is at least 0, so -1 is below it and means no stop. A range of (5, 3)
                // becomes 0 and -1, the whole length; (-2, 10) becomes 0 and 10.
                m_rangeStop = command.second > command.first ? command.second : -1.0;
                return S_OK;
            case Order::Redraw:
                RedrawCurrent();
                return S_OK;
            case Order::SaveFrame:
                return SaveCurrent(command.path);
            case Order::Duration:
                command.value = Duration();
                return S_OK;
            case Order::SetVideo:
                TakeVideo(command.stream.Get());
                return S_OK;
            case Order::SetSound:
                TakeSound(command.stream.Get());
                return S_OK;
        }
        return E_INVALIDARG;
    });
    // Lets go of the stream here, so that a caller still holding the command does not keep it
    // alive.
    command.stream.Reset();
}

// --- The engine's side ----------------------------------------------------------------------

HRESULT CMediaPlayer::StartPlay() {
    if (!m_video && !m_sound.HasStream()) return S_FALSE;
    if (m_state == PLAYER_STATE_PLAYING) return S_OK;
    double from = m_position;
    // Play goes on from the current position when it lies in the range. With a range of 10 to 20,
    // position 15 starts at 15, while 5 and 20 both start at 10.
    if (m_endReached || from < m_rangeStart || from >= RangeStop()) from = m_rangeStart;
    m_endReached = false;
    m_videoEnded = !m_video || !PositionVideo(from);
    m_showNextFrame = true;
    m_reportedSince = false;
    m_shown = 0;
    m_dropped = 0;
    m_position = from;
    // The clock does not run yet: this marks the run as pending, and the next Advance starts it.
    BeginRun(from, true);
    m_state = PLAYER_STATE_PLAYING;
    return S_OK;
}

void CMediaPlayer::BeginRun(double from, bool retryDevice) {
    m_sound.Halt();
    m_clock.Freeze(from);
    m_runPending = true;
    m_runFrom = from;
    // A retry asked for by Play is kept when a seek calls this again before the run has started.
    m_retryDevice = m_retryDevice || retryDevice;
}

void CMediaPlayer::StartRun() {
    m_runPending = false;
    // The first frame is decoded before the clock starts, so the time this takes does not make the
    // frame late. ShowCurrent picks it up from m_prepared.
    if (m_video && !m_videoEnded && !m_prepared) m_prepared = m_video->GetSample();
    const bool retryDevice = std::exchange(m_retryDevice, false);
    m_sound.Start(m_runFrom, m_clock.Run(m_runFrom, m_sound.HasStream()), retryDevice);
}

void CMediaPlayer::Halt(INT state) {
    m_runPending = false;
    m_sound.Halt();
    // The clock stops at m_position, so a caller that wants the clock's own time kept has to store
    // it there first, as PausePlay and EndPlay do.
    m_clock.Freeze(m_position);
    if (m_state == PLAYER_STATE_PLAYING)
        TRACE_LINE(u"Shown %u frames, dropped %u", m_shown, m_dropped);
    m_state = state;
}

HRESULT CMediaPlayer::StopPlay() {
    if (m_state != PLAYER_STATE_STOPPED) Halt(PLAYER_STATE_STOPPED);
    return S_OK;
}

HRESULT CMediaPlayer::PausePlay() {
    if (m_state != PLAYER_STATE_PLAYING) return S_FALSE;
    // While frames are shown, m_position follows them; without any, only the clock tells how far
    // the sound has come.
    if (!m_video || m_videoEnded) m_position = m_clock.Now();
    Halt(PLAYER_STATE_PAUSED);
    return S_OK;
}

HRESULT CMediaPlayer::ResumePlay() {
    if (m_state != PLAYER_STATE_PAUSED) return S_FALSE;
    // The frozen clock holds the place to go on from, also after a seek while paused. The video is
    // not positioned again, as its stream already stands at the next frame.
    const double from = m_clock.Now();
    m_showNextFrame = true;
    BeginRun(from);
    m_state = PLAYER_STATE_PLAYING;
    return S_OK;
}

void CMediaPlayer::SeekTo(double seconds) {
    // From here on the time lies within the range, and both the playing and the resting case use
    // the clamped value.
    seconds = ClampToRange(seconds);
    m_endReached = false;
    m_reportedSince = false;
    m_position = seconds;
    const INT state = m_state;
    if (state == PLAYER_STATE_PLAYING) {
        // Play goes on from there: the next frame is the one at the new time.
        m_videoEnded = !m_video || !PositionVideo(seconds);
        m_showNextFrame = true;
        BeginRun(seconds);
        return;
    }
    m_clock.Freeze(seconds);
    if (m_video && PositionVideo(seconds)) {
        m_videoEnded = false;
        ShowCurrent(FrameTime(), false);
        // ShowCurrent sets the position to the frame's own time, so the requested one is put back.
        // At 25 frames a second, a seek to 1.03 shows frame 25, of time 1.00, and the position
        // stays 1.03.
        m_position = seconds;
    }
    // A stopped player reports nothing.
    if (state == PLAYER_STATE_PAUSED) Report(PLAYER_REPORT_POSITION, seconds);
}

void CMediaPlayer::RedrawCurrent() {
    if (!m_video || m_state == PLAYER_STATE_PLAYING) return;
    const double position = m_position;
    // The stream has moved past the shown frame, so it is taken back to that one. Before any frame
    // was shown, the position decides.
    if (!PositionVideo(m_hasFrame ? m_shownTime : position)) return;
    ShowCurrent(FrameTime(), false);
    // A redraw must not move play, so the position that ShowCurrent changed is restored.
    m_position = position;
}

HRESULT CMediaPlayer::SaveCurrent(const std::u16string& path) {
    if (!m_video || !m_hasFrame) return E_FAIL;
    // Showing a frame steps the stream on, so the one on the screen has to be found again before
    // it can be drawn.
    if (!PositionVideo(m_shownTime)) return E_FAIL;
    MediaSample* sample = m_video->GetSample();
    PixImage* picture = nullptr;
    if (sample && IsDrawableFrame(*sample)) {
        const PictureSize coded = SampleSize(*sample);
        picture = m_drawer.DrawPicture(*sample,
                                       DisplaySize(coded.width, coded.height, m_xratio, m_yratio));
    }
    // The stream goes back to the frame after the shown one, where play goes on.
    m_video->Next();
    if (!picture) return E_FAIL;
    const INT saved = PixSavePng(picture, path.c_str(), kPixPngSmallest);
    // Freed before the result is looked at, so a failed save releases the picture too.
    PixFree(picture);
    if (!saved) {
        TRACE_LINE(u"Cannot save the frame as %s", path.c_str());
        return E_FAIL;
    }
    return S_OK;
}

// Either input changing stops play and forgets position and range, so SetRange has to come after
// both inputs are set.
void CMediaPlayer::ResetForNewInput() {
    if (m_state != PLAYER_STATE_STOPPED) Halt(PLAYER_STATE_STOPPED);
    m_position = 0.0;
    m_clock.Freeze(0.0);
    m_rangeStart = 0.0;
    m_rangeStop = -1.0;
    m_endReached = false;
}

void CMediaPlayer::TakeVideo(IMediaStream* stream) {
    ResetForNewInput();
    m_video = ComPtr<IMediaStream>(stream);
    // A prepared sample came from the previous stream and must not be shown for the new one.
    m_prepared = nullptr;
    m_videoEnded = !stream;
    m_hasFrame = false;
    m_frameRate = kDefaultFrameRate;
    m_xratio = m_yratio = 0;
    ComPtr<IStreamInfo> info;
    if (stream && SUCCEEDED(stream->GetStreamInfo(info.Put())) && info) {
        if (const VideoInfo* video = info->GetVideoInfo()) {
            if (video->FrameRate > 0.0 && video->FrameRate <= 1000.0)
                m_frameRate = video->FrameRate;
            m_xratio = video->xratio;
            m_yratio = video->yratio;
        }
    }
    // Started last, so the new thread finds the stream, rate and aspect fields already set.
    if (stream) StartEngine();
}

void CMediaPlayer::TakeSound(IMediaStream* stream) {
    ResetForNewInput();
    m_sound.SetStream(stream);
    if (stream) StartEngine();
}

CMediaPlayer::Steady::time_point CMediaPlayer::Advance() {
    if (m_runPending) StartRun();
    // Unpaced, the time is taken from the waiting frame itself, which is then neither early nor
    // late and shows at once.
    const double now = m_unpaced && m_video && !m_videoEnded ? FrameTime() : m_clock.Now();
    const double stop = m_rangeStop > m_rangeStart ? m_rangeStop : -1.0;
    const double frameDuration = 1.0 / m_frameRate;
    // Infinity means that no last frame is known, so the exception for it below does not apply.
    const double lastFrame = m_video && !m_videoEnded ? LastFrameTime(stop) : INFINITY;
    for (int skipped = 0; m_video && !m_videoEnded; ++skipped) {
        // A long run of late frames gives the commands their turn now and then.
        if (skipped == kMostSkippedAtOnce) return Steady::now();
        const double time = FrameTime();
        if (stop >= 0.0 && time >= stop) {
            m_videoEnded = true;
            break;
        }
        // Late by more than its duration: skipped without being decoded, unless it is the
        // first since play started or moved, which shows where play is, or the last, which
        // stays on the screen when play ends or the sound goes on.
        const bool last = time >= lastFrame - 1e-6;
        // At 25 frames a second a frame lasts 0.04. With the clock at 1.10, the frame of 1.00 is
        // 0.10 late and dropped, while the one of 1.08 is only 0.02 late and shown.
        if (now - time > frameDuration && !m_showNextFrame && !last) {
            ++m_dropped;
            if (!m_video->Next()) m_videoEnded = true;
            continue;
        }
        if (now >= time - kShowEarly) {
            m_showNextFrame = false;
            if (!ShowCurrent(time, true)) m_videoEnded = true;
            // Returning the current time brings the loop straight back, after it has looked for
            // commands.
            return Steady::now();
        }
        // With the clock at 1.04 and a frame due at 1.08, the engine sleeps 0.035 seconds.
        return WallTimeIn(time - kShowEarly - now);
    }
    // No frames left to show: the sound, when it goes on, carries the play and its reports.
    if (m_sound.HasStream() && !m_sound.Ended() && (stop < 0.0 || now < stop)) {
        // The sound is heard to its end a little after the clock passed its length.
        const double position = std::min(now, RangeStop());
        m_position = position;
        if (ReportDue(position)) Report(PLAYER_REPORT_POSITION, position);
        // Sleeps until the next report is due, but at least 5 milliseconds. With the last report
        // at 2.00 and the clock at 2.01, that is 0.03 seconds.
        return WallTimeIn(std::max(kShowEarly, m_lastReported + kReportSpacing - now));
    }
    EndPlay();
    return Steady::now();
}

double CMediaPlayer::LastFrameTime(double stop) {
    const double length = InputLength(m_video.Get());
    // The end is the stop or the length, whichever comes first, and the last frame starts one
    // frame before it. A length of 10 and a stop of 4 at 25 frames a second give 3.96.
    const double end = stop >= 0.0 && (length <= 0.0 || stop < length) ? stop : length;
    return end > 0.0 ? end - 1.0 / m_frameRate : INFINITY;
}

void CMediaPlayer::EndPlay() {
    // Without video no frame sets the position, so it comes from the clock, which may have run a
    // little past the end.
    if (!m_video) m_position = ClampToRange(m_clock.Now());
    Halt(PLAYER_STATE_STOPPED);
    // Set before the report, because a callback that calls Play runs StartPlay at once, and that
    // reads and clears this flag.
    m_endReached = true;
    Report(PLAYER_REPORT_END, m_position);
}

double CMediaPlayer::Duration() {
    // A missing video counts as length 0, so the sound alone then decides.
    return std::max(InputLength(m_video.Get()), m_sound.Length());
}

double CMediaPlayer::RangeStop() {
    return m_rangeStop > m_rangeStart ? m_rangeStop : Duration();
}

double CMediaPlayer::ClampToRange(double seconds) {
    return std::max(m_rangeStart, std::min(seconds, RangeStop()));
}

double CMediaPlayer::FrameTime() {
    // The stream's position counts frames: 50 at 25 frames a second is 2.0 seconds.
    return m_video->Position() / m_frameRate;
}

bool CMediaPlayer::PositionVideo(double seconds) {
    // A prepared sample belongs to the old place in the stream.
    m_prepared = nullptr;
    // The small addition makes up for rounding. At 100 frames a second, 0.29 * 100 comes out just
    // below 29, and floor alone would pick frame 28.
    double frame = std::floor(std::max(0.0, seconds) * m_frameRate + 1e-6);
    if (m_video->Seek(frame / m_frameRate, 0) < 0.0) {
        // Past the end: the last frame there is.
        const double last = std::ceil(InputLength(m_video.Get()) * m_frameRate - 1e-6) - 1.0;
        // When the last frame is not before the wanted one, the seek did not fail for being past
        // the end, and trying again would not help.
        if (last < 0.0 || last >= frame || m_video->Seek(last / m_frameRate, 0) < 0.0) return false;
        frame = last;
    }
    // A stream that lands before the frame is stepped up to it without decoding.
    for (int steps = 0; m_video->Position() + 0.5 < frame && steps < 1000; ++steps)
        if (!m_video->Next()) break;
    return true;
}

bool CMediaPlayer::ShowCurrent(double seconds, bool report) {
    // Taken out as it is used, so a prepared sample is shown once and later frames are fetched
    // from the stream.
    MediaSample* sample = std::exchange(m_prepared, nullptr);
    if (!sample) sample = m_video->GetSample();
    if (!sample || !IsDrawableFrame(*sample)) return false;
    const PictureSize coded = SampleSize(*sample);
    const PictureSize display = DisplaySize(coded.width, coded.height, m_xratio, m_yratio);
    {
        // Held while drawing, so RemoveView cannot close a view's window in the middle of it.
        std::lock_guard guard(m_viewLock);
        for (const ComPtr<CPlayerView>& view : m_views) view->Show(m_drawer, *sample, display);
    }
    m_hasFrame = true;
    // Kept apart from m_position, which may lie between two frames; RedrawCurrent and SaveCurrent
    // find the frame again by this time.
    m_shownTime = seconds;
    m_position = seconds;
    ++m_shown;
    if (report && ReportDue(seconds)) Report(PLAYER_REPORT_POSITION, seconds);
    // A stream without a further frame has ended, also one whose position stays where it is
    // (a still picture's one frame).
    if (!m_video->Next()) m_videoEnded = true;
    return true;
}

bool CMediaPlayer::ReportDue(double seconds) {
    // The tolerance lets frames exactly 0.04 apart all report, while at 50 a second every other
    // one does. Play and seeks clear m_reportedSince, so the first report after them is not held
    // back, even when the position went backwards.
    if (m_reportedSince && seconds < m_lastReported + kReportSpacing - 1e-9) return false;
    m_reportedSince = true;
    m_lastReported = seconds;
    return true;
}

void CMediaPlayer::Report(intptr_t what, double seconds) {
    std::lock_guard guard(m_callbackLock);
    if (!m_callback) return;
    // The pointer leads to this call's own parameter, so a callback has to copy the position
    // before it returns. Other reports pass null.
    m_callback(m_user, PLAYER_NOTIFY, what, what == PLAYER_REPORT_POSITION ? &seconds : nullptr);
}
