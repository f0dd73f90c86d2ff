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
// The photo count is $BENCH_RENDER_PHOTOS (default 20); a full run takes minutes on a shared
// machine, so fewer photos give a quicker reading of the same ratio. Run on the cores to use:
//   BENCH_RENDER_PHOTOS=20 taskset -c 0-3 build-bench/bench/RenderBench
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
#include <libavutil/log.h>
}

#include <QCoreApplication>

#include "BenchSupport.h"
#include "ConvertRun.h"
#include "OutputChoice.h"
#include "ProjectSource.h"
#include "ResourceRoot.h"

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
    return count > 0 ? count : 20;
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

void RenderOurs(benchmark::State& state) {
    Fixture& fixture = Shared();
    const fs::path output = fixture.folder / "ours.mp4";
    for (auto _ : state) {
        std::string reason;
        const ComPtr<IHubrix> hubrix = BuildThemeProject(fixture.project, reason);
        ComPtr<ITimeline> timeline;
        if (!hubrix || FAILED(hubrix->GetTimeline(timeline.Put()))) {
            state.SkipWithError(("the project cannot be built: " + reason).c_str());
            return;
        }
        ConvertRun run;
        const double length = run.Prepare(timeline.Get(), QSize(kWidth, kHeight));
        reason = run.Start(fixture.params, QString::fromStdString(output.string()), 0.0,
                           length - kConvertEndMargin);
        while (reason.empty() && run.Wait(1000))
            ;
        if (!reason.empty() || run.Failed()) {
            state.SkipWithError(
                ("the render failed: " + reason + run.FailureText().toStdString()).c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * fixture.frames);
    state.counters["frames"] = fixture.frames;
    state.counters["photos"] = double(fixture.project.photos.size());
    bench::GoalRatio(state, 0.67);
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

BENCHMARK(RenderOurs)
    ->Name("Render1080pEndToEnd/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(RenderAnchor)
    ->Name("Render1080pEndToEnd/anchor")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
