// The audio filter's speed goal: stretching 120 s of stereo 44.1 kHz audio to tempo 1.1 through
// Sonivar takes at most 1.1 times as long as SoundTouch's own soundstretch tool doing the same.
//
// SonivarTempo pulls the whole output of the filter over a tone generated beforehand
// (ToneSourceAlone is the cost of reading that source, included in SonivarTempo); both report the
// seconds of audio they produced, which should agree (120 / 1.1 = 109.09). SoundStretchSameSettings
// runs soundstretch on a WAV file of the same tone with the filter's settings (quick seek, 40 ms
// sequence, 15 ms seek window, 8 ms overlap: "-quick -speech"); SoundStretchDefault with the
// tool's own defaults. soundstretch comes with scripts/setup --bench.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ToneSource.h"
#include "sonivar/Sonivar.h"

extern char** environ;

namespace {

constexpr double kSeconds = 120.0;
constexpr float kTempo = 1.1f;

ToneSpec BenchTone() {
    ToneSpec spec;
    spec.seconds = kSeconds;
    spec.channels = 2;
    spec.sampleRate = 44100;
    spec.amplitudes = {0.5, 0.4};
    return spec;
}

// Pulls every sample of a stream; the number of bytes it gave.
std::int64_t PullAll(IMediaStream* stream) {
    std::int64_t bytes = 0;
    while (MediaSample* sample = stream->GetSample()) {
        bytes += sample->sound.length;
        stream->Next();
    }
    return bytes;
}

void ToneSourceAlone(benchmark::State& state) {
    auto* source = new CToneSource(BenchTone());
    for (auto _ : state) {
        source->Seek(0.0, 0);
        benchmark::DoNotOptimize(PullAll(source));
    }
    source->Release();
}
BENCHMARK(ToneSourceAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void SonivarTempo(benchmark::State& state) {
    auto* source = new CToneSource(BenchTone());
    std::int64_t bytes = 0;
    for (auto _ : state) {
        source->Seek(0.0, 0);
        void* out = nullptr;
        CreateSonivar(&out);
        auto* sonivar = static_cast<ISonivar*>(out);
        IAudioInput* input = nullptr;
        IAudioOutput* audioOutput = nullptr;
        IMediaStream* output = nullptr;
        sonivar->QueryInterface(IID_IAudioInput, reinterpret_cast<void**>(&input));
        sonivar->QueryInterface(IID_IAudioOutput, reinterpret_cast<void**>(&audioOutput));
        audioOutput->GetOutput(&output);
        input->SetInput(source);
        sonivar->SetTempo(kTempo);
        bytes = PullAll(output);
        output->Release();
        audioOutput->Release();
        input->Release();
        sonivar->Release();
    }
    source->Release();
    state.counters["output_seconds"] = static_cast<double>(bytes) / (44100 * 4);
}
BENCHMARK(SonivarTempo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void AppendLittleEndian(std::string& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The bench tone as a 16-bit PCM WAV file in a fresh temporary folder.
std::filesystem::path WriteToneWav() {
    std::string folder = (std::filesystem::temp_directory_path() / "sonivar-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) return {};
    auto* source = new CToneSource(BenchTone());
    std::string pcm;
    while (MediaSample* sample = source->GetSample()) {
        pcm.append(reinterpret_cast<const char*>(sample->sound.data),
                   static_cast<std::size_t>(sample->sound.length));
        source->Next();
    }
    const ToneSpec spec = source->Spec();
    source->Release();
    std::string wav = "RIFF";
    AppendLittleEndian(wav, static_cast<std::uint32_t>(36 + pcm.size()), 4);
    wav += "WAVEfmt ";
    AppendLittleEndian(wav, 16, 4);
    AppendLittleEndian(wav, 1, 2);  // PCM
    AppendLittleEndian(wav, static_cast<std::uint32_t>(spec.channels), 2);
    AppendLittleEndian(wav, static_cast<std::uint32_t>(spec.sampleRate), 4);
    AppendLittleEndian(wav, static_cast<std::uint32_t>(spec.sampleRate * spec.channels * 2), 4);
    AppendLittleEndian(wav, static_cast<std::uint32_t>(spec.channels * 2), 2);
    AppendLittleEndian(wav, 16, 2);
    wav += "data";
    AppendLittleEndian(wav, static_cast<std::uint32_t>(pcm.size()), 4);
    wav += pcm;
    const std::filesystem::path path = std::filesystem::path(folder) / "tone.wav";
    std::ofstream(path, std::ios::binary)
        .write(wav.data(), static_cast<std::streamsize>(wav.size()));
    return path;
}

// Runs soundstretch with the arguments after the two file names; its exit status.
int RunSoundStretch(const std::filesystem::path& in, const std::filesystem::path& out,
                    const std::vector<std::string>& options) {
    std::vector<std::string> arguments = {"soundstretch", in.string(), out.string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned =
        posix_spawnp(&child, "soundstretch", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void SoundStretch(benchmark::State& state, const std::vector<std::string>& options) {
    const std::filesystem::path in = WriteToneWav();
    if (in.empty()) {
        state.SkipWithError("cannot write the tone file");
        return;
    }
    const std::filesystem::path out = in.parent_path() / "stretched.wav";
    for (auto _ : state) {
        if (RunSoundStretch(in, out, options) != 0) {
            state.SkipWithError("soundstretch failed (scripts/setup --bench installs it)");
            break;
        }
    }
    std::error_code error;
    const auto written = std::filesystem::file_size(out, error);
    state.counters["output_seconds"] =
        error ? 0.0 : static_cast<double>(written - 44) / (44100 * 4);
    std::filesystem::remove_all(in.parent_path());
}

void SoundStretchSameSettings(benchmark::State& state) {
    SoundStretch(state, {"-tempo=10", "-quick", "-speech"});
}
BENCHMARK(SoundStretchSameSettings)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void SoundStretchDefault(benchmark::State& state) {
    SoundStretch(state, {"-tempo=10"});
}
BENCHMARK(SoundStretchDefault)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
