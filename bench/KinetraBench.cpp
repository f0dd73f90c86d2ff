// A motion's frames at 1080p beside FFmpeg's zoompan filter doing the same move on the same
// picture, in the same run: a camera-like 12-megapixel photo, pre-scaled to 1920x1080 the way a
// renderer caches it, zoomed from 1.0 to 1.3 while its centre drifts from the middle to
// (0.45, 0.45) of the frame over 100 frames; one thread each, each drawing into frames it reuses.
// zoompan works on planar GBRA, so it is given the picture in that form once, outside the timing,
// and its frames are read in that form: neither side converts pixels while timed. Reported as
// time per frame, with the counter jitter_px: the largest frame-to-frame change of speed of a
// small marker on the picture (0 for a perfectly smooth move; whole-pixel steps show as values
// near 1). Beside them, the warp a 3-D item of a motion draws (the same picture onto a quad)
// against FFmpeg's perspective filter with linear interpolation. Run with
// scripts/bench KinetraBench.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "FilterGraph.h"
#include "MotionResourceObj.h"
#include "pixara/Pixara.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kPhotoWidth = 4000, kPhotoHeight = 3000;
constexpr int kFrames = 100;
constexpr double kEndZoom = 1.3;
constexpr double kEndCentre = 0.45;
// The marker, a soft round spot (so that its centre is measured to a small fraction of a pixel
// however it is resampled), in the cached picture's pixels from the top-left.
constexpr int kMarkerX = 1200, kMarkerY = 700, kMarkerBox = 48;
constexpr double kMarkerRadius = 4.0;

std::uint32_t* Row(PixImage* image, int rowFromTop) {
    return reinterpret_cast<std::uint32_t*>(
        PixBits(image) + std::size_t(PixStride(image)) * (PixHeight(image) - 1 - rowFromTop));
}

// The photo scaled to the frame, with the marker in a black box.
const OwnedPicture& CachedPicture() {
    static const OwnedPicture picture = [] {
        OwnedPicture photo = bench::CameraLikePhoto(kPhotoWidth, kPhotoHeight, 11);
        OwnedPicture cached = NewPicture(kWidth, kHeight);
        if (!PixScale(photo.get(), cached.get(), 1)) throw std::runtime_error("no scale");
        for (int y = kMarkerY - kMarkerBox / 2; y < kMarkerY + kMarkerBox / 2; ++y)
            for (int x = kMarkerX - kMarkerBox / 2; x < kMarkerX + kMarkerBox / 2; ++x) {
                const double dx = x + 0.5 - kMarkerX, dy = y + 0.5 - kMarkerY;
                const auto level = static_cast<std::uint32_t>(
                    255 * std::exp(-(dx * dx + dy * dy) / (2 * kMarkerRadius * kMarkerRadius)) +
                    0.5);
                Row(cached.get(), y)[x] = 0xFF000000u | level * 0x010101u;
            }
        return cached;
    }();
    return picture;
}

// The move as a motion: a straight path and two key frames.
void LoadMove(CMotionResourceObj& motion) {
    const double end = kEndCentre;
    auto point = [](double x, double y) {
        return u"<Point XPos=\"" + std::u16string(FixedText(x)) + u"\" YPos=\"" +
               std::u16string(FixedText(y)) + u"\"/>";
    };
    std::u16string text =
        u"<Motion><MotionThumbFullPath>x</MotionThumbFullPath><MotionAlians>Zoom and pan"
        u"</MotionAlians><MotionGUID>{00000000-0000-0000-0000-000000000001}</MotionGUID>"
        u"<MotionPositionList>";
    for (int k = 0; k < 4; ++k) text += point(0.5 + (end - 0.5) * k / 3, 0.5 + (end - 0.5) * k / 3);
    text +=
        u"</MotionPositionList><MotionEffectList>"
        u"<MotionEffec KeyFrame=\"0\" scaleX=\"1\" scaleY=\"1\" rotate=\"0\" alpha=\"100\"/>"
        u"<MotionEffec KeyFrame=\"1\" scaleX=\"" +
        FixedText(kEndZoom) + u"\" scaleY=\"" + FixedText(kEndZoom) +
        u"\" rotate=\"0\" alpha=\"100\"/></MotionEffectList></Motion>";
    if (FAILED(motion.Load(text.data(), 0))) throw std::runtime_error("no motion");
}

// The marker's centre in a frame (brightness-weighted, pixel centres at index + 0.5), searched
// near where the move puts it. `pixel(x, y)` gives 0xAARRGGBB from the top-left.
std::pair<double, double> MarkerCentre(int frame,
                                       const std::function<std::uint32_t(int, int)>& pixel) {
    const double t = frame / double(kFrames - 1);
    const double zoom = 1 + (kEndZoom - 1) * t, centre = 0.5 + (kEndCentre - 0.5) * t;
    const double expectedX = centre * kWidth + (kMarkerX - kWidth / 2.0) * zoom;
    const double expectedY = centre * kHeight + (kMarkerY - kHeight / 2.0) * zoom;
    double sum = 0, sumX = 0, sumY = 0;
    for (int y = int(expectedY) - 20; y < int(expectedY) + 20; ++y)
        for (int x = int(expectedX) - 20; x < int(expectedX) + 20; ++x) {
            const double level = (pixel(x, y) >> 8) & 0xFF;
            sum += level;
            sumX += level * (x + 0.5);
            sumY += level * (y + 0.5);
        }
    return {sumX / sum, sumY / sum};
}

// The largest change between the marker's steps of consecutive frames.
double Jitter(const std::vector<std::pair<double, double>>& positions) {
    double worst = 0;
    for (std::size_t i = 2; i < positions.size(); ++i) {
        const double ax = positions[i].first - 2 * positions[i - 1].first + positions[i - 2].first;
        const double ay =
            positions[i].second - 2 * positions[i - 1].second + positions[i - 2].second;
        worst = std::max(worst, std::hypot(ax, ay));
    }
    return worst;
}

void MotionFrames(benchmark::State& state) {
    const OwnedPicture& picture = CachedPicture();
    CMotionResourceObj motion;
    motion.AddRef();
    LoadMove(motion);
    OwnedPicture frame = NewPicture(kWidth, kHeight);
    std::vector<std::pair<double, double>> positions;
    for (int i = 0; i < kFrames; ++i) {
        motion.DoMotion(frame.get(), picture.get(), i, kFrames);
        positions.push_back(MarkerCentre(i, [&](int x, int y) { return Row(frame.get(), y)[x]; }));
    }
    int index = 0;
    for (auto _ : state) {
        if (FAILED(motion.DoMotion(frame.get(), picture.get(), index, kFrames))) {
            state.SkipWithError("DoMotion failed");
            break;
        }
        index = (index + 1) % kFrames;
    }
    state.counters["jitter_px"] = Jitter(positions);
    bench::GoalMilliseconds(state, 4);
}

// The cached picture as planar G, B, R, A, the form FFmpeg's filters work on, made once.
const AVFrame* PlanarPicture() {
    static AVFrame* const planar = [] {
        const OwnedPicture& picture = CachedPicture();
        AVFrame* frame = av_frame_alloc();
        frame->format = AV_PIX_FMT_GBRAP;
        frame->width = kWidth;
        frame->height = kHeight;
        if (av_frame_get_buffer(frame, 0) < 0) throw std::runtime_error("no frame");
        // Planes G, B, R, A of the 0xAARRGGBB pixels.
        static constexpr int kShift[] = {8, 0, 16, 24};
        for (int plane = 0; plane < 4; ++plane)
            for (int y = 0; y < kHeight; ++y) {
                const std::uint32_t* pixels = Row(picture.get(), y);
                std::uint8_t* bytes = frame->data[plane] + std::size_t(frame->linesize[plane]) * y;
                for (int x = 0; x < kWidth; ++x)
                    bytes[x] = static_cast<std::uint8_t>(pixels[x] >> kShift[plane]);
            }
        return frame;
    }();
    return planar;
}

// zoompan doing the move: one input frame gives kFrames output frames.
class ZoomPanGraph {
public:
    ZoomPanGraph() : m_graph(kWidth, kHeight, AV_PIX_FMT_GBRAP, "zoompan", Options()) { Restart(); }

    // The next output frame of the move.
    const AVFrame* Next() {
        ++m_made;
        return m_graph.Take();
    }
    bool MoveEnded() const { return m_made == kFrames; }

    // A new graph, fed the picture, for the next move.
    void Restart() {
        m_graph.Restart();
        if (!m_graph.Feed(PlanarPicture(), true)) throw std::runtime_error("zoompan input");
        m_made = 0;
    }

private:
    static std::string Options() {
        // The window of the input shown at zoom z puts the picture's centre at c of the frame:
        // its left edge is iw/2 - c*iw/z.
        const std::string zoom =
            "(1+" + std::to_string(kEndZoom - 1) + "*on/" + std::to_string(kFrames - 1) + ")";
        const std::string centre =
            "(0.5+" + std::to_string(kEndCentre - 0.5) + "*on/" + std::to_string(kFrames - 1) + ")";
        return "z='" + zoom + "':x='iw/2-" + centre + "*iw/" + zoom + "':y='ih/2-" + centre +
               "*ih/" + zoom + "':d=" + std::to_string(kFrames) + ":s=" + std::to_string(kWidth) +
               "x" + std::to_string(kHeight) + ":fps=25";
    }

    bench::FilterGraph m_graph;
    int m_made = 0;
};

void ZoomPanFrames(benchmark::State& state) {
    ZoomPanGraph graph;
    std::vector<std::pair<double, double>> positions;
    for (int i = 0; i < kFrames; ++i) {
        const AVFrame* frame = graph.Next();
        if (!frame) throw std::runtime_error("zoompan gave no frame");
        // The marker is grey: its green plane (the first) is all MarkerCentre reads.
        positions.push_back(MarkerCentre(i, [&](int x, int y) {
            return std::uint32_t{frame->data[0][std::size_t(frame->linesize[0]) * y + x]} << 8;
        }));
    }
    for (auto _ : state) {
        if (graph.MoveEnded()) {
            state.PauseTiming();
            graph.Restart();
            state.ResumeTiming();
        }
        if (!graph.Next()) {
            state.SkipWithError("zoompan failed");
            break;
        }
    }
    state.counters["jitter_px"] = Jitter(positions);
    bench::Anchor(state, "FFmpeg zoompan");
}

// Where a 3-D item puts the picture's corners in a frame, as FFmpeg's perspective filter names
// them: top left, top right, bottom left, bottom right, in pixels from the top-left.
constexpr double kWarpCorners[8] = {100, 50, 1800, 120, 150, 1050, 1750, 1000};

// The warp a 3-D item draws under a motion: the cached picture onto a reused frame with its
// corners at kWarpCorners.
void WarpFrames(benchmark::State& state) {
    const OwnedPicture& picture = CachedPicture();
    OwnedPicture frame = NewPicture(kWidth, kHeight);
    // The image library's quad takes the source corners (0, 0), (w, 0), (w, h), (0, h) counted
    // from the first row in memory, the bottom one.
    const double* c = kWarpCorners;
    const double quad[8] = {c[4], kHeight - c[5], c[6], kHeight - c[7],
                            c[2], kHeight - c[3], c[0], kHeight - c[1]};
    for (auto _ : state) {
        if (!PixWarp(frame.get(), picture.get(), quad)) {
            state.SkipWithError("PixWarp failed");
            break;
        }
    }
}

// FFmpeg's perspective filter drawing the same warp, interpolating linearly.
void PerspectiveFrames(benchmark::State& state) {
    const double* c = kWarpCorners;
    char options[256];
    std::snprintf(options, sizeof options,
                  "x0=%g:y0=%g:x1=%g:y1=%g:x2=%g:y2=%g:x3=%g:y3=%g:interpolation=linear:"
                  "sense=destination",
                  c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
    bench::FilterGraph graph(kWidth, kHeight, AV_PIX_FMT_GBRAP, "perspective", options);
    for (auto _ : state) {
        if (!graph.Feed(PlanarPicture()) || !graph.Take()) {
            state.SkipWithError("perspective failed");
            break;
        }
    }
    bench::Anchor(state, "FFmpeg perspective");
}

}  // namespace

BENCHMARK(MotionFrames)->Name("MotionFrame1080p/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ZoomPanFrames)->Name("MotionFrame1080p/anchor")->Unit(benchmark::kMillisecond);
BENCHMARK(WarpFrames)->Name("Warp1080p/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PerspectiveFrames)->Name("Warp1080p/anchor")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
