// One transition frame at 1920x1080 for every transition of the shipped modules, each beside
// FFmpeg's xfade filter drawing a comparable transition on the same pictures, in the same run:
// measure "Transition/<id> <name>", ours and the anchor. One thread each; each side reuses its
// pictures and output frames across iterations (xfade takes its output from its own frame pool).
// xfade works on planar GBRA, so it is given the pictures in that form once, outside the timing;
// neither side converts pixels while timed. Ours draws positions 1..99 of 100 in turn, xfade the
// 100 frames of a 4-second transition in turn (a new graph for each transition, outside the
// timing), as many as the run takes. Reported as the mean time per frame. Run with
// scripts/bench MorphisBench.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "morphis/Morphis.h"
#include "win/codepage.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFramesPerCycle = 100;

// A photo-like test picture: smooth colour gradients with fine detail.
std::vector<std::uint32_t> MakePicture(int seed) {
    std::vector<std::uint32_t> pixels(std::size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const auto r = static_cast<std::uint32_t>(128 + 120 * std::sin(x * 0.004 + seed));
            const auto g = static_cast<std::uint32_t>(128 + 120 * std::cos(y * 0.006 + seed));
            const auto b = static_cast<std::uint32_t>(((x ^ y) * (seed + 3)) & 0xFF);
            pixels[std::size_t(y) * kWidth + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
    return pixels;
}

const std::vector<std::uint32_t>& PictureA() {
    static const std::vector<std::uint32_t> picture = MakePicture(1);
    return picture;
}
const std::vector<std::uint32_t>& PictureB() {
    static const std::vector<std::uint32_t> picture = MakePicture(2);
    return picture;
}

void OurTransition(benchmark::State& state, TransitionParam param) {
    std::vector<std::uint32_t> a = PictureA(), b = PictureB();
    std::vector<std::uint32_t> out(a.size());
    const TransitionFrames frames{{a.data(), kWidth, kHeight, kWidth * 4, 0, 0},
                                  {b.data(), kWidth, kHeight, kWidth * 4, 0, 0},
                                  {out.data(), kWidth, kHeight, kWidth * 4, 0, 0}};
    std::uint32_t position = 0;
    for (auto _ : state) {
        position = position % (kFramesPerCycle - 1) + 1;
        if (CalcTransitionEffect(&frames, &param, position, kFramesPerCycle) == 0) {
            state.SkipWithError("the transition drew nothing");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
}

AVFrame* PlanarFrame(const std::vector<std::uint32_t>& pixels) {
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_GBRAP;
    frame->width = kWidth;
    frame->height = kHeight;
    if (av_frame_get_buffer(frame, 0) < 0) throw std::runtime_error("no frame");
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t p = pixels[std::size_t(y) * kWidth + x];
            frame->data[0][y * frame->linesize[0] + x] = (p >> 8) & 0xFF;   // G
            frame->data[1][y * frame->linesize[1] + x] = p & 0xFF;          // B
            frame->data[2][y * frame->linesize[2] + x] = (p >> 16) & 0xFF;  // R
            frame->data[3][y * frame->linesize[3] + x] = p >> 24;           // A
        }
    }
    return frame;
}

// buffer (A), buffer (B) -> xfade -> buffersink, on one thread.
class XFadeGraph {
public:
    explicit XFadeGraph(const std::string& transition) : m_transition(transition) { Build(); }
    ~XFadeGraph() { avfilter_graph_free(&m_graph); }

    void Build() {
        avfilter_graph_free(&m_graph);
        m_graph = avfilter_graph_alloc();
        m_graph->nb_threads = 1;
        const std::string source = "video_size=" + std::to_string(kWidth) + "x" +
                                   std::to_string(kHeight) +
                                   ":pix_fmt=" + std::to_string(AV_PIX_FMT_GBRAP) +
                                   ":time_base=1/25:frame_rate=25/1:pixel_aspect=1/1";
        const std::string fade = "transition=" + m_transition + ":duration=4:offset=0";
        AVFilterContext* xfade = nullptr;
        if (avfilter_graph_create_filter(&m_a, avfilter_get_by_name("buffer"), "a", source.c_str(),
                                         nullptr, m_graph) < 0 ||
            avfilter_graph_create_filter(&m_b, avfilter_get_by_name("buffer"), "b", source.c_str(),
                                         nullptr, m_graph) < 0 ||
            avfilter_graph_create_filter(&xfade, avfilter_get_by_name("xfade"), "x", fade.c_str(),
                                         nullptr, m_graph) < 0 ||
            avfilter_graph_create_filter(&m_sink, avfilter_get_by_name("buffersink"), "out",
                                         nullptr, nullptr, m_graph) < 0 ||
            avfilter_link(m_a, 0, xfade, 0) < 0 || avfilter_link(m_b, 0, xfade, 1) < 0 ||
            avfilter_link(xfade, 0, m_sink, 0) < 0 || avfilter_graph_config(m_graph, nullptr) < 0) {
            throw std::runtime_error("xfade graph for " + m_transition);
        }
        m_pts = 0;
    }

    bool CycleEnded() const { return m_pts >= kFramesPerCycle; }

    // Feeds one frame of each picture and takes the frame xfade makes of them.
    bool DrawFrame(AVFrame* a, AVFrame* b, AVFrame* out) {
        a->pts = b->pts = m_pts++;
        if (av_buffersrc_write_frame(m_a, a) < 0 || av_buffersrc_write_frame(m_b, b) < 0) {
            return false;
        }
        const int result = av_buffersink_get_frame(m_sink, out);
        if (result >= 0) av_frame_unref(out);
        return result >= 0 || result == AVERROR(EAGAIN);
    }

private:
    std::string m_transition;
    AVFilterGraph* m_graph = nullptr;
    AVFilterContext* m_a = nullptr;
    AVFilterContext* m_b = nullptr;
    AVFilterContext* m_sink = nullptr;
    std::int64_t m_pts = 0;
};

void XFadeTransition(benchmark::State& state, std::string transition) {
    bench::Anchor(state, ("xfade " + transition).c_str());
    AVFrame* a = PlanarFrame(PictureA());
    AVFrame* b = PlanarFrame(PictureB());
    AVFrame* out = av_frame_alloc();
    XFadeGraph graph(transition);
    for (auto _ : state) {
        if (graph.CycleEnded()) {
            state.PauseTiming();
            graph.Build();
            state.ResumeTiming();
        }
        if (!graph.DrawFrame(a, b, out)) {
            state.SkipWithError("xfade failed");
            break;
        }
    }
    av_frame_free(&out);
    av_frame_free(&b);
    av_frame_free(&a);
}

// The xfade transition that does most nearly what each of ours does.
const std::map<std::int32_t, const char*> kComparable = {
    {0, "fade"},        {1, "fadeblack"},   {2, "fadewhite"},    {3, "dissolve"},
    {4, "smoothright"}, {5, "smoothleft"},  {6, "smoothdown"},   {7, "smoothup"},
    {8, "circleclose"}, {9, "circleopen"},  {10, "circleopen"},  {11, "radial"},
    {12, "rectcrop"},   {13, "vertopen"},   {14, "vertclose"},   {15, "hlslice"},
    {16, "vuslice"},    {17, "pixelize"},   {300, "slideright"}, {301, "slideleft"},
    {302, "slidedown"}, {303, "slideup"},   {304, "slideright"}, {305, "slideleft"},
    {306, "slidedown"}, {307, "slideup"},   {308, "wiperight"},  {309, "wipeleft"},
    {310, "wipedown"},  {311, "wipeup"},    {312, "diagbr"},     {313, "diagbl"},
    {314, "diagtr"},    {315, "diagtl"},    {316, "slideleft"},  {317, "slideright"},
    {318, "slideup"},   {319, "slidedown"}, {600, "squeezeh"},   {601, "squeezeh"},
    {602, "squeezeh"},  {603, "squeezeh"},  {604, "zoomin"},     {605, "zoomin"},
    {606, "squeezeh"},  {607, "vertopen"},
};

}  // namespace

int main(int argc, char** argv) {
    if (InitMorphis(nullptr) == 0 || GetTransitionCount() < 2) {
        std::fprintf(stderr, "no transitions: build the modules first\n");
        return 1;
    }
    for (std::int32_t index = 1; index < GetTransitionCount(); ++index) {
        TransitionInfo* info = nullptr;
        GetTransitionInfo(index, &info);
        char label[16];
        std::snprintf(label, sizeof label, "%03d ", info->id);
        const std::string name = label + win::Utf16ToUtf8(info->name);
        const std::string measure = "Transition/" + name;
        benchmark::RegisterBenchmark((measure + "/ours").c_str(), OurTransition,
                                     TransitionParam{info->id, info->param1, info->param2})
            ->Unit(benchmark::kMillisecond);
        const auto comparable = kComparable.find(info->id);
        if (comparable == kComparable.end()) continue;
        benchmark::RegisterBenchmark((measure + "/anchor").c_str(), XFadeTransition,
                                     std::string(comparable->second))
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DeInitMorphis();
    return 0;
}
