// The audio filter against SoundTouch called directly: stretching 10 s of music-like stereo
// 44.1 kHz 16-bit audio to tempo 1.1.
//
// Both sides read the same generated source, give SoundTouch the same settings and the source's
// samples three at a time, drain its output after each three into a reused block of 16-bit
// values, flush it at the end and stop at the same length; both keep their processor and buffers
// from one iteration to the next and start again at the source's beginning. Both report the
// seconds of audio they produced, which agree (10 / 1.1 = 9.09).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "BenchSupport.h"
#include "DirectSoundTouch.h"
#include "ToneSource.h"
#include "base/com/ComPtr.h"
#include "sonivar/Sonivar.h"

namespace {

constexpr double kSeconds = 10.0;
constexpr float kTempo = 1.1f;
constexpr INT kSampleRate = 44100;
constexpr INT kChannels = 2;

ComPtr<CToneSource> MusicLikeSource() {
    ToneSpec spec;
    spec.seconds = kSeconds;
    spec.channels = kChannels;
    spec.sampleRate = kSampleRate;
    spec.amplitudes = {0.9, 0.8};
    spec.musicLike = true;
    ComPtr<CToneSource> source;
    source.Attach(new CToneSource(spec));
    return source;
}

void ReportOutput(benchmark::State& state, std::size_t bytes) {
    state.counters["output_seconds"] =
        static_cast<double>(bytes) / (kSampleRate * kChannels * sizeof(std::int16_t));
}

// Pulls every sample of a stream; the number of bytes it gave.
std::size_t PullAll(IMediaStream* stream) {
    std::size_t bytes = 0;
    while (MediaSample* sample = stream->GetSample()) {
        bytes += static_cast<std::size_t>(sample->sound.length);
        stream->Next();
    }
    return bytes;
}

void TempoOurs(benchmark::State& state) {
    const auto source = MusicLikeSource();
    ComPtr<ISonivar> sonivar;
    ComPtr<IAudioInput> input;
    ComPtr<IAudioOutput> audioOutput;
    ComPtr<IMediaStream> output;
    if (FAILED(CreateSonivar(sonivar.PutVoid())) || FAILED(sonivar.As(IID_IAudioInput, input)) ||
        FAILED(sonivar.As(IID_IAudioOutput, audioOutput)) ||
        FAILED(audioOutput->GetOutput(output.Put())) || FAILED(input->SetInput(source.Get())) ||
        FAILED(sonivar->SetTempo(kTempo))) {
        state.SkipWithError("the filter cannot be set up");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        output->Seek(0.0, 0);
        bytes = PullAll(output.Get());
    }
    ReportOutput(state, bytes);
    bench::GoalRatio(state, 1.05);
}
BENCHMARK(TempoOurs)->Name("Tempo/ours")->Unit(benchmark::kMillisecond);

void TempoAnchor(benchmark::State& state) {
    const auto source = MusicLikeSource();
    CDirectSoundTouch direct(StretchSettings{kChannels, kSampleRate, kTempo});
    const auto frames = static_cast<std::size_t>(std::llround(kSeconds / kTempo * kSampleRate));
    std::size_t bytes = 0;
    for (auto _ : state) {
        source->Seek(0.0, 0);
        bytes = 0;
        direct.Stretch(source.Get(), frames, [&bytes](const std::int16_t*, std::size_t count) {
            bytes += count * sizeof(std::int16_t);
        });
    }
    ReportOutput(state, bytes);
    bench::Anchor(state, "SoundTouch");
}
BENCHMARK(TempoAnchor)->Name("Tempo/anchor")->Unit(benchmark::kMillisecond);

}  // namespace
