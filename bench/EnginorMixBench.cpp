// The timeline's sound: three 120 s tracks of 44.1 kHz stereo music (tracks 6, 7 and 8, volumes
// 80, 60 and 50, 3 s fades in and out) mixed by the engine's audio stream, beside FFmpeg's
// amovie -> volume -> afade -> amix graph on the same files.
//
// Both sides decode the same WAVE files with FFmpeg's decoders, scale each track by its volume and
// its linear fades, sum the tracks without normalising and hand out 16-bit stereo, and report the
// seconds of sound they produced. Ours keeps its timeline and stream and seeks back to 0 each
// iteration; the anchor builds its graph again, as it has no seek.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavutil/frame.h>
}

#include "BenchSupport.h"
#include "TestMedia.h"
#include "ToolSupport.h"
#include "asseta/Asseta.h"
#include "base/com/ComPtr.h"
#include "enginor/Enginor.h"
#include "win/codepage.h"
#include "win/filecontents.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSeconds = 120;
constexpr int kRate = 44100;
constexpr int kFadeMilliseconds = 3000;

struct Track {
    int index;
    int volume;
    const char* file;
};
constexpr Track kTracks[] = {{6, 80, "first.wav"}, {7, 60, "second.wav"}, {8, 50, "third.wav"}};

// The music files, the resource folder the engine's managers need and the timeline file, made
// once per process.
class MixInputs {
public:
    static const MixInputs& Get() {
        static const MixInputs inputs;
        return inputs;
    }

    fs::path File(const Track& track) const { return m_scratch.Path() / track.file; }
    const fs::path& Timeline() const { return m_timeline; }
    bool Ready() const { return m_ready; }

private:
    MixInputs() : m_scratch("enginor-mix-bench"), m_timeline(m_scratch.Path() / "mix.xml") {
        m_ready = !m_scratch.Path().empty() && MakeFiles() && InitializeResources();
    }

    bool MakeFiles() {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<TimeLineProgram>\r\n";
        for (const Track& track : kTracks) {
            testmedia::SoundSpec spec;
            spec.samples = kSeconds * kRate;
            if (!testmedia::WriteSound(File(track).string(), spec).empty()) return false;
            text += "<Track Index=\"" + std::to_string(track.index) +
                    "\">\r\n<Clip Kind=\"1\" Position=\"0\" TrimIn=\"0\" TrimOut=\"" +
                    std::to_string(kSeconds * 1000) + "\">\r\n<Source>" + File(track).string() +
                    "</Source>\r\n<Audio Volume=\"" + std::to_string(track.volume) +
                    "\" FadeIn=\"" + std::to_string(kFadeMilliseconds) + "\" FadeOut=\"" +
                    std::to_string(kFadeMilliseconds) + "\"/>\r\n</Clip>\r\n</Track>\r\n";
        }
        text += "</TimeLineProgram>\r\n";
        return win::ReplaceFileContents(m_timeline.string(), text) == 0;
    }

    bool InitializeResources() {
        const fs::path resources = m_scratch.Path() / "Resource";
        std::error_code error;
        fs::copy(fs::path(QUELLARY_PROGRAM_FOLDER) / "Resource", resources,
                 fs::copy_options::recursive, error);
        if (error) return false;
        setenv("QUELLARY_RESOURCE_DIR", resources.c_str(), 1);
        ComPtr<IMoxResourceLib> root;
        return SUCCEEDED(CreateMoxResourceLibInstance(root.PutVoid())) &&
               SUCCEEDED(root->Initialize());
    }

    toolsupport::ScratchFolder m_scratch;
    fs::path m_timeline;
    bool m_ready = false;
};

void ReportOutput(benchmark::State& state, std::int64_t frames) {
    state.counters["output_seconds"] = static_cast<double>(frames) / kRate;
}

// The timeline's audio stream over the inputs; null when it cannot be had.
ComPtr<IMediaStream> TimelineSound(ComPtr<IEditService>& service, ComPtr<ITimeline>& timeline) {
    const MixInputs& inputs = MixInputs::Get();
    ComPtr<ISerialize> file;
    ComPtr<IMediaStream> stream;
    if (!inputs.Ready() || FAILED(EngCreateEditService(service.Put())) ||
        FAILED(service->GetTimeline(timeline.Put())) || FAILED(timeline.As(IID_ISerialize, file)) ||
        file->LoadFromFile(win::Utf8ToUtf16(inputs.Timeline().string()).c_str()) != S_OK ||
        FAILED(timeline->GetAudioStream(stream.Put())))
        return {};
    return stream;
}

void MixOurs(benchmark::State& state) {
    ComPtr<IEditService> service;
    ComPtr<ITimeline> timeline;
    const ComPtr<IMediaStream> stream = TimelineSound(service, timeline);
    if (!stream) {
        state.SkipWithError("the timeline cannot be loaded");
        return;
    }
    std::int64_t frames = 0;
    for (auto _ : state) {
        stream->Seek(0.0, 0);
        frames = 0;
        for (const MediaSample* sample = stream->GetSample(); sample;
             sample = stream->GetSample()) {
            frames += sample->sound.length / 4;
            if (!stream->Next()) break;
        }
    }
    ReportOutput(state, frames);
    bench::GoalRatio(state, 1.0);
}
BENCHMARK(MixOurs)->Name("Mix3x120s/ours")->Unit(benchmark::kMillisecond);

// The anchor's graph: each file through volume and both fades, the three summed by amix without
// normalising, as 16-bit stereo into a sink.
std::string AnchorGraph() {
    const MixInputs& inputs = MixInputs::Get();
    std::string graph;
    std::string labels;
    for (const Track& track : kTracks) {
        const std::string label = "[t" + std::to_string(track.index) + "]";
        graph += "amovie=" + inputs.File(track).string() +
                 ",volume=" + std::to_string(track.volume / 100.0) +
                 ",afade=t=in:d=" + std::to_string(kFadeMilliseconds / 1000) +
                 ",afade=t=out:st=" + std::to_string(kSeconds - kFadeMilliseconds / 1000) +
                 ":d=" + std::to_string(kFadeMilliseconds / 1000) + label + ";";
        labels += label;
    }
    return graph + labels +
           "amix=inputs=3:normalize=0,aformat=sample_fmts=s16:sample_rates=44100:"
           "channel_layouts=stereo";
}

// Runs the graph to its end; the frames it gave, or -1 when it cannot be built.
std::int64_t RunAnchorGraph(const std::string& description, AVFrame* frame) {
    AVFilterGraph* graph = avfilter_graph_alloc();
    AVFilterContext* sink = nullptr;
    AVFilterInOut* open = avfilter_inout_alloc();
    std::int64_t frames = -1;
    if (graph && open &&
        avfilter_graph_create_filter(&sink, avfilter_get_by_name("abuffersink"), "out", nullptr,
                                     nullptr, graph) >= 0) {
        graph->nb_threads = 1;
        open->name = av_strdup("out");
        open->filter_ctx = sink;
        open->pad_idx = 0;
        if (avfilter_graph_parse_ptr(graph, description.c_str(), &open, nullptr, nullptr) >= 0 &&
            avfilter_graph_config(graph, nullptr) >= 0) {
            frames = 0;
            while (av_buffersink_get_frame(sink, frame) >= 0) {
                frames += frame->nb_samples;
                av_frame_unref(frame);
            }
        }
    }
    avfilter_inout_free(&open);
    avfilter_graph_free(&graph);
    return frames;
}

void MixAnchor(benchmark::State& state) {
    if (!MixInputs::Get().Ready()) {
        state.SkipWithError("the inputs cannot be made");
        return;
    }
    const std::string description = AnchorGraph();
    AVFrame* frame = av_frame_alloc();
    std::int64_t frames = 0;
    for (auto _ : state) {
        frames = RunAnchorGraph(description, frame);
        if (frames < 0) {
            state.SkipWithError("the graph cannot be built");
            break;
        }
    }
    av_frame_free(&frame);
    ReportOutput(state, frames);
    bench::Anchor(state, "FFmpeg amix/volume/afade");
}
BENCHMARK(MixAnchor)->Name("Mix3x120s/anchor")->Unit(benchmark::kMillisecond);

}  // namespace
