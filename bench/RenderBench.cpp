// The first slideshow end to end at 1920x1080, 25 fps, H.264 (x264 veryfast) with AAC music into
// an MP4 file: 12-megapixel camera-like JPEGs and a music file through the shipped Simple theme
// (each photo moved by its slot's motion, cross-fades, the opening and closing titles), built
// through the project service and encoded through the output back end exactly as quellary-render
// does (the Local Files MP4 profile from the catalogue, its record filled by the output page's
// parameters at this size and rate, the converter wrapper). Beside it in the same run, the ffmpeg
// program with one filter graph doing the same work from the same files: each photo decoded, fitted
// into the frame and moved with zoompan for its slot, the slots cross-faded with xfade, the same
// music looped and cut to the length, x264 veryfast at the same bit rate and AAC, as many frames as
// ours. Both sides start from the files and end in a finished MP4 file; both use every core they
// are given.
//
// The same render is also measured against the encoder alone (Render1080pEncoderPace): a bare
// libavcodec loop with the converter's x264 settings encoding the frames of our finished file,
// decoded beforehand and held in memory (3.1 MB a frame), so the ratio is what rendering, the
// sound and the converter add to the encoder's own time. Render1080pFramesAlone reads the same
// frames from the project's stream with nothing encoded: the rendering's own cost.
//
// The photo count is $BENCH_RENDER_PHOTOS (default 10); a full run takes minutes on a shared
// machine, so fewer photos give a quicker reading of the same ratio. Run on the cores to use:
//   BENCH_RENDER_PHOTOS=10 taskset -c 0-1 build-bench/bench/RenderBench
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
}

#include <QCoreApplication>

#include "BenchSupport.h"
#include "BenchVideo.h"
#include "ConverterInput.h"
#include "OutputChoice.h"
#include "ProjectSource.h"
#include "ResourceRoot.h"
#include "output/ExportJob.h"

namespace {

namespace fs = std::filesystem;
using namespace quellaryrender;

constexpr int kPhotoWidth = 4000;
constexpr int kPhotoHeight = 3000;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRate = 25;
constexpr int kFadeFrames = 25;  // the theme's cross-fades last a second

int PhotoCount() {
    const char* text = std::getenv("BENCH_RENDER_PHOTOS");
    const int count = text ? std::atoi(text) : 0;
    return count > 0 ? count : 10;
}

fs::path Theme() {
    return fs::path(QUELLARY_PROGRAM_FOLDER) / "Templates" / "Simple";
}

// The Qt application whose event loop carries the converter wrapper's reports.
QCoreApplication& Application() {
    static int argc = 1;
    static char name[] = "RenderBench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return application;
}

// The photos and the music on disk, the resource folder the libraries read, the encoder record
// and the project's length, made once.
struct Fixture {
    fs::path folder;
    ThemeProject project;
    TEncParams params{};
    double seconds = 0.0;  // what the renderer encodes
    int frames = 0;

    Fixture() {
        folder = fs::temp_directory_path() / ("render-bench-" + std::to_string(getpid()));
        fs::create_directories(folder);
        fs::copy(fs::path(QUELLARY_PROGRAM_FOLDER) / "Resource", folder / "Resource",
                 fs::copy_options::recursive);
        setenv("QUELLARY_RESOURCE_DIR", (folder / "Resource").c_str(), 1);
        toolsupport::InitializeResources();
        av_log_set_level(AV_LOG_ERROR);  // the encoders' statistics, as the anchor's -v error
        project.theme = Theme();
        project.music = Theme() / "Music.mp3";
        for (int k = 0; k < PhotoCount(); ++k) {
            const fs::path path = folder / ("photo" + std::to_string(k) + ".jpg");
            bench::WriteJpeg(path.string(),
                             bench::CameraLikePhoto(kPhotoWidth, kPhotoHeight, 100 + k).get());
            project.photos.push_back(path);
        }
        Application();
        OutputChoice choice(QStringLiteral(QUELLARY_PROGRAM_FOLDER "/"));
        OutputOptions options;
        options.profile = "mp4";
        choice.Choose(options);
        params = choice.Params().EncParams;
        params.Width = kWidth;
        params.Height = kHeight;
        params.FrameRate = kRate;
        std::string reason;
        ComPtr<ITimeline> timeline;
        LONGLONG length = 0;
        const ComPtr<IHubrix> hubrix = BuildThemeProject(project, reason);
        if (hubrix && SUCCEEDED(hubrix->GetTimeline(timeline.Put()))) timeline->GetLength(&length);
        seconds = double(length) / 1000.0 - kConvertEndMargin;
        frames = int(std::ceil(seconds * kRate));
    }
    ~Fixture() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

// The project rendered into `output` as quellary-render does; the failure's text, empty when the
// file is finished.
std::string RenderProject(const Fixture& fixture, const fs::path& output) {
    std::string reason;
    const ComPtr<IHubrix> hubrix = BuildThemeProject(fixture.project, reason);
    ComPtr<ITimeline> timeline;
    if (!hubrix || FAILED(hubrix->GetTimeline(timeline.Put())))
        return "the project cannot be built: " + reason;
    TExportSettings settings;
    settings.EncParams = fixture.params;
    settings.OutputFile = QString::fromStdString(output.string());
    TExportJob job(settings);
    struct : IExportListener {
        void Failed(const TExportEnd& end) override { failure = end.Text.toStdString() + " "; }
        std::string failure;
    } ending;
    job.SetListener(&ending);
    job.Settings().Duration = job.Prepare(timeline.Get(), QSize(kWidth, kHeight));
    job.Start();
    while (job.Wait(1000))
        ;
    if (!ending.failure.empty()) return "the render failed: " + ending.failure;
    return {};
}

fs::path OurOutput(const Fixture& fixture) {
    return fixture.folder / "ours.mp4";
}

void RenderOurs(benchmark::State& state, double goalRatio) {
    Fixture& fixture = Shared();
    for (auto _ : state) {
        const std::string failure = RenderProject(fixture, OurOutput(fixture));
        if (!failure.empty()) return state.SkipWithError(failure.c_str());
    }
    state.SetItemsProcessed(state.iterations() * fixture.frames);
    state.counters["frames"] = fixture.frames;
    state.counters["photos"] = double(fixture.project.photos.size());
    bench::GoalRatio(state, goalRatio);
}

// The frames of our finished file (rendered once here when no measure made it yet), decoded into
// planar 4:2:0 frames held in memory: what the encoder alone is given.
class DecodedOutput {
public:
    explicit DecodedOutput(const Fixture& fixture) {
        if (!fs::exists(OurOutput(fixture))) m_failure = RenderProject(fixture, OurOutput(fixture));
        if (m_failure.empty() &&
            bench::DecodeEveryFrame(OurOutput(fixture),
                                    [&](const AVFrame& frame) { Keep(frame); }) <= 0)
            m_failure = "our file does not decode";
    }
    const std::string& Failure() const { return m_failure; }
    const std::vector<PlanarFrame>& Frames() const { return m_planes; }

private:
    void Keep(const AVFrame& frame) {
        if (frame.format != AV_PIX_FMT_YUV420P || frame.width != kWidth ||
            frame.height != kHeight) {
            m_failure = "our file's frames are not 1080p planar 4:2:0";
            return;
        }
        constexpr std::size_t lumaSize = std::size_t(kWidth) * kHeight;
        std::vector<BYTE>& bytes = m_bytes.emplace_back(lumaSize * 3 / 2);
        BYTE* const y = bytes.data();
        BYTE* const u = y + lumaSize;
        BYTE* const v = u + lumaSize / 4;
        av_image_copy_plane(y, kWidth, frame.data[0], frame.linesize[0], kWidth, kHeight);
        av_image_copy_plane(u, kWidth / 2, frame.data[1], frame.linesize[1], kWidth / 2,
                            kHeight / 2);
        av_image_copy_plane(v, kWidth / 2, frame.data[2], frame.linesize[2], kWidth / 2,
                            kHeight / 2);
        m_planes.push_back({SAMPLE_LAYOUT_PLANAR, SAMPLE_PLANAR_FORMAT, y, u, v, nullptr, kWidth,
                            kHeight, kWidth, kWidth / 2, kWidth / 2, 0});
    }

    std::string m_failure;
    std::vector<std::vector<BYTE>> m_bytes;
    std::vector<PlanarFrame> m_planes;
};

// The project's frames alone, read from its video stream as the converter reads them (rendered
// ahead, converted to planes) with nothing encoded: what rendering costs beside the encoder.
void FramesAlone(benchmark::State& state) {
    Fixture& fixture = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        std::string reason;
        const ComPtr<IHubrix> hubrix = BuildThemeProject(fixture.project, reason);
        ComPtr<ITimeline> timeline;
        ComPtr<IMediaStream> video;
        if (!hubrix || FAILED(hubrix->GetTimeline(timeline.Put())) ||
            FAILED(timeline->SetOutputFormat(1, kWidth, kHeight)) ||
            FAILED(timeline->GetVideoStream(video.Put())) ||
            FAILED(video->SetFormat(kRate * 1000)) || video->Seek(0.0, 0) < 0.0)
            return state.SkipWithError(("the project cannot be built: " + reason).c_str());
        state.ResumeTiming();
        for (int frame = 0; frame < fixture.frames; ++frame, video->Next()) {
            const MediaSample* sample = video->GetSample();
            if (!sample) return state.SkipWithError("the stream ended early");
            benchmark::DoNotOptimize(sample->planar.y[0]);
        }
    }
    state.SetItemsProcessed(state.iterations() * fixture.frames);
    state.counters["frames"] = fixture.frames;
}

// x264 alone over our file's frames, with the converter's settings for the record, on every core
// it is given; its packets are dropped.
void EncodeAlone(benchmark::State& state) {
    Fixture& fixture = Shared();
    static const DecodedOutput decoded(fixture);
    if (!bench::FixtureReady(state, decoded.Failure())) return;
    for (auto _ : state) {
        bench::BareEncoder encoder(fixture.params, "libx264", kRate, 1);
        if (!encoder.Opened()) return state.SkipWithError("libx264 does not open");
        for (const PlanarFrame& frame : decoded.Frames()) encoder.Encode(&frame);
        encoder.Encode(nullptr);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(decoded.Frames().size()));
    state.counters["frames"] = double(decoded.Frames().size());
    bench::Anchor(state, "libavcodec: x264 alone");
}

// zoompan over each fitted photo for its slot, the slots chained by xfade, at least as many
// frames in all as the project gives (each xfade of a chain loses about one frame, so each slot
// gets one more; -frames:v cuts the rest).
std::string SlideshowGraph(int photos, int frames) {
    const int overlaps = (photos - 1) * (kFadeFrames + 1);
    const int slot = (frames + overlaps + photos - 1) / photos;
    char part[512];
    std::string graph;
    for (int k = 0; k < photos; ++k) {
        std::snprintf(part, sizeof part,
                      "[%d:v]scale=%d:%d:force_original_aspect_ratio=decrease,pad=%d:%d:-1:-1,"
                      "setsar=1,format=yuv420p,zoompan=z='min(zoom+0.0008,1.15)':d=%d:s=%dx%d:"
                      "fps=%d[v%d];",
                      k, kWidth, kHeight, kWidth, kHeight, slot, kWidth, kHeight, kRate, k);
        graph += part;
    }
    std::string last = "[v0]";
    for (int k = 1; k < photos; ++k) {
        const double offset = double(k * (slot - kFadeFrames)) / kRate;
        std::snprintf(part, sizeof part, "%s[v%d]xfade=transition=fade:duration=1:offset=%g[x%d];",
                      last.c_str(), k, offset, k);
        graph += part;
        last = "[x" + std::to_string(k) + "]";
    }
    graph += last + "null[out]";
    return graph;
}

std::vector<std::string> AnchorCommand(const Fixture& fixture, const fs::path& output) {
    const int photos = int(fixture.project.photos.size());
    std::vector<std::string> words{"ffmpeg", "-nostdin", "-v", "error", "-y"};
    for (const fs::path& photo : fixture.project.photos)
        words.insert(words.end(), {"-i", photo.string()});
    words.insert(words.end(), {"-stream_loop", "-1", "-i", fixture.project.music.string()});
    words.insert(words.end(), {"-filter_complex",
                               SlideshowGraph(photos, fixture.frames),
                               "-map",
                               "[out]",
                               "-map",
                               std::to_string(photos) + ":a",
                               "-frames:v",
                               std::to_string(fixture.frames),
                               "-t",
                               std::to_string(fixture.seconds),
                               "-c:v",
                               "libx264",
                               "-preset",
                               "veryfast",
                               "-b:v",
                               std::to_string(fixture.params.VideoBitrate),
                               "-pix_fmt",
                               "yuv420p",
                               "-c:a",
                               "aac",
                               "-b:a",
                               std::to_string(fixture.params.AudioBitrate),
                               "-ar",
                               "44100",
                               "-ac",
                               "2",
                               output.string()});
    return words;
}

void RenderAnchor(benchmark::State& state) {
    Fixture& fixture = Shared();
    const std::vector<std::string> command = AnchorCommand(fixture, fixture.folder / "anchor.mp4");
    for (auto _ : state) {
        if (bench::RunProgram(command) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * fixture.frames);
    bench::Anchor(state, "ffmpeg: zoompan, xfade, x264, aac");
}

}  // namespace

BENCHMARK_CAPTURE(RenderOurs, end_to_end, 0.67)
    ->Name("Render1080pEndToEnd/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(RenderAnchor)
    ->Name("Render1080pEndToEnd/anchor")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(RenderOurs, encoder_pace, 1.05)
    ->Name("Render1080pEncoderPace/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(EncodeAlone)
    ->Name("Render1080pEncoderPace/anchor")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(FramesAlone)
    ->Name("Render1080pFramesAlone/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
