// The output back end beside what it drives, in the same run, offscreen:
//
// Build: the DVD builder (TDVDBuilder::Build, through the object factory's DVD helper, which
// writes dvdauthor's instructions, runs it and follows its status lines into the build events)
// authoring a 60 s PAL DVD program stream into a fresh folder, beside dvdauthor run directly on
// the same file with the same instructions (checked equal to the ones the helper writes). Goal:
// at most 1.05 times dvdauthor's time.
//
// Convert: 5 s of 1080p, 25 fps camera-like photos with a stereo tone through the converter
// wrapper (TMediaConverter: the audio process, video slider and resizer stages, progress events
// and 352 x 198 previews raised on the main thread, as the progress window has them), beside the
// object factory's converter alone on the same streams with the same checked record (H.264 in
// MP4, 8 Mbit/s, AAC 128 kbit/s). Frames per second are frames over wall time. Goal: at least
// 0.97 times the bare converter's frames per second, that is at most 1/0.97 of its time.
//
// Run pinned to one core:  taskset -c 6 build-bench/bench/OutputBench --benchmark_repetitions=3
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "BenchSupport.h"
#include "ConverterInput.h"
#include "TestStream.h"
#include "factorion/Factorion.h"
#include "output/Burner.h"
#include "output/DVDBuilder.h"
#include "output/MediaConverter.h"

namespace {

namespace fs = std::filesystem;

constexpr double kBuildGoalRatio = 1.05;
constexpr double kConvertGoalRatio = 1.0 / 0.97;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kRate = 25.0;
constexpr double kSeconds = 5.0;
constexpr double kEndMargin = 0.1;  // the wrapper converts up to this much before the end
constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;

std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The folder of both measures, the DVD program stream and the converter's inputs, made once.
struct Fixture {
    fs::path root;
    fs::path mpeg;
    std::string failure;
    ComPtr<CTestStream> frames;
    ComPtr<CTestStream> tone;
    TEncParams record{};

    Fixture() {
        root = fs::temp_directory_path() / ("output-bench-" + std::to_string(getpid()));
        fs::create_directories(root);
        mpeg = root / "title.mpg";
        av_log_set_level(AV_LOG_ERROR);  // the encoders' statistics
        if (!bench::WriteDvdTitle(mpeg.string(), 60))
            failure = "ffmpeg cannot make the DVD program stream";

        const int frameCount = int(kSeconds * kRate);
        frames = bench::PhotoFrames(kWidth, kHeight, kRate, frameCount);
        const INT bufferFrames = kSampleRate / 10;
        tone = CTestStream::Sound(
            kSampleRate, kChannels, bufferFrames, INT(kSeconds * 10),
            [](INT frame, INT) { return std::int16_t(8000.0 * std::sin(frame * 0.0627)); });
        TEncParams params;
        std::memset(&params, 0, sizeof params);
        params.Container = bench::FourCC("AVC ");
        params.VideoCodec = bench::FourCC("H264");
        params.AudioCodec = bench::FourCC("AAC ");
        params.Width = kWidth;
        params.Height = kHeight;
        params.FrameRate = kRate;
        params.VideoBitrate = 8000000;
        params.SampleRate = kSampleRate;
        params.Channels = kChannels;
        params.AudioBitrate = 128000;
        record = bench::CheckedRecord(params);
    }
    ~Fixture() {
        frames.Reset();
        tone.Reset();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

// Removes a side's DVD folder and the files beside it, outside the timing.
void DropFolder(benchmark::State& state, const fs::path& folder) {
    state.PauseTiming();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::remove(folder.string() + ".dvdauthor.xml", ignored);
    fs::remove(folder.string() + ".dvdauthor.log", ignored);
    state.ResumeTiming();
}

// The progress window's handlers of the build events: they count.
struct BuildEvents {
    int progress = 0;
    int finished = 0;
    void Progress(std::int32_t, std::int32_t, std::int32_t) { ++progress; }
    void Finished(std::int32_t) { ++finished; }
};

void BuildOurs(benchmark::State& state) {
    if (!bench::FixtureReady(state, Shared().failure)) return;
    const Fixture& fixture = Shared();
    const fs::path folder = fixture.root / "builder" / "dvd";
    fs::create_directories(folder.parent_path());
    TJQBurner* burner = JQBurner();
    burner->Folder = QString::fromStdString(folder.string());
    BuildEvents events;
    {
        TDVDBuilder builder;
        builder.OnBuildProgress = TDVDBuildProgressEvent(&events, &BuildEvents::Progress);
        builder.OnBuildFinished = TDVDBuildFinishedEvent(&events, &BuildEvents::Finished);
        builder.SetVideoStandard(DVD_TV_PAL);
        builder.SetVideoMode(DVD_VIDEO_WIDE_NO_PANSCAN);
        const QString mpeg = QString::fromStdString(fixture.mpeg.string());
        for (auto _ : state) {
            if (builder.Build(mpeg) != S_OK) {
                state.SkipWithError("the DVD builder failed");
                break;
            }
            state.PauseTiming();
            const bool same = ReadText(folder.string() + ".dvdauthor.xml") ==
                              bench::DvdauthorInstructions(fixture.mpeg.string());
            state.ResumeTiming();
            if (!same) {
                state.SkipWithError("the helper's instructions differ from the anchor's");
                break;
            }
            DropFolder(state, folder);
        }
    }
    FreeJQBurner();
    state.counters["progress_events"] =
        double(events.progress) / double(std::max<std::int64_t>(state.iterations(), 1));
    bench::GoalRatio(state, kBuildGoalRatio);
}

void BuildAnchor(benchmark::State& state) {
    if (!bench::FixtureReady(state, Shared().failure)) return;
    const Fixture& fixture = Shared();
    const fs::path folder = fixture.root / "dvdauthor" / "dvd";
    const fs::path instructions = fixture.root / "dvdauthor.xml";
    fs::create_directories(folder.parent_path());
    std::ofstream(instructions) << bench::DvdauthorInstructions(fixture.mpeg.string());
    const std::vector<std::string> command{"dvdauthor", "-o", folder.string(), "-x",
                                           instructions.string()};
    for (auto _ : state) {
        if (bench::RunProgram(command, true) != 0) {
            state.SkipWithError("dvdauthor failed");
            break;
        }
        DropFolder(state, folder);
    }
    bench::Anchor(state, "dvdauthor");
}

// The progress window's handlers of the converter's events: they count.
struct ConvertEvents {
    int progress = 0;
    int previews = 0;
    bool ended = false;
    bool failed = false;
    void Progress(TObject*, int) { ++progress; }
    void Preview(TObject*, PixImage* image) { previews += image != nullptr; }
    void Finished(TObject*) { ended = true; }
    void Failed(TObject*, HRESULT, const QString&) { ended = failed = true; }
};

int ConvertedFrames() {
    return int((kSeconds - kEndMargin) * kRate + 0.5);
}

void ConvertOurs(benchmark::State& state) {
    Fixture& fixture = Shared();
    const fs::path output = fixture.root / "wrapper.mp4";
    const QString outputPath = QString::fromStdString(output.string());
    ConvertEvents events;
    for (auto _ : state) {
        TMediaConverter converter;
        converter.OnProgress = TConvertProgressEvent(&events, &ConvertEvents::Progress);
        converter.OnPreview = TConvertPreviewEvent(&events, &ConvertEvents::Preview);
        converter.OnFinished = TNotifyEvent(&events, &ConvertEvents::Finished);
        converter.OnFailed = TConvertFailedEvent(&events, &ConvertEvents::Failed);
        converter.SetPreviewSize(CONVERT_PREVIEW_WIDTH, CONVERT_PREVIEW_HEIGHT);
        converter.SetEncParams(fixture.record);
        converter.SetOutputFile(outputPath);
        converter.SetVideoStream(fixture.frames.Get());
        converter.SetAudioStream(fixture.tone.Get());
        converter.Duration = kSeconds;
        events.ended = events.failed = false;
        converter.Start();
        while (!events.ended) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (events.failed) {
            state.SkipWithError("the wrapper's conversion failed");
            break;
        }
    }
    const double runs = double(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["fps"] = benchmark::Counter(double(state.iterations()) * ConvertedFrames(),
                                               benchmark::Counter::kIsRate);
    state.counters["previews"] = events.previews / runs;
    state.counters["progress_events"] = events.progress / runs;
    std::error_code ignored;
    fs::remove(output, ignored);
    bench::GoalRatio(state, kConvertGoalRatio);
}

// The object factory's converter alone, set up as the wrapper sets it up, without stages,
// events or previews.
void ConvertAnchor(benchmark::State& state) {
    Fixture& fixture = Shared();
    const fs::path output = fixture.root / "bare.mp4";
    for (auto _ : state) {
        fixture.frames->Seek(0.0, 0);
        fixture.tone->Seek(0.0, 0);
        bench::ConverterEnd end;
        const ComPtr<IMediaConverter> converter = bench::BareConverter(
            fixture.record, output, fixture.frames.Get(), fixture.tone.Get(), end);
        if (!converter) {
            state.SkipWithError("the converter cannot be made");
            break;
        }
        converter->SetRange(0.0, kSeconds - kEndMargin);
        converter->Start();
        if (!end.Wait()) {
            state.SkipWithError("the conversion failed");
            break;
        }
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()) * ConvertedFrames(),
                                               benchmark::Counter::kIsRate);
    std::error_code ignored;
    fs::remove(output, ignored);
    bench::Anchor(state, "factorion converter");
}

}  // namespace

// Wall time: dvdauthor works in a child process, the converters on threads of their own.
BENCHMARK(BuildOurs)
    ->Name("DvdBuild60s/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BuildAnchor)
    ->Name("DvdBuild60s/anchor")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(ConvertOurs)
    ->Name("Convert1080pEventsPreviews/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(ConvertAnchor)
    ->Name("Convert1080pEventsPreviews/anchor")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
