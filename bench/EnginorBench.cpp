// The editing engine's video stream at 1920x1080 over a slideshow of 20 generated 12-megapixel
// photos (camera-like JPEGs), 4 s each with the shipped motions in turn, 1 s cross-fades and a
// caption over the first slide: 61 s, 1525 frames per iteration, pulled from the timeline's
// video stream as the converter pulls it. Beside it in the same run, FFmpeg's filter graph on the
// same photos: each photo scaled once to 1920x1080 (a FilterGraph chain), then zoompan for its
// slot and xfade between neighbours into a sink (the null muxer's work), 1525 frames as well.
// Both sides start from the decoded photos (decoding is outside the timing: the engine's still
// cache keeps them, the anchor is handed them), and both end in planar 4:2:0.
//
// "Slideshow1080p/ours" reports frames per second as items per second. The render pool's size
// comes from $QUELLARY_RENDER_THREADS (default min(8, cores)) and the anchor's graph threads
// from the same value; run once on one core with one render thread and once on all cores:
//   QUELLARY_RENDER_THREADS=1 taskset -c 0 build/bench/EnginorBench --benchmark_filter=Slideshow
//   build/bench/EnginorBench --benchmark_filter=Slideshow
//
// "Layers1080p/ours" stacks four generated 1280x720 videos on tracks 1-4 (at 1, 0.7, 0.5 and 0.3
// of the frame), 4 s, so each frame decodes and scales four source pictures before it draws them
// in track order: the measure of the clips of a frame being made at once. Goal: real time.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "FilterGraph.h"
#include "Slideshow.h"
#include "TestMedia.h"
#include "asseta/Asseta.h"
#include "base/com/ComPtr.h"
#include "mediary/Mediary.h"
#include "overlet/OverletInterfaces.h"
#include "win/codepage.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPhotos = 20;
constexpr int kPhotoWidth = 4000;
constexpr int kPhotoHeight = 3000;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRate = 25;
constexpr int kSlideFrames = 100;  // 4 s
constexpr int kFadeFrames = 25;    // 1 s
constexpr int kTotalFrames = kPhotos * (kSlideFrames - kFadeFrames) + kFadeFrames;

int RenderThreads() {
    const char* text = std::getenv("QUELLARY_RENDER_THREADS");
    const int configured = text ? std::atoi(text) : 0;
    if (configured > 0) return configured;
    return std::min(8, static_cast<int>(std::thread::hardware_concurrency()));
}

// The photos on disk and decoded, and the resource folder the engine reads, made once.
struct Fixture {
    fs::path folder;
    std::vector<std::u16string> paths;
    std::vector<OwnedPicture> decoded;

    Fixture() {
        folder = fs::temp_directory_path() / ("enginor-bench-" + std::to_string(getpid()));
        fs::create_directories(folder);
        fs::copy(fs::path(QUELLARY_PROGRAM_FOLDER) / "Resource", folder / "Resource",
                 fs::copy_options::recursive);
        setenv("QUELLARY_RESOURCE_DIR", (folder / "Resource").c_str(), 1);
        ComPtr<IMoxResourceLib> root;
        CreateMoxResourceLibInstance(root.PutVoid());
        root->Initialize();
        for (int k = 0; k < kPhotos; ++k) {
            OwnedPicture photo = bench::CameraLikePhoto(kPhotoWidth, kPhotoHeight, 100 + k);
            const fs::path path = folder / ("photo" + std::to_string(k) + ".jpg");
            bench::WriteJpeg(path.string(), photo.get());
            paths.push_back(win::Utf8ToUtf16(path.string()));
            decoded.push_back(std::move(photo));
        }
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

constexpr int kLayers = 4;
constexpr int kLayerFrames = 100;  // 4 s at 25 frames per second
constexpr double kLayerRatios[kLayers] = {1.0, 0.7, 0.5, 0.3};

// The four videos of the layers, written once beside the photos.
const std::vector<std::u16string>& LayerVideos() {
    static const std::vector<std::u16string> videos = [] {
        std::vector<std::u16string> paths;
        for (int k = 0; k < kLayers; ++k) {
            testmedia::VideoSpec spec;
            spec.width = 1280;
            spec.height = 720;
            spec.frames = kLayerFrames;
            const fs::path path = Shared().folder / ("layer" + std::to_string(k) + ".mp4");
            if (!testmedia::WriteVideo(path.string(), spec).empty())
                return std::vector<std::u16string>{};
            paths.push_back(win::Utf8ToUtf16(path.string()));
        }
        return paths;
    }();
    return videos;
}

// Video `path` on video track `track`, drawn centred at `ratio` of the frame.
HRESULT AddLayer(IEditService* service, ITimeline* timeline, IAVFileResourceMgr* files,
                 const std::u16string& path, INT track, double ratio) {
    ComPtr<IAVFileResource> file;
    ComPtr<IClip> clip;
    HRESULT result = files->CreateFromFile(path.c_str(), file.Put());
    const ClipDesc desc{CLIP_VIDEO, file.Get()};
    if (FAILED(result) || FAILED(result = service->CreateClip(&desc, clip.Put()))) return result;
    ComPtr<IMoxResource> resource;
    ComPtr<ISubPicResource> subPicture;
    if (FAILED(result = clip->GetResource(resource.Put())) ||
        FAILED(result = resource.As(IID_ISubPicResource, subPicture)) ||
        FAILED(result = subPicture->SetSizeRatio(ratio, ratio)))
        return result;
    ComPtr<ITrackList> tracks;
    ComPtr<ITrack> placed;
    if (FAILED(result = timeline->GetVideoTracks(tracks.Put())) ||
        FAILED(result = tracks->GetTrack(track, placed.Put())))
        return result;
    return placed->InsertClip(clip.Get(), 0);
}

HRESULT BuildLayers(IEditService* service, ITimeline* timeline) {
    const std::vector<std::u16string>& videos = LayerVideos();
    ComPtr<IAVFileResourceMgr> files;
    HRESULT result = videos.empty() ? E_FAIL : CreateAVFileResourceMgrInstance(files.PutVoid());
    for (int k = 0; k < kLayers && SUCCEEDED(result); ++k)
        result = AddLayer(service, timeline, files.Get(), videos[k], k + 1, kLayerRatios[k]);
    return result;
}

HRESULT BuildPhotoSlideshow(IEditService* service, ITimeline* timeline) {
    SlideshowSpec spec;
    spec.photos = Shared().paths;
    spec.caption = u"Our summer";
    return BuildSlideshow(service, timeline, spec);
}

using TimelineBuilder = HRESULT (*)(IEditService*, ITimeline*);

// Builds the timeline and reads every frame of its video stream in each iteration: frames per
// second as items per second. False (the run marked failed) when it cannot be built or read.
bool ReadAllFrames(benchmark::State& state, TimelineBuilder build, const char* refusal) {
    ComPtr<IEditService> service;
    ComPtr<ITimeline> timeline;
    ComPtr<IMediaStream> stream;
    if (FAILED(EngCreateEditService(service.Put())) ||
        FAILED(service->GetTimeline(timeline.Put())) ||
        FAILED(build(service.Get(), timeline.Get())) ||
        FAILED(timeline->SetOutputFormat(1, kWidth, kHeight)) ||
        FAILED(timeline->GetVideoStream(stream.Put())) || !stream) {
        state.SkipWithError(refusal);
        return false;
    }
    std::int64_t frames = 0;
    for (auto _ : state) {
        stream->Seek(0.0, 0);
        do {
            const MediaSample* sample = stream->GetSample();
            if (!sample) {
                state.SkipWithError("a frame was not rendered");
                return false;
            }
            benchmark::DoNotOptimize(sample->planar.y);
            ++frames;
        } while (stream->Next());
    }
    state.SetItemsProcessed(frames);
    state.counters["render_threads"] = RenderThreads();
    return true;
}

void SlideshowOurs(benchmark::State& state) {
    if (ReadAllFrames(state, BuildPhotoSlideshow, "the slideshow cannot be built"))
        bench::GoalRatio(state, 1.0);
}

void LayersOurs(benchmark::State& state) {
    if (ReadAllFrames(state, BuildLayers, "the layers cannot be built"))
        bench::GoalMilliseconds(state, kLayerFrames * 1000.0 / kRate);
}

// The decoded photo as a frame of FFmpeg (BGRA, rows top-down), outside the timing.
AVFrame* FrameOf(PixImage* picture) {
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_BGRA;
    frame->width = PixWidth(picture);
    frame->height = PixHeight(picture);
    av_frame_get_buffer(frame, 32);
    const int stride = PixStride(picture);
    for (int row = 0; row < frame->height; ++row)
        std::memcpy(frame->data[0] + std::size_t(row) * frame->linesize[0],
                    PixBits(picture) + std::size_t(frame->height - 1 - row) * stride,
                    std::size_t(frame->width) * 4);
    return frame;
}

// The text of the slideshow graph over the scaled photos: zoompan for each slot, xfade chained.
std::string SlideshowGraphText() {
    char part[256];
    std::string text;
    for (int k = 0; k < kPhotos; ++k) {
        std::snprintf(part, sizeof part,
                      "[in%d]zoompan=z='min(zoom+0.001,1.15)':d=%d:s=1920x1080:fps=%d[v%d];", k,
                      kSlideFrames, kRate, k);
        text += part;
    }
    for (int k = 1; k < kPhotos; ++k) {
        const double offset = k * (kSlideFrames - kFadeFrames) / double(kRate);
        std::snprintf(part, sizeof part, "[%s%d][v%d]xfade=transition=fade:duration=1:offset=%g",
                      k == 1 ? "v" : "x", k - 1, k, offset);
        text += part;
        std::snprintf(part, sizeof part, k + 1 == kPhotos ? "[out]" : "[x%d];", k);
        text += part;
    }
    return text;
}

// buffer sources -> the slideshow graph -> buffersink, on `threads` threads.
class SlideshowGraph {
public:
    explicit SlideshowGraph(int threads) {
        m_graph = avfilter_graph_alloc();
        m_graph->nb_threads = threads;
        const std::string source =
            "video_size=1920x1080:pix_fmt=" + std::to_string(AV_PIX_FMT_YUV420P) +
            ":time_base=1/25:pixel_aspect=1/1";
        AVFilterInOut* outputs = nullptr;
        for (int k = kPhotos - 1; k >= 0; --k) {
            AVFilterContext* buffer = nullptr;
            const std::string name = "in" + std::to_string(k);
            avfilter_graph_create_filter(&buffer, avfilter_get_by_name("buffer"), name.c_str(),
                                         source.c_str(), nullptr, m_graph);
            m_sources.insert(m_sources.begin(), buffer);
            AVFilterInOut* output = avfilter_inout_alloc();
            output->name = av_strdup(name.c_str());
            output->filter_ctx = buffer;
            output->next = outputs;
            outputs = output;
        }
        avfilter_graph_create_filter(&m_sink, avfilter_get_by_name("buffersink"), "sink", nullptr,
                                     nullptr, m_graph);
        AVFilterInOut* input = avfilter_inout_alloc();
        input->name = av_strdup("out");
        input->filter_ctx = m_sink;
        m_ready = avfilter_graph_parse_ptr(m_graph, SlideshowGraphText().c_str(), &input, &outputs,
                                           nullptr) >= 0 &&
                  avfilter_graph_config(m_graph, nullptr) >= 0;
        avfilter_inout_free(&input);
        avfilter_inout_free(&outputs);
        m_frame = av_frame_alloc();
    }
    ~SlideshowGraph() {
        av_frame_free(&m_frame);
        avfilter_graph_free(&m_graph);
    }

    // Feeds each scaled photo once, then pulls every frame; the number of frames.
    int Run(const std::vector<const AVFrame*>& photos) {
        if (!m_ready) return 0;
        for (int k = 0; k < kPhotos; ++k) {
            if (av_buffersrc_write_frame(m_sources[k], photos[k]) < 0 ||
                av_buffersrc_write_frame(m_sources[k], nullptr) < 0)
                return 0;
        }
        int frames = 0;
        while (av_buffersink_get_frame(m_sink, m_frame) >= 0) {
            benchmark::DoNotOptimize(m_frame->data[0]);
            av_frame_unref(m_frame);
            ++frames;
        }
        return frames;
    }

private:
    AVFilterGraph* m_graph = nullptr;
    std::vector<AVFilterContext*> m_sources;
    AVFilterContext* m_sink = nullptr;
    AVFrame* m_frame = nullptr;
    bool m_ready = false;
};

void SlideshowAnchor(benchmark::State& state) {
    std::vector<AVFrame*> photos;
    for (OwnedPicture& picture : Shared().decoded) photos.push_back(FrameOf(picture.get()));
    std::vector<std::unique_ptr<bench::FilterGraph>> scalers;
    for (std::size_t k = 0; k < photos.size(); ++k)
        scalers.push_back(std::make_unique<bench::FilterGraph>(
            kPhotoWidth, kPhotoHeight, AV_PIX_FMT_BGRA,
            std::vector<bench::FilterStep>{{"scale", "1920:1080"}, {"format", "yuv420p"}}));
    std::int64_t frames = 0;
    for (auto _ : state) {
        std::vector<AVFrame*> scaled;
        for (std::size_t k = 0; k < photos.size(); ++k) {
            scalers[k]->Restart();
            scalers[k]->Feed(photos[k], true);
            scaled.push_back(av_frame_clone(scalers[k]->Take()));
        }
        SlideshowGraph graph(RenderThreads());
        const int made = graph.Run({scaled.begin(), scaled.end()});
        for (AVFrame*& frame : scaled) av_frame_free(&frame);
        // Each xfade of the chain loses about one frame at its offset (1507 of the slideshow's
        // 1525): the anchor's rate counts the frames it made.
        if (made < kTotalFrames - kPhotos) {
            const std::string error = "the graph made " + std::to_string(made) + " frames";
            state.SkipWithError(error.c_str());
            break;
        }
        frames += made;
    }
    for (AVFrame*& frame : photos) av_frame_free(&frame);
    state.SetItemsProcessed(frames);
    bench::Anchor(state, "FFmpeg scale, zoompan, xfade");
}

}  // namespace

BENCHMARK(SlideshowOurs)
    ->Name("Slideshow1080p/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK(SlideshowAnchor)
    ->Name("Slideshow1080p/anchor")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK(LayersOurs)
    ->Name("Layers1080p/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
