// The converter's frames per second against a bare libavcodec encode loop.
//
// Both sides encode the same 100 pre-made planar 4:2:0 frames (four camera-like photos, cycled)
// with the same encoder and settings, taken from one record the parameter check corrected: H.264
// with libx264 veryfast at 1920x1080, 25 fps, 8 Mbit/s; and MPEG-2 for DVD at 720x480,
// 30000/1001 fps, 6 Mbit/s with the DVD's key-frame distance, peak rate and picture aspect (the
// frames are made at the DVD size, so neither side scales). Our side is the whole run through
// the factory: Start opens the file, the reader thread copies each frame into the encoder's
// frame, the encoding thread encodes and muxes into a file; the anchor sends the frames straight
// to the encoder and drops the packets. An iteration is the 100 frames; frames per second are
// 100 over its wall time (a rate counter would divide by the main thread's processor time,
// which on our side is only waiting). Goal: at least 0.95 times the anchor's frames per second,
// that is at most 1/0.95 of its time.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "BenchSupport.h"
#include "ConverterInput.h"
#include "TestStream.h"
#include "base/com/ComPtr.h"
#include "factorion/ConverterInterfaces.h"
#include "factorion/Factorion.h"

namespace {

constexpr INT kFrames = 100;
constexpr double kGoalRatio = 1.0 / 0.95;

struct EncoderSetting {
    const char* container;
    const char* video;
    const char* encoder;  // the anchor's libavcodec encoder
    INT width;
    INT height;
    int rateNumerator;
    int rateDenominator;
    INT bitrate;
    INT norm;
    INT videoCode;
    const char* file;
};

constexpr EncoderSetting kX264{
    "AVC ", "H264", "libx264", 1920, 1080, 25, 1, 8000000, 0, 0, "converter-bench.mp4"};
constexpr EncoderSetting kDvd{"mpg2",
                              "MP2V",
                              "mpeg2video",
                              720,
                              480,
                              30000,
                              1001,
                              6000000,
                              ENC_NORM_NTSC,
                              ENC_VIDEO_CODE_DVD,
                              "converter-bench.mpg"};

// The record both sides encode by, as the parameter check leaves it.
TEncParams CheckedRecord(const EncoderSetting& setting) {
    TEncParams params;
    std::memset(&params, 0, sizeof params);
    params.Container = bench::FourCC(setting.container);
    params.VideoCodec = bench::FourCC(setting.video);
    params.Width = setting.width;
    params.Height = setting.height;
    params.FrameRate = double(setting.rateNumerator) / setting.rateDenominator;
    params.VideoBitrate = setting.bitrate;
    params.Norm = setting.norm;
    params.VideoCode = setting.videoCode;
    return bench::CheckedRecord(params);
}

// Four camera-like photos as planar frames of the encoder's size, presented as 100 frames.
ComPtr<CTestStream> PhotoFrames(const EncoderSetting& setting) {
    return bench::PhotoFrames(setting.width, setting.height,
                              double(setting.rateNumerator) / setting.rateDenominator, kFrames);
}

// Processor time of the whole process (every thread) in milliseconds.
double ProcessMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto milliseconds = [](const timeval& time) {
        return time.tv_sec * 1000.0 + time.tv_usec / 1000.0;
    };
    return milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
}

// The processor time per iteration of every thread of the process, beside the wall time the
// table compares: on a busy machine a side with more threads gets more of a shared core, and
// this figure does not depend on that.
void ReportProcessTime(benchmark::State& state, double startMilliseconds) {
    state.counters["process_ms"] = (ProcessMilliseconds() - startMilliseconds) /
                                   double(std::max<std::int64_t>(state.iterations(), 1));
}

void Converter(benchmark::State& state, const EncoderSetting& setting) {
    TEncParams params = CheckedRecord(setting);
    ComPtr<CTestStream> frames = PhotoFrames(setting);
    const std::filesystem::path output = std::filesystem::temp_directory_path() / setting.file;
    const double start = ProcessMilliseconds();
    for (auto _ : state) {
        bench::ConverterEnd end;
        const ComPtr<IMediaConverter> converter =
            bench::BareConverter(params, output, frames.Get(), nullptr, end);
        converter->Start();
        if (!end.Wait()) state.SkipWithError("the conversion failed");
    }
    ReportProcessTime(state, start);
    std::filesystem::remove(output);
    bench::GoalRatio(state, kGoalRatio);
}

void BareEncodeLoop(benchmark::State& state, const EncoderSetting& setting) {
    const TEncParams params = CheckedRecord(setting);
    ComPtr<CTestStream> frames = PhotoFrames(setting);
    const double start = ProcessMilliseconds();
    for (auto _ : state) {
        bench::BareEncoder encoder(params, setting.encoder, setting.rateNumerator,
                                   setting.rateDenominator);
        if (!encoder.Opened()) return state.SkipWithError("the encoder does not open");
        frames->Seek(0.0, 0);
        for (INT index = 0; index < kFrames; ++index, frames->Next()) {
            const MediaSample* sample = frames->GetSample();
            if (!sample) break;
            encoder.Encode(&sample->planar);
        }
        encoder.Encode(nullptr);
    }
    ReportProcessTime(state, start);
    bench::Anchor(state, "libavcodec");
}

}  // namespace

// The table compares wall time: both sides encode on threads of their own (the converter's two,
// the encoder's).
BENCHMARK_CAPTURE(Converter, x264, kX264)
    ->Name("ConvertX264_1080p/ours")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BareEncodeLoop, x264, kX264)
    ->Name("ConvertX264_1080p/anchor")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converter, dvd, kDvd)
    ->Name("ConvertMpeg2Dvd/ours")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BareEncodeLoop, dvd, kDvd)
    ->Name("ConvertMpeg2Dvd/anchor")
    ->Unit(benchmark::kMillisecond);
