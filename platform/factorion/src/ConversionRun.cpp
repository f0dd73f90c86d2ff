/*
 * Converts a range of video and sound into one file. With video, a reader thread pulls frames from
 * the input chain into a bounded queue and an encoder thread writes them, while a CatchUpThread
 * writes any sound beside them; without video the encoder thread pulls the sound itself. Open
 * comes before Launch, and Stop joins the threads. m_lock guards the queue and the pause, stop and
 * end flags, while lent planes have a lock of their own. Either Conclude finishes the file when
 * the encoder ends by itself, or Stop does after an interruption, with m_finishPending telling
 * whether that is still to do.
 */
#include "ConversionRun.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <libyuv/planar_functions.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <new>

#include "EncParamCheck.h"
#include "VideoResizer.h"
#include "VideoSlider.h"
#include "factorion/ConverterInterfaces.h"
#include "win/guard.h"

namespace {

// The reader waits at this many queued frames, which bounds the memory they take.
constexpr std::size_t kQueueDepth = 8;
constexpr double kAudioOnlyStep = 0.1;         // seconds of sound per step without video
constexpr double kSoundLag = 1.0;              // seconds the sound may trail the video
constexpr std::int64_t kReportInterval = 100;  // milliseconds between progress reports
constexpr double kTicksPerSecond = 10000000.0;
// Keeps rounding noise from adding a frame: 75.0000000001 would round up to 76, but less this
// amount it gives 75.
constexpr double kFrameEpsilon = 1e-6;

// A steady clock, so setting the system time does not disturb the report interval.
std::int64_t NowMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The result only borrows the frame's planes, so EncodeVideo reports it before WriteVideo takes
// the frame over.
PlanarFrame PlanesOf(const AVFrame& frame) {
    return {SAMPLE_LAYOUT_PLANAR, SAMPLE_PLANAR_FORMAT, frame.data[0],
            frame.data[1],        frame.data[2],        nullptr,
            frame.width,          frame.height,         frame.linesize[0],
            frame.linesize[1],    frame.linesize[2],    0};
}

// The size must match exactly, because FrameOf copies the sample's width and height into a frame
// the writer made.
bool IsPlanarFrame(const MediaSample& sample, INT width, INT height) {
    const PlanarFrame& planar = sample.planar;
    return sample.kind == SAMPLE_KIND_VIDEO && planar.layout == SAMPLE_LAYOUT_PLANAR &&
           planar.width == width && planar.height == height && planar.y && planar.u && planar.v;
}

// Checked before WriteAudioSample, which divides by the channel count and reads the data as 16-bit
// values.
bool IsSound(const MediaSample& sample) {
    const SoundBuffer& sound = sample.sound;
    return sample.kind == SAMPLE_KIND_AUDIO && sound.bits == 16 && sound.sampleRate > 0 &&
           sound.channels >= 1 && sound.channels <= 8 && sound.length >= 0 &&
           sound.length <= sound.capacity && (sound.data || sound.length == 0);
}

}  // namespace

ConversionRun::ConversionRun(RunSettings settings, RunReports& reports)
    : m_settings(std::move(settings)), m_reports(reports) {}

ConversionRun::~ConversionRun() {
    // After an earlier Stop the threads are no longer joinable and m_finishPending is false, so
    // this call finds nothing left to finish.
    Stop();
}

HRESULT ConversionRun::Open(std::u16string& error) {
    // The writer opens first, because the steps after it ask it which tracks the file has.
    HRESULT hr = m_writer.Open(m_settings.path, m_settings.params, error);
    if (SUCCEEDED(hr)) hr = PrepareRange(error);
    if (SUCCEEDED(hr) && m_writer.HasVideo()) hr = PrepareVideo(error);
    if (FAILED(hr)) return hr;
    if (!m_writer.HasAudio()) m_settings.audio = ComPtr<IMediaStream>();
    // A sound input that cannot reach the start is dropped without failing the run; PullAudioUntil
    // then fills the track with silence.
    if (m_settings.audio && m_settings.audio->Seek(m_settings.start, 0) < 0.0)
        m_settings.audio = ComPtr<IMediaStream>();
    m_writer.SetAudioLimit(AudioFramesAt(m_seconds));
    return S_OK;
}

HRESULT ConversionRun::PrepareRange(std::u16string& error) {
    // A stop of zero or less asks for the whole input, measured on the video if the file has any,
    // else on the sound.
    if (m_settings.stop <= 0.0) {
        IMediaStream* measured =
            m_writer.HasVideo() ? m_settings.video.Get() : m_settings.audio.Get();
        m_settings.stop = InputLength(measured);
        m_settings.start = 0.0;
    }
    // Written as a negation so that a NaN on either side is refused too.
    if (!(m_settings.stop > m_settings.start)) {
        error = u"No range to convert: the input gives no length";
        return E_INVALIDARG;
    }
    m_rate = m_settings.params.FrameRate;
    if (!m_writer.HasVideo()) {
        m_seconds = m_settings.stop - m_settings.start;
        return S_OK;
    }
    // A frame belongs to the range if its time is at or after the start and before the stop: 1.0
    // to 2.5 seconds at 30 a second gives frames 30 up to 75, so 45 frames.
    const auto firstFrame = std::int64_t(std::ceil(m_settings.start * m_rate - kFrameEpsilon));
    const auto endFrame = std::int64_t(std::ceil(m_settings.stop * m_rate - kFrameEpsilon));
    m_frameCount = std::max<std::int64_t>(endFrame - firstFrame, 1);
    // The length is taken back from whole frames, so the sound is limited to the end of the last
    // frame.
    m_seconds = FrameSeconds(m_frameCount);
    return S_OK;
}

HRESULT ConversionRun::PrepareVideo(std::u16string& error) {
    if (!m_settings.video) {
        error = u"No video input for the video codec";
        return E_INVALIDARG;
    }
    // The converter's own slider and resizer bring every frame to the encoder's rate, size and
    // planar 4:2:0 form, and hand on, untouched, frames that already have them.
    ComPtr<CVideoSlider> slider(new CVideoSlider());
    slider->SetFrameRate(m_rate);
    slider->SetInput(m_settings.video.Get());
    ComPtr<IMediaStream> retimed;
    slider->GetOutput(retimed.Put());
    ComPtr<CVideoResizer> resizer(new CVideoResizer());
    resizer->SetSize(m_settings.params.Width, m_settings.params.Height);
    resizer->SetResizeStyle(RESIZE_STYLE_FIT);
    resizer->SetInput(retimed.Get());
    resizer->GetOutput(m_frames.Put());
    // The seek goes to the end of the chain, so it must follow the wiring of slider and resizer.
    if (m_frames->Seek(m_settings.start, 0) < 0.0) {
        error = u"The video input cannot reach the range's start";
        return E_INVALIDARG;
    }
    m_lendFrames = m_writer.CopiesVideoFrames();
    return S_OK;
}

void ConversionRun::Launch() {
    // Set before the encoder thread starts, since that thread clears it in Conclude or EndRun.
    m_finishPending = true;
    // Made before the encoder thread, which tests m_sound to choose between this thread and
    // pulling the sound itself.
    if (m_writer.HasVideo() && m_writer.HasAudio())
        m_sound = std::make_unique<CatchUpThread>([this](double seconds, std::u16string& error) {
            return PullAudioUntil(seconds, error);
        });
    if (m_writer.HasVideo()) {
        m_reader = std::thread([this] {
            // ReadVideo returns nothing, so the comma supplies S_OK and a failure can only come
            // from the guard; EndReading passes it to the encoder.
            if (FAILED(win::GuardedCall([&] { return ReadVideo(), S_OK; })))
                EndReading(E_OUTOFMEMORY, u"Out of memory while reading the video");
        });
    }
    m_encoder = std::thread([this] {
        const bool video = m_writer.HasVideo();
        if (SUCCEEDED(
                win::GuardedCall([&] { return video ? EncodeVideo() : EncodeAudioOnly(), S_OK; })))
            return;
        EndRun();
        m_reports.Failed(E_OUTOFMEMORY, u"Out of memory while encoding");
    });
}

// Closes a run that broke off outside Conclude: Stop then has no file to finish, and a waiting
// reader is woken to leave.
void ConversionRun::EndRun() {
    std::lock_guard guard(m_lock);
    m_ended = true;
    m_finishPending = false;
    SetStopping();
}

// Only sets the flag; each thread parks at its next WaitWhilePaused, so a frame already being
// encoded is completed.
bool ConversionRun::Pause() {
    std::lock_guard guard(m_lock);
    if (m_paused || m_stopping || m_ended) return false;
    m_paused = true;
    m_changed.notify_all();
    return true;
}

bool ConversionRun::Resume() {
    std::lock_guard guard(m_lock);
    if (!m_paused) return false;
    m_paused = false;
    m_changed.notify_all();
    return true;
}

bool ConversionRun::Ended() const {
    std::lock_guard guard(m_lock);
    return m_ended;
}

// Must not be called from within a report sent by the encoder thread, which would then join
// itself.
HRESULT ConversionRun::Stop() {
    {
        std::lock_guard guard(m_lock);
        SetStopping();
    }
    // Joined without m_lock, because the threads need that lock to see the stop flag and leave.
    if (m_reader.joinable()) m_reader.join();
    if (m_encoder.joinable()) m_encoder.join();
    // Released only after the encoder has ended, since EncodeFrameAndSound still uses it until
    // then.
    m_sound.reset();
    for (AVFrame* frame : m_queue) av_frame_free(&frame);
    m_queue.clear();
    // S_FALSE tells that the run had already concluded or was never launched.
    if (!m_finishPending) return S_FALSE;
    m_finishPending = false;
    std::u16string error;
    // The sound's end is given as that of the last frame or step written, not of the whole range.
    const HRESULT hr = win::GuardedCall(
        E_FAIL, [&] { return m_writer.Finish(AudioFramesAt(m_secondsDone), error); });
    if (FAILED(hr)) m_reports.Failed(hr, error);
    return hr;
}

// Returns false once the run is stopping. Only the encoder passes true, so reader and encoder do
// not both report the same pause.
bool ConversionRun::WaitWhilePaused(bool reportState) {
    std::unique_lock guard(m_lock);
    if (m_paused && !m_stopping && reportState) {
        // The lock is let go during the report, so the listener may call Pause, Resume or Ended,
        // which take it.
        guard.unlock();
        m_reports.StateChanged(CONVERT_STATE_PAUSED);
        guard.lock();
    }
    const bool wasPaused = m_paused;
    m_changed.wait(guard, [&] { return !m_paused || m_stopping; });
    if (m_stopping) return false;
    if (wasPaused && reportState) {
        guard.unlock();
        m_reports.StateChanged(CONVERT_STATE_RUNNING);
    }
    return true;
}

void ConversionRun::ReadVideo() {
    std::u16string error;
    for (std::int64_t index = 0; index < m_frameCount; ++index) {
        if (!WaitWhilePaused(false)) return;
        const MediaSample* sample = m_frames->GetSample();
        if (!sample) break;  // the input ends before the range does
        if (!IsPlanarFrame(*sample, m_settings.params.Width, m_settings.params.Height))
            return EndReading(E_FAIL, u"The video input gave a frame that cannot be encoded");
        AVFrame* frame = FrameOf(sample->planar);
        if (!frame) return EndReading(E_OUTOFMEMORY, u"Out of memory for a video frame");
        // A refused frame means the run is stopping, and QueueFrame has already freed it.
        if (!QueueFrame(frame)) return;
        // Lent planes belong to the input's current sample, so Next must not run until they have
        // been given back.
        if (m_lendFrames && !WaitForLentPlanes()) return;
        // Not called after the last frame, so the input is not asked to move beyond the range.
        if (index + 1 < m_frameCount) m_frames->Next();
    }
    EndReading(S_OK, u"");
}

AVFrame* ConversionRun::FrameOf(const PlanarFrame& planar) {
    if (m_lendFrames) return LendPlanes(planar);
    AVFrame* frame = m_writer.NewVideoFrame();
    if (!frame) return nullptr;
    libyuv::I420Copy(planar.y, planar.yStride, planar.u, planar.uStride, planar.v, planar.vStride,
                     frame->data[0], frame->linesize[0], frame->data[1], frame->linesize[1],
                     frame->data[2], frame->linesize[2], planar.width, planar.height);
    return frame;
}

// Wraps the input's planes in a frame without copying them. The one buffer reference exists for
// its free callback, which reports when the last user has let go.
AVFrame* ConversionRun::LendPlanes(const PlanarFrame& planar) {
    AVFrame* frame = av_frame_alloc();
    // The holder carries its own share of m_lending, so the callback can still run after this
    // object is gone.
    auto* holder = new (std::nothrow) std::shared_ptr<Lending>(m_lending);
    if (frame && holder)
        frame->buf[0] =
            av_buffer_create(planar.y, static_cast<std::size_t>(planar.yStride) * planar.height,
                             ReturnLentPlanes, holder, AV_BUFFER_FLAG_READONLY);
    // On this path no buffer took the holder over, so it is still ours to delete.
    if (!frame || !frame->buf[0]) {
        delete holder;
        av_frame_free(&frame);
        return nullptr;
    }
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = planar.width;
    frame->height = planar.height;
    BYTE* const data[] = {planar.y, planar.u, planar.v};
    const INT strides[] = {planar.yStride, planar.uStride, planar.vStride};
    for (int plane = 0; plane < 3; ++plane) {
        frame->data[plane] = data[plane];
        frame->linesize[plane] = strides[plane];
    }
    // Marked before the frame is queued; if marked later, the encoder could give the planes back
    // first and the reader would wait for a return already made.
    std::lock_guard hold(m_lending->lock);
    m_lending->out = true;
    return frame;
}

void ConversionRun::ReturnLentPlanes(void* opaque, std::uint8_t*) {
    // Owns the holder until the function ends, which keeps the lock and condition variable alive
    // through notify_all.
    const std::unique_ptr<std::shared_ptr<Lending>> holder(
        static_cast<std::shared_ptr<Lending>*>(opaque));
    Lending& lending = **holder;
    {
        std::lock_guard hold(lending.lock);
        lending.out = false;
    }
    lending.changed.notify_all();
}

bool ConversionRun::WaitForLentPlanes() {
    std::unique_lock hold(m_lending->lock);
    m_lending->changed.wait(hold, [&] { return !m_lending->out || m_lending->stopping; });
    return !m_lending->stopping;
}

// The caller holds m_lock. The lending lock is taken inside it, so code holding the lending lock
// must not take m_lock. Both condition variables are notified because the reader may be waiting on
// either.
void ConversionRun::SetStopping() {
    m_stopping = true;
    m_changed.notify_all();
    {
        std::lock_guard hold(m_lending->lock);
        m_lending->stopping = true;
    }
    m_lending->changed.notify_all();
}

// Takes the frame over in both cases: it goes into the queue, or is freed when the run stops.
bool ConversionRun::QueueFrame(AVFrame* frame) {
    std::unique_lock guard(m_lock);
    m_changed.wait(guard, [&] { return m_queue.size() < kQueueDepth || m_stopping; });
    if (m_stopping) {
        av_frame_free(&frame);
        return false;
    }
    m_queue.push_back(frame);
    m_changed.notify_all();
    return true;
}

// The encoder looks at this result only once the queue is empty, so frames read before a failure
// are still encoded.
void ConversionRun::EndReading(HRESULT hr, const std::u16string& error) {
    std::lock_guard guard(m_lock);
    m_readingDone = true;
    m_readResult = hr;
    m_readError = error;
    m_changed.notify_all();
}

// Returns false when the run stops; true with a null frame means the reader is done and the queue
// is empty.
bool ConversionRun::TakeFrame(AVFrame*& frame) {
    for (;;) {
        if (!WaitWhilePaused(true)) return false;
        std::unique_lock guard(m_lock);
        m_changed.wait(guard,
                       [&] { return !m_queue.empty() || m_readingDone || m_stopping || m_paused; });
        if (m_stopping) return false;
        if (m_paused) continue;  // parks before the next frame
        frame = nullptr;
        if (!m_queue.empty()) {
            frame = m_queue.front();
            m_queue.pop_front();
            // Wakes a reader that waits in QueueFrame for room.
            m_changed.notify_all();
        }
        return true;
    }
}

void ConversionRun::EncodeVideo() {
    m_reports.StateChanged(CONVERT_STATE_RUNNING);
    std::u16string error;
    HRESULT hr = S_OK;
    AVFrame* frame = nullptr;
    while (TakeFrame(frame)) {
        if (!frame) {
            std::lock_guard guard(m_lock);
            hr = m_readResult;
            error = m_readError;
            break;
        }
        const std::int64_t index = m_framesWritten;
        const PlanarFrame planes = PlanesOf(*frame);
        ReportProgress(index, m_frameCount, &planes, index);
        hr = EncodeFrameAndSound(frame, index, error);
        if (FAILED(hr)) break;
        m_framesWritten = index + 1;
        m_secondsDone = FrameSeconds(m_framesWritten);
    }
    std::u16string soundError;
    // The sound must catch up before Conclude finishes the file. A video error, if there is one,
    // goes before the sound's.
    const HRESULT sound = CatchUpSound(soundError);
    if (SUCCEEDED(hr) && FAILED(sound)) {
        hr = sound;
        error = soundError;
    }
    {
        std::lock_guard guard(m_lock);
        if (m_stopping && SUCCEEDED(hr)) return;  // Stop finishes the file
        SetStopping();                            // a failure ends the reader too
    }
    Conclude(hr, error, m_secondsDone);
}

HRESULT ConversionRun::EncodeFrameAndSound(AVFrame* frame, std::int64_t index,
                                           std::u16string& error) {
    HRESULT hr = S_OK;
    if (m_sound) {
        // At 25 frames a second frame 100 starts at 4.0 seconds, so the sound must have reached
        // 3.0 before this frame is encoded; its target then moves to 4.04.
        hr = m_sound->WaitFor(FrameSeconds(index) - kSoundLag, error);
        if (SUCCEEDED(hr)) m_sound->Advance(FrameSeconds(index + 1));
    } else {
        hr = PullAudioUntil(FrameSeconds(index + 1), error);
    }
    if (FAILED(hr)) {
        // WriteVideo, which otherwise takes the frame over, is not reached on this path.
        av_frame_free(&frame);
        return hr;
    }
    return m_writer.WriteVideo(frame, index, error);
}

HRESULT ConversionRun::CatchUpSound(std::u16string& error) {
    return m_sound ? m_sound->WaitForTarget(error) : S_OK;
}

void ConversionRun::EncodeAudioOnly() {
    m_reports.StateChanged(CONVERT_STATE_RUNNING);
    std::u16string error;
    HRESULT hr = S_OK;
    // 2.35 seconds need 24 steps; the last one is cut below to 2.35 instead of 2.4.
    const auto steps = std::int64_t(std::ceil(m_seconds / kAudioOnlyStep - kFrameEpsilon));
    for (std::int64_t step = 1; step <= steps && SUCCEEDED(hr); ++step) {
        if (!WaitWhilePaused(true)) return;
        ReportProgress(step - 1, steps, nullptr, 0);
        const double seconds = std::min(m_seconds, step * kAudioOnlyStep);
        hr = PullAudioUntil(seconds, error);
        if (SUCCEEDED(hr)) m_secondsDone = seconds;
    }
    {
        std::lock_guard guard(m_lock);
        if (m_stopping && SUCCEEDED(hr)) return;
    }
    Conclude(hr, error, m_seconds);
}

void ConversionRun::Conclude(HRESULT hr, const std::u16string& error, double seconds) {
    std::u16string finishError;
    // Cleared first, so a later Stop does not finish the file a second time.
    m_finishPending = false;
    if (SUCCEEDED(hr)) hr = m_writer.Finish(AudioFramesAt(seconds), finishError);
    {
        std::lock_guard guard(m_lock);
        // Set before the reports go out, so a listener that asks Ended gets true.
        m_ended = true;
    }
    if (FAILED(hr)) return m_reports.Failed(hr, error.empty() ? finishError : error);
    // Sent directly, so the end is reported even if the last progress report was less than the
    // interval ago.
    m_reports.Progress(CONVERT_PROGRESS_END, nullptr, m_framesWritten,
                       LONGLONG(std::llround(seconds * kTicksPerSecond)));
    m_reports.Finished();
}

void ConversionRun::ReportProgress(std::int64_t done, std::int64_t total, const PlanarFrame* frame,
                                   std::int64_t index) {
    const std::int64_t now = NowMilliseconds();
    if (now - m_lastReport < kReportInterval) return;
    m_lastReport = now;
    // Held one below the end value, which Conclude alone sends.
    const auto permyriad =
        INT(std::min<std::int64_t>(done * CONVERT_PROGRESS_END / total, CONVERT_PROGRESS_END - 1));
    const double seconds = frame ? FrameSeconds(index) : done * kAudioOnlyStep;
    m_reports.Progress(permyriad, frame, index, LONGLONG(std::llround(seconds * kTicksPerSecond)));
}

HRESULT ConversionRun::PullAudioUntil(double seconds, std::u16string& error) {
    if (!m_writer.HasAudio()) return S_OK;
    const std::int64_t target = AudioFramesAt(std::min(seconds, m_seconds));
    while (m_writer.AudioFrames() < target && m_settings.audio && !m_audioEnded) {
        const MediaSample* sample = m_settings.audio->GetSample();
        if (!sample) {
            // Remembered, so later calls write silence without asking the input again.
            m_audioEnded = true;
            break;
        }
        if (!IsSound(*sample)) {
            error = u"The audio input gave a sample that is not 16-bit sound";
            return E_FAIL;
        }
        const HRESULT hr = WriteAudioSample(*sample, error);
        if (FAILED(hr)) return hr;
        m_settings.audio->Next();
    }
    // The count is positive only when the input is missing or has ended; whole samples that ran
    // past the target make it zero or negative.
    return m_writer.WriteSilence(target - m_writer.AudioFrames(), error);
}

HRESULT ConversionRun::WriteAudioSample(const MediaSample& sample, std::u16string& error) {
    const SoundBuffer& sound = sample.sound;
    const auto* values = reinterpret_cast<const std::int16_t*>(sound.data);
    INT frames = sound.length / (2 * sound.channels);
    // The buffer that holds the range's start may begin before it: skip what lies before.
    if (!m_audioStarted && sample.time >= 0) {
        const double early = m_settings.start - sample.time / kTicksPerSecond;
        // With a start of 10.0 seconds and a sample at 9.75, 12000 frames are skipped at 48000 Hz;
        // a sample that begins after the start gives a negative count, raised to 0.
        const auto skip = INT(std::clamp<double>(std::floor(early * sound.sampleRate), 0, frames));
        values += std::ptrdiff_t(skip) * sound.channels;
        frames -= skip;
    }
    m_audioStarted = true;
    return m_writer.WriteAudio(values, frames, sound.sampleRate, sound.channels, error);
}

std::int64_t ConversionRun::AudioFramesAt(double seconds) const {
    // Rounded from the time since the range's start, not summed step by step, so errors do not
    // build up: 1.5 seconds at 48000 Hz is 72000 frames.
    return std::llround(seconds * m_writer.AudioRate());
}

double ConversionRun::FrameSeconds(std::int64_t frames) const {
    const RateFraction rate = FrameRateFraction(m_rate);
    // Working with the fraction avoids drift over long runs: at 30000/1001, 30 frames last 1.001
    // seconds.
    return double(frames) * rate.denominator / rate.numerator;
}
