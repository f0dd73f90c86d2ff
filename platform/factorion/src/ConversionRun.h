// ConversionRun: one run of the converter, from Start to the end of the file. Open prepares the
// writer and the inputs on the caller's thread; Launch starts a reader thread, which pulls the
// video input (through a resizer to the encoder's size) into a bounded queue of frames, and an
// encoding thread, which encodes them and reports through RunReports. The sound keeps up with the
// video: it is pulled and encoded on a thread of its own up to the end of the frame being encoded,
// trailing it by at most a second, and has caught up whenever the encoding thread ends. Pause parks
// both threads at their next frame; Stop ends them and closes the file. Destroying a run stops it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "CatchUpThread.h"
#include "MediaWriter.h"
#include "base/com/ComPtr.h"
#include "base/media/StreamInterfaces.h"

struct AVFrame;

// Where a run's reports go: the converter, which turns them into callbacks. Called on the
// encoding thread, except Failed, which Stop may call on the caller's thread.
class RunReports {
public:
    // `permyriad` 0..10000; `frame` the frame about to be encoded (null without video), output
    // frame `index` at `time` (100-ns units).
    virtual void Progress(INT permyriad, const PlanarFrame* frame, std::int64_t index,
                          LONGLONG time) = 0;
    virtual void StateChanged(INT state) = 0;
    virtual void Finished() = 0;
    virtual void Failed(HRESULT hr, const std::u16string& text) = 0;

protected:
    ~RunReports() = default;
};

struct RunSettings {
    TEncParams params;  // corrected
    std::string path;   // UTF-8
    ComPtr<IMediaStream> video;
    ComPtr<IMediaStream> audio;
    double start = 0.0;  // seconds of the inputs
    double stop = 0.0;   // 0: the inputs' length
};

class ConversionRun {
public:
    ConversionRun(RunSettings settings, RunReports& reports);
    ConversionRun(const ConversionRun&) = delete;
    ConversionRun& operator=(const ConversionRun&) = delete;
    ~ConversionRun();

    // Opens the file and the encoders and places the inputs at the range's start.
    HRESULT Open(std::u16string& error);
    void Launch();
    bool Pause();   // false when the run is not going or already paused
    bool Resume();  // false when not paused
    // Ends the threads and, unless the run has ended on its own, writes the trailer and closes
    // the file; a failure to do so is reported once through Failed.
    HRESULT Stop();
    // True once the encoding thread has finished or failed.
    bool Ended() const;

private:
    HRESULT PrepareRange(std::u16string& error);
    HRESULT PrepareVideo(std::u16string& error);

    // Ends the run after an unexpected exception on the encoding thread; the file is left open
    // for the writer's release to close.
    void EndRun();
    void ReadVideo();
    void EncodeVideo();
    // Encodes the frame as output frame `index` and its sound; frees the frame.
    HRESULT EncodeFrameAndSound(AVFrame* frame, std::int64_t index, std::u16string& error);
    // Waits until the sound has caught up with the frames handed to the encoder.
    HRESULT CatchUpSound(std::u16string& error);
    void EncodeAudioOnly();
    // The next frame from the queue (null at the end); false when the run is stopping. Parks the
    // thread while the run is paused, reporting the pause and the resumption.
    bool TakeFrame(AVFrame*& frame);
    // Waits while paused; false when the run is stopping.
    bool WaitWhilePaused(bool reportState);
    bool QueueFrame(AVFrame* frame);
    void EndReading(HRESULT hr, const std::u16string& error);
    // The sample's planes in a frame: copied into one of the encoder's frames, or, when the
    // encoder copies them itself, lent (the sample is the input's until its next one, so the
    // reader then waits for them to come back before it reads on). Null when out of memory.
    AVFrame* FrameOf(const PlanarFrame& planar);
    AVFrame* LendPlanes(const PlanarFrame& planar);
    // Waits until the encoder let go of the lent planes; false when the run is stopping.
    bool WaitForLentPlanes();
    // Marks the run as stopping and wakes every thread that waits (m_lock held).
    void SetStopping();
    static void ReturnLentPlanes(void* opaque, std::uint8_t* data);

    // Sound up to `seconds` of output; silence where the audio input has none.
    HRESULT PullAudioUntil(double seconds, std::u16string& error);
    HRESULT WriteAudioSample(const MediaSample& sample, std::u16string& error);
    std::int64_t AudioFramesAt(double seconds) const;
    double FrameSeconds(std::int64_t frames) const;
    // The end of a run that was not stopped: the file finished and "finished" reported, or the
    // failure reported.
    void Conclude(HRESULT hr, const std::u16string& error, double seconds);
    // A progress report when the last was at least a tenth of a second ago.
    void ReportProgress(std::int64_t done, std::int64_t total, const PlanarFrame* frame,
                        std::int64_t index);

    RunSettings m_settings;
    RunReports& m_reports;
    MediaWriter m_writer;
    ComPtr<IMediaStream> m_frames;  // the video input at the encoder's size
    double m_rate = 0.0;            // frames per second
    std::int64_t m_frameCount = 0;
    double m_seconds = 0.0;  // the output's length when the inputs last
    bool m_audioEnded = false;
    bool m_audioStarted = false;
    std::int64_t m_lastReport = INT64_MIN / 2;  // steady-clock milliseconds

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<AVFrame*> m_queue;
    bool m_readingDone = false;
    HRESULT m_readResult = S_OK;
    std::u16string m_readError;
    bool m_paused = false;
    bool m_stopping = false;
    bool m_ended = false;
    bool m_finishPending = false;  // launched, and the file not yet finished
    std::int64_t m_framesWritten = 0;
    double m_secondsDone = 0.0;  // of output written

    // The planes lent to the encoder; shared with the frame that holds them, which may be freed
    // by the encoder after the run's own members.
    struct Lending {
        std::mutex lock;
        std::condition_variable changed;
        bool out = false;
        bool stopping = false;
    };
    std::shared_ptr<Lending> m_lending = std::make_shared<Lending>();
    bool m_lendFrames = false;

    std::thread m_reader;
    std::thread m_encoder;
    std::unique_ptr<CatchUpThread> m_sound;  // with video and sound: the sound's encoding
};
