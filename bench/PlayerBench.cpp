// The player engine (the object factory's CMediaPlayer, made from its code as the factory makes
// it) beside FFmpeg in the same process, over 1080p25 H.264 clips with a 2 s GOP that the run
// encodes first and removes at exit. Its views are window-less: each shown frame is converted to
// the view's size and published as for a window, without a window system.
//
// PlayUnpaced1080To720: the engine unpaced (each frame shown as soon as it is pulled, none
//   dropped) presenting a 10 s camera-like clip to a 1280x720 view, beside FFmpeg's own decoding
//   loop over the same file at the same threads (one per core). Goal: 0.8 of the loop's frames
//   per second or better (1.25 times its time).
// PausedSeek1080p: 40 seeks to random times (fixed seed) of a paused engine over a 2-minute clip,
//   each timed from the call to the engine's report of the frame shown; beside av_seek_frame to
//   the key frame before the time and decoding up to the frame, on a file kept open. Time: the
//   median seek. Goal: at most 1.2 times the anchor's median + 5 ms.
// RealTimeFile / RealTimeTimeline: play in real time with the null sound output: a 5-minute clip
//   with its sound, and 60 s of a 1080p25 slideshow timeline of 20 photos with the shipped
//   theme's motions and transitions. Each runs once however many repetitions the others get: a
//   run of that length is its own average. Counters: frames shown, dropped_pct, the largest and
//   the mean drift of a shown frame's time from the play clock (ms; the tool's measure,
//   PlayRecord.h). Goals: dropped at most 0.1 % (file) and 1 % (timeline), |drift| under 40 ms.
//   With PLAYERBENCH_LOG set to a folder, each run writes its frame log there as quellary-play
//   does (realtime-SECONDS.log), to see where late frames fall.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BenchVideo.h"
#include "CountingStream.h"
#include "FileResource.h"
#include "MediaPlayer.h"
#include "PlayRecord.h"
#include "ProjectSource.h"
#include "ResourceRoot.h"
#include "TestMedia.h"
#include "avkit/Avkit.h"
#include "enginor/EngineInterfaces.h"
#include "win/rect.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRate = 25;
constexpr int kGop = 2 * kRate;
constexpr int kViewWidth = 1280;
constexpr int kViewHeight = 720;
constexpr int kUnpacedFrames = 10 * kRate;
constexpr int kLongFrames = 120 * kRate;
constexpr int kSeeks = 40;
constexpr int kFileFrames = 300 * kRate;
constexpr double kTimelineSeconds = 60.0;
constexpr int kTimelinePhotos = 20;

// The clips, encoded once per run into a folder removed at exit.
struct Clips {
    fs::path folder;
    fs::path unpaced;
    fs::path longClip;
    fs::path fileClip;
    std::string error;

    Clips() {
        folder = fs::temp_directory_path() / ("player-bench-" + std::to_string(getpid()));
        fs::create_directories(folder);
        unpaced = folder / "camera.mp4";
        longClip = folder / "long.mp4";
        fileClip = folder / "file.mp4";
        const bench::PanningScene scene(kWidth, kHeight, kUnpacedFrames, 2);
        testmedia::VideoSpec spec;
        spec.width = kWidth;
        spec.height = kHeight;
        spec.framesPerSecond = kRate;
        spec.keyFrameInterval = kGop;
        spec.frames = kUnpacedFrames;
        spec.paint = [&scene](int index, uint8_t* luma, int stride, int width, int height) {
            scene.Paint(index, luma, stride, width, height);
        };
        error = testmedia::WriteVideo(unpaced.string(), spec);
        // Two minutes with sound: the default moving gradient keeps the encoding short.
        spec.paint = nullptr;
        spec.frames = kLongFrames;
        spec.preset = "ultrafast";
        spec.withSound = true;
        if (error.empty()) error = testmedia::WriteVideo(longClip.string(), spec);
        spec.frames = kFileFrames;
        if (error.empty()) error = testmedia::WriteVideo(fileClip.string(), spec);
        av_log_set_level(AV_LOG_ERROR);
    }
    ~Clips() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

const Clips& TheClips() {
    static const Clips clips;
    return clips;
}

struct FileStreams {
    ComPtr<IMediaStream> video;
    ComPtr<IMediaStream> audio;
};

// The file's decoding streams from Avkit, as the program's media files give them.
FileStreams OpenStreams(const fs::path& file) {
    static IMediaStreamFactory* const factory = [] {
        IMediaStreamFactory* made = nullptr;
        CreateMediaStreamFactoryInstance(&made);
        return made;
    }();
    testmedia::FileResource resource(file);
    FileStreams streams;
    factory->CreateStream(&resource, streams.audio.Put(), streams.video.Put());
    return streams;
}

// The engine with one window-less view of 1280x720 on `video` and the sound `audio` (may be
// null), its reports counted.
class Engine {
public:
    Engine(IMediaStream* video, IMediaStream* audio, bool unpaced) {
        auto* engine = new CMediaPlayer();
        engine->SetUnpaced(unpaced);
        const ComPtr<IUnknown> holder(engine->GetNonDelegatingUnknown());
        holder->QueryInterface(IID_IMediaPlayer, m_player.PutVoid());
        ComPtr<IPlayerViewMgr> views;
        m_player->GetViewManager(views.Put());
        const RECT bounds{0, 0, kViewWidth, kViewHeight};
        views->CreateView(nullptr, &bounds, m_view.Put());
        m_view->SetInput(PLAYER_VIEW_VIDEO_PIN, video);
        if (audio) {
            ComPtr<IAudioInput> sound;
            holder->QueryInterface(IID_IAudioInput, sound.PutVoid());
            sound->SetInput(audio);
        }
        m_player->SetCallback(&Engine::Callback, this);
    }
    ~Engine() { m_player->SetCallback(nullptr, nullptr); }

    IMediaPlayer& Player() { return *m_player.Get(); }
    // Waits for the report after `reports` (false after 60 s).
    bool WaitForReport(int reports) {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(60),
                                  [&] { return m_reports > reports; });
    }
    bool WaitForEnd() {
        std::unique_lock lock(m_lock);
        // Longer than the longest play (the 5-minute file) with room for a slow start.
        return m_changed.wait_for(lock, std::chrono::seconds(400), [&] { return m_ended; });
    }
    int Reports() {
        std::lock_guard guard(m_lock);
        return m_reports;
    }

private:
    static INT Callback(void* user, INT code, intptr_t what, void*) {
        auto& engine = *static_cast<Engine*>(user);
        if (code != PLAYER_NOTIFY) return 0;
        std::lock_guard guard(engine.m_lock);
        if (what == PLAYER_REPORT_END) engine.m_ended = true;
        if (what == PLAYER_REPORT_POSITION) ++engine.m_reports;
        engine.m_changed.notify_all();
        return 0;
    }

    ComPtr<IMediaPlayer> m_player;
    ComPtr<IPlayerView> m_view;
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_reports = 0;
    bool m_ended = false;
};

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

void PlayUnpacedOurs(benchmark::State& state) {
    if (!TheClips().error.empty()) return state.SkipWithError(TheClips().error.c_str());
    bench::GoalRatio(state, 1.25);
    int64_t frames = 0;
    for (auto _ : state) {
        quellaryplay::PlayRecord record;
        const FileStreams streams = OpenStreams(TheClips().unpaced);
        if (!streams.video) return state.SkipWithError("no stream");
        ComPtr<quellaryplay::CountingStream> counting;
        counting.Attach(new quellaryplay::CountingStream(streams.video.Get(), record));
        {
            Engine engine(counting.Get(), nullptr, true);
            counting->Arm(0.0, false);
            engine.Player().Play();
            if (!engine.WaitForEnd()) return state.SkipWithError("play did not end");
        }
        const quellaryplay::PlaySummary summary = record.Summary();
        if (summary.dropped > 0) return state.SkipWithError("unpaced play dropped frames");
        frames += summary.frames;
    }
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

void PlayUnpacedAnchor(benchmark::State& state) {
    if (!TheClips().error.empty()) return state.SkipWithError(TheClips().error.c_str());
    bench::Anchor(state, "libavcodec");
    int64_t frames = 0;
    for (auto _ : state) {
        const int64_t decoded = bench::DecodeEveryFrame(TheClips().unpaced);
        if (decoded < 0) return state.SkipWithError("cannot open");
        frames += decoded;
    }
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

// The seek times, the same for both sides: anywhere but the last two seconds.
std::vector<double> SeekTimes() {
    std::mt19937 random(48);
    std::uniform_int_distribution<int> frame(0, kLongFrames - kGop);
    std::vector<double> times;
    for (int k = 0; k < kSeeks; ++k) times.push_back(double(frame(random)) / kRate);
    return times;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// av_seek_frame to the key frame before each time, then decoding up to the frame at that time,
// on a file and a decoder opened once; the median seek in seconds, or -1 when it cannot.
double AnchorSeekMedian() {
    static const double median = [] {
        AVFormatContext* format = nullptr;
        if (avformat_open_input(&format, TheClips().longClip.c_str(), nullptr, nullptr) < 0)
            return -1.0;
        avformat_find_stream_info(format, nullptr);
        const AVCodec* codec = nullptr;
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        AVStream* stream = format->streams[index];
        AVCodecContext* decoder = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoder, stream->codecpar);
        decoder->pkt_timebase = stream->time_base;
        decoder->thread_count = 0;
        decoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        avcodec_open2(decoder, codec, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        std::vector<double> seeks;
        for (const double time : SeekTimes()) {
            const auto start = Clock::now();
            // Half a frame early, so that rounding cannot pass the frame.
            const int64_t target = av_rescale_q(std::llround((time - 0.5 / kRate) * 1e6),
                                                AVRational{1, 1000000}, stream->time_base);
            av_seek_frame(format, index, target, AVSEEK_FLAG_BACKWARD);
            avcodec_flush_buffers(decoder);
            bool reached = false;
            while (!reached && av_read_frame(format, packet) >= 0) {
                if (packet->stream_index == index) avcodec_send_packet(decoder, packet);
                av_packet_unref(packet);
                while (!reached && avcodec_receive_frame(decoder, frame) >= 0)
                    reached = frame->best_effort_timestamp >= target;
            }
            seeks.push_back(Seconds(start));
        }
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
        return Median(seeks);
    }();
    return median;
}

void PausedSeekOurs(benchmark::State& state) {
    if (!TheClips().error.empty()) return state.SkipWithError(TheClips().error.c_str());
    const double anchor = AnchorSeekMedian();
    if (anchor < 0.0) return state.SkipWithError("the anchor cannot seek");
    bench::GoalMilliseconds(state, 1.2 * anchor * 1000.0 + 5.0);
    const FileStreams streams = OpenStreams(TheClips().longClip);
    if (!streams.video) return state.SkipWithError("no stream");
    Engine engine(streams.video.Get(), nullptr, false);
    engine.Player().Play();
    engine.WaitForReport(0);
    engine.Player().Pause();
    for (auto _ : state) {
        std::vector<double> seeks;
        for (const double time : SeekTimes()) {
            const int reports = engine.Reports();
            const auto start = Clock::now();
            engine.Player().Seek(time, 0);
            if (!engine.WaitForReport(reports)) return state.SkipWithError("no report");
            seeks.push_back(Seconds(start));
        }
        state.SetIterationTime(Median(seeks));
    }
}

void PausedSeekAnchor(benchmark::State& state) {
    if (!TheClips().error.empty()) return state.SkipWithError(TheClips().error.c_str());
    bench::Anchor(state, "libavformat av_seek_frame + libavcodec");
    const double median = AnchorSeekMedian();
    if (median < 0.0) return state.SkipWithError("cannot seek");
    for (auto _ : state) state.SetIterationTime(median);
}

// Real-time play of `video` (through the counting stream) and `audio` for `seconds` (0: all of
// it) with the null sound output; the counters of the run.
void PlayInRealTime(benchmark::State& state, IMediaStream* video, IMediaStream* audio,
                    double seconds, double droppedGoalPercent) {
    setenv("QUELLARY_AUDIO", "null", 1);
    state.counters["goal_dropped_pct"] = droppedGoalPercent;
    state.counters["goal_drift_ms"] = 40.0;
    for (auto _ : state) {
        quellaryplay::PlayRecord record;
        ComPtr<quellaryplay::CountingStream> counting;
        counting.Attach(new quellaryplay::CountingStream(video, record));
        {
            Engine engine(counting.Get(), audio, false);
            engine.Player().SetRange(0.0, seconds);
            counting->Arm(0.0, true);
            engine.Player().Play();
            if (!engine.WaitForEnd()) return state.SkipWithError("play did not end");
        }
        if (const char* folder = std::getenv("PLAYERBENCH_LOG"))
            record.WriteLog(fs::path(folder) /
                            ("realtime-" + std::to_string(int(seconds)) + ".log"));
        const quellaryplay::PlaySummary summary = record.Summary();
        state.counters["frames"] = summary.frames;
        state.counters["dropped_pct"] =
            100.0 * summary.dropped / std::max(1, summary.frames + summary.dropped);
        state.counters["drift_max_ms"] = summary.driftMaxMs;
        state.counters["drift_mean_ms"] = summary.driftMeanMs;
        state.counters["first_frame_ms"] = summary.firstFrameMs;
    }
}

void RealTimeFileOurs(benchmark::State& state) {
    if (!TheClips().error.empty()) return state.SkipWithError(TheClips().error.c_str());
    const FileStreams streams = OpenStreams(TheClips().fileClip);
    if (!streams.video || !streams.audio) return state.SkipWithError("no streams");
    PlayInRealTime(state, streams.video.Get(), streams.audio.Get(), 0.0, 0.1);
}

// A slideshow of the shipped "Simple" theme over camera-like photos, its timeline at 1080p25.
void RealTimeTimelineOurs(benchmark::State& state) {
    const fs::path folder = TheClips().folder;
    fs::copy(fs::path(QUELLARY_PROGRAM_FOLDER) / "Resource", folder / "Resource",
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    setenv("QUELLARY_RESOURCE_DIR", (folder / "Resource").c_str(), 1);
    if (!toolsupport::InitializeResources()) return state.SkipWithError("no resource folder");
    quellaryrender::ThemeProject project;
    project.theme = fs::path(QUELLARY_PROGRAM_FOLDER) / "Templates" / "Simple";
    for (int k = 0; k < kTimelinePhotos; ++k) {
        const fs::path photo = folder / ("photo" + std::to_string(k) + ".jpg");
        bench::WriteJpeg(photo.string(), bench::CameraLikePhoto(kWidth, kHeight, 100 + k).get());
        project.photos.push_back(photo);
    }
    std::string reason;
    const ComPtr<IHubrix> hubrix = quellaryrender::BuildThemeProject(project, reason);
    ComPtr<ITimeline> timeline;
    ComPtr<IMediaStream> video;
    ComPtr<IMediaStream> audio;
    if (!hubrix || FAILED(hubrix->GetTimeline(timeline.Put())) ||
        FAILED(timeline->SetOutputFormat(1, kWidth, kHeight)) ||
        FAILED(timeline->GetVideoStream(video.Put())) || !video)
        return state.SkipWithError(reason.empty() ? "no timeline" : reason.c_str());
    timeline->GetAudioStream(audio.Put());
    PlayInRealTime(state, video.Get(), audio.Get(), kTimelineSeconds, 1.0);
}

BENCHMARK(PlayUnpacedOurs)
    ->Name("PlayUnpaced1080To720/ours")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PlayUnpacedAnchor)
    ->Name("PlayUnpaced1080To720/anchor")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PausedSeekOurs)
    ->Name("PausedSeek1080p/ours")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PausedSeekAnchor)
    ->Name("PausedSeek1080p/anchor")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(RealTimeFileOurs)
    ->Name("RealTimeFile/ours")
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(RealTimeTimelineOurs)
    ->Name("RealTimeTimeline/ours")
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kSecond);

}  // namespace
