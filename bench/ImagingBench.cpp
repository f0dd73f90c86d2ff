// The main program's imaging at 1920x1080 beside libraries doing the same work in the same run:
// the row blends against libyuv's ARGBBlend; a 96x96 skin image with 24-pixel margins drawn
// over the whole frame, opaque (against libyuv's ARGBScale without filtering) and with per-pixel
// alpha (against that scale plus ARGBBlend); and the octree quantizer with its Stucki dither on
// a camera-like photo against FFmpeg's palettegen (255 colours) and paletteuse (sierra2 dither)
// in-process. The quantizer's side reports both PSNRs and the process's peak memory; the GIF
// writer of the quantized picture is timed on its own. Run with scripts/bench ImagingBench.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "kqcontrols/BmpUtils.h"
#include "kqcontrols/ColorBlend.h"
#include "kqcontrols/ImagingUnits.h"
#include "kqcontrols/Quantizer.h"
#include "pixara/Pixara.h"

#include <libyuv.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
}

#include <sys/resource.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Every full-frame buffer here is packed at kWidth * 4 = 7680 bytes a row with no padding,
// 8,294,400 bytes in all. The whole-section copies and the strides given to libyuv rely on that.
// The benchmark names spell out 1080p, so they do not follow a change of these values.
constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kSkin = 96, kMargin = 24;

// The units are built by the first call and live until the process exits; later calls do nothing.
// The benchmarks of the program's own imaging call this before their first drawing, outside the
// timed loop.
void StartUnits() {
    static TImagingUnits units;
}

// The camera-like photo as top-down 32-bit rows; `alphaRamp` gives its pixels varied alpha.
std::vector<std::uint32_t> Photo(int width, int height, unsigned seed, bool alphaRamp) {
    OwnedPicture photo = bench::CameraLikePhoto(width, height, seed);
    std::vector<std::uint32_t> pixels(std::size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        // The picture keeps its bottom row first in memory, so row y from the top is memory row
        // height - 1 - y: with 1080 rows, y = 0 reads row 1079. Widening the stride to size_t
        // makes the offset a 64-bit product.
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            PixBits(photo.get()) + std::size_t(PixStride(photo.get())) * (height - 1 - y));
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel = row[x];
            // Only the alpha byte is replaced; the colours stay as they were. Pixel (0, 0) gets
            // alpha 0, (10, 5) gets 85, and (36, 2) gets 258 % 256 = 2. Because 7 and 256 share no
            // factor, any 256 neighbouring pixels of a row go through all 256 alpha values.
            if (alphaRamp)
                pixel = (pixel & 0x00FFFFFF) | std::uint32_t((x * 7 + y * 3) % 256) << 24;
            pixels[std::size_t(y) * width + x] = pixel;
        }
    }
    return pixels;
}

const std::vector<std::uint32_t>& Frame() {
    // Built on first use and then shared, so both sides of a comparison start from the same
    // pixels. Benchmarks that draw over the frame work on a copy; writing to this one would change
    // the input of those that run later.
    static const std::vector<std::uint32_t> frame = Photo(kWidth, kHeight, 3, false);
    return frame;
}
const std::vector<std::uint32_t>& Overlay() {
    static const std::vector<std::uint32_t> overlay = Photo(kWidth, kHeight, 5, true);
    return overlay;
}

// A 32-bit top-down section holding pixels, selected into a context.
class Section {
public:
    Section(int width, int height, const std::uint32_t* pixels = nullptr)
        : m_width(width), m_height(height) {
        BITMAPINFO info{};
        // The negative height asks for a top-down section, so its rows lie in the same order as
        // the vectors and Load can copy them in one block. Rows of 32-bit pixels need no padding.
        info.bmiHeader = BITMAPINFOHEADER{
            sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
        if (m_bitmap == nullptr) throw std::runtime_error("no section");
        // The bitmap that was selected before is kept because the destructor has to put it back.
        m_previous = SelectObject(m_dc, m_bitmap);
        if (pixels) Load(pixels);
    }
    ~Section() {
        // The order matters: GDI does not delete a bitmap while it is selected into a context, so
        // the old one goes back first. The memory behind m_bits belongs to the bitmap and goes
        // with it.
        SelectObject(m_dc, m_previous);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    void Load(const std::uint32_t* pixels) {
        std::memcpy(m_bits, pixels, std::size_t(m_width) * m_height * 4);
    }
    HDC Dc() const { return m_dc; }
    std::uint32_t* Bits() const { return static_cast<std::uint32_t*>(m_bits); }

private:
    int m_width, m_height;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_previous = nullptr;
    void* m_bits = nullptr;
};

void BlendRows(benchmark::State& state, bool master) {
    StartUnits();
    bench::GoalRatio(state, 2.0);
    // A private copy, blended in place. It is not reset between iterations, so each pass blends
    // over the result of the pass before.
    std::vector<std::uint32_t> dest = Frame();
    const std::vector<std::uint32_t>& source = Overlay();
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            const std::size_t row = std::size_t(y) * kWidth;
            if (master) {
                BlendPixelRowMaster(&source[row], &dest[row], kWidth, 200);
            } else {
                BlendPixelRow(&source[row], &dest[row], kWidth);
            }
        }
        benchmark::DoNotOptimize(dest.data());
    }
}
BENCHMARK_CAPTURE(BlendRows, row, false)
    ->Name("BlendPixelRow_1080p/ours")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BlendRows, master, true)
    ->Name("BlendPixelRowMaster_1080p/ours")
    ->Unit(benchmark::kMillisecond);

void BlendRows_Libyuv(benchmark::State& state) {
    bench::Anchor(state, "libyuv ARGBBlend");
    std::vector<std::uint32_t> dest = Frame();
    const std::vector<std::uint32_t>& source = Overlay();
    for (auto _ : state) {
        // One call covers the frame, with dest as both the background and the output, matching the
        // in-place row blends.
        libyuv::ARGBBlend(reinterpret_cast<const uint8_t*>(source.data()), kWidth * 4,
                          reinterpret_cast<const uint8_t*>(dest.data()), kWidth * 4,
                          reinterpret_cast<uint8_t*>(dest.data()), kWidth * 4, kWidth, kHeight);
        benchmark::DoNotOptimize(dest.data());
    }
}
BENCHMARK(BlendRows_Libyuv)->Name("BlendPixelRow_1080p/anchor")->Unit(benchmark::kMillisecond);
// The same plain blend serves as the anchor of the master variant too, so that pair compares a
// blend with the extra constant 200 against one without it.
BENCHMARK(BlendRows_Libyuv)
    ->Name("BlendPixelRowMaster_1080p/anchor")
    ->Unit(benchmark::kMillisecond);

std::vector<std::uint32_t> SkinPixels() {
    std::vector<std::uint32_t> skin = Photo(kSkin, kSkin, 9, true);
    return skin;
}

void SkinOverFrame(benchmark::State& state, int mode) {
    StartUnits();
    bench::GoalRatio(state, mode == 0 ? 1.5 : 3.0);
    const std::vector<std::uint32_t> skinPixels = SkinPixels();
    Section skin(kSkin, kSkin, skinPixels.data());
    Section frame(kWidth, kHeight, Frame().data());
    // The same margins apply to the skin and to the frame. They leave 96 - 2 * 24 = 48 pixels in
    // the middle of the skin, and 1872 x 1032 in the middle of the frame.
    const TSkinMargins margins{kMargin, kMargin, kMargin, kMargin};
    for (auto _ : state) {
        if (!DrawSkinBitmap(frame.Dc(), TRect{0, 0, kWidth, kHeight}, skin.Dc(),
                            TRect{0, 0, kSkin, kSkin}, margins, margins, BYTE(mode), clNone, 0,
                            nullptr)) {
            state.SkipWithError("DrawSkinBitmap failed");
            break;
        }
        benchmark::DoNotOptimize(frame.Bits());
    }
}
BENCHMARK_CAPTURE(SkinOverFrame, opaque, 0)
    ->Name("DrawSkinBitmap_Opaque_1080p/ours")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SkinOverFrame, alpha, 2)
    ->Name("DrawSkinBitmap_Alpha_1080p/ours")
    ->Unit(benchmark::kMillisecond);

void SkinOverFrame_Libyuv(benchmark::State& state, bool blend) {
    bench::Anchor(state, blend ? "libyuv ARGBScale + ARGBBlend" : "libyuv ARGBScale");
    const std::vector<std::uint32_t> skin = SkinPixels();
    std::vector<std::uint32_t> scaled(std::size_t(kWidth) * kHeight);
    std::vector<std::uint32_t> frame = Frame();
    for (auto _ : state) {
        // The whole skin is stretched evenly, 20 times across and 11.25 times down, with no
        // separate treatment of margins. Without blending it is written straight into the frame;
        // with blending it goes to `scaled` first, because the blend needs the frame's old pixels
        // as its background.
        libyuv::ARGBScale(reinterpret_cast<const uint8_t*>(skin.data()), kSkin * 4, kSkin, kSkin,
                          reinterpret_cast<uint8_t*>(blend ? scaled.data() : frame.data()),
                          kWidth * 4, kWidth, kHeight, libyuv::kFilterNone);
        if (blend) {
            libyuv::ARGBBlend(reinterpret_cast<const uint8_t*>(scaled.data()), kWidth * 4,
                              reinterpret_cast<const uint8_t*>(frame.data()), kWidth * 4,
                              reinterpret_cast<uint8_t*>(frame.data()), kWidth * 4, kWidth,
                              kHeight);
        }
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK_CAPTURE(SkinOverFrame_Libyuv, opaque, false)
    ->Name("DrawSkinBitmap_Opaque_1080p/anchor")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SkinOverFrame_Libyuv, alpha, true)
    ->Name("DrawSkinBitmap_Alpha_1080p/anchor")
    ->Unit(benchmark::kMillisecond);

// PSNR over red, green and blue.
double Psnr(const std::vector<std::uint32_t>& original, const std::vector<std::uint32_t>& mapped) {
    double squared = 0;
    for (std::size_t index = 0; index < original.size(); ++index) {
        // Shifts 0, 8 and 16 pick blue, green and red; alpha is left out. Both values become
        // double before the subtraction, since an unsigned difference would wrap below zero.
        for (int shift = 0; shift < 24; shift += 8) {
            const double difference =
                double((original[index] >> shift) & 0xFF) - double((mapped[index] >> shift) & 0xFF);
            squared += difference * difference;
        }
    }
    const double mean = squared / (double(original.size()) * 3);
    // Identical pictures would divide by zero, so they report a fixed 99. Otherwise a mean squared
    // error of 65.025, for example, gives 10 * log10(1000) = 30 dB.
    return mean == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mean);
}

double PeakMemoryMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes. It is the peak of the whole process since it started,
    // so benchmarks that ran earlier count towards it.
    return double(usage.ru_maxrss) / 1024.0;
}

std::unique_ptr<TGPBitmap> PhotoBitmap() {
    auto bitmap = std::make_unique<TGPBitmap>(kWidth, kHeight, PixelFormat32bppARGB);
    BitmapData data{};
    bitmap->CheckStatus(GdipBitmapLockBits(bitmap->NativeBitmap(), nullptr, ImageLockModeWrite,
                                           PixelFormat32bppARGB, &data));
    for (int y = 0; y < kHeight; ++y)
        std::memcpy(ScanLine(data, y), &Frame()[std::size_t(y) * kWidth], std::size_t(kWidth) * 4);
    GdipBitmapUnlockBits(bitmap->NativeBitmap(), &data);
    return bitmap;
}

std::vector<std::uint32_t> MappedPixels(TGPBitmap& indexed) {
    INT size = 0;
    GdipGetImagePaletteSize(indexed.Native(), &size);
    // The palette has a variable length, so its size is asked for first. 64-bit words give the
    // block suitable alignment, and the extra word rounds up: 1028 bytes (an 8-byte header and 255
    // colours) take 129 words, or 1032 bytes.
    std::vector<std::uint64_t> block(std::size_t(size) / 8 + 1);
    auto* palette = reinterpret_cast<ColorPalette*>(block.data());
    GdipGetImagePalette(indexed.Native(), palette, size);
    BitmapData data{};
    GdipBitmapLockBits(indexed.NativeBitmap(), nullptr, ImageLockModeRead, PixelFormat8bppIndexed,
                       &data);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < kHeight; ++y) {
        // Each index byte is replaced by its palette colour, which has the same 0xAARRGGBB layout
        // as Frame(), so Psnr can compare the two directly.
        for (int x = 0; x < kWidth; ++x) pixels.push_back(palette->Entries[ScanLine(data, y)[x]]);
    }
    GdipBitmapUnlockBits(indexed.NativeBitmap(), &data);
    return pixels;
}

void Quantize(benchmark::State& state) {
    StartUnits();
    bench::GoalRatio(state, 1.0);
    const std::unique_ptr<TGPBitmap> photo = PhotoBitmap();
    std::unique_ptr<TGPBitmap> indexed;
    for (auto _ : state) {
        TOctreeQuantizer quantizer(255, 8);
        // The bitmap returned is owned here, and reset frees the one from the iteration before.
        // `indexed` outlives the loop so that the last result can be measured untimed.
        indexed.reset(quantizer.Quantize(photo.get()));
        benchmark::DoNotOptimize(indexed.get());
    }
    state.counters["psnr_db"] = Psnr(Frame(), MappedPixels(*indexed));
    state.counters["peak_rss_mb"] = PeakMemoryMb();
}
BENCHMARK(Quantize)->Name("Quantize_1080p/ours")->Unit(benchmark::kMillisecond);

// buffer -> split -> palettegen -> paletteuse (with the other branch) -> buffersink.
class PaletteGraph {
public:
    PaletteGraph() {
        m_graph = avfilter_graph_alloc();
        m_graph->nb_threads = 1;
        // These values must describe the frames PhotoFrame makes: the same size and BGRA pixels.
        const std::string source =
            "video_size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
            ":pix_fmt=" + std::to_string(AV_PIX_FMT_BGRA) + ":time_base=1/25:pixel_aspect=1/1";
        if (avfilter_graph_create_filter(&m_source, avfilter_get_by_name("buffer"), "in",
                                         source.c_str(), nullptr, m_graph) < 0 ||
            avfilter_graph_create_filter(&m_sink, avfilter_get_by_name("buffersink"), "out",
                                         nullptr, nullptr, m_graph) < 0) {
            throw std::runtime_error("graph ends");
        }
        AVFilterInOut* outputs = avfilter_inout_alloc();
        AVFilterInOut* inputs = avfilter_inout_alloc();
        // The lists are named from the outside: the open output is the source's, feeding the
        // description's unlabelled input, and the open input is the sink's. The names are
        // allocated with av_strdup because avfilter_inout_free frees them.
        outputs->name = av_strdup("in");
        outputs->filter_ctx = m_source;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = m_sink;
        // The picture is split because palettegen gives its palette only after its input has
        // ended, while paletteuse needs both that palette and the picture itself.
        const char* description =
            "split[a][b];[b]palettegen=max_colors=255:stats_mode=full[p];[a][p]paletteuse=dither="
            "sierra2";
        const int parsed =
            avfilter_graph_parse_ptr(m_graph, description, &inputs, &outputs, nullptr);
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        if (parsed < 0 || avfilter_graph_config(m_graph, nullptr) < 0)
            throw std::runtime_error("palette graph");
        m_output = av_frame_alloc();
    }
    ~PaletteGraph() {
        av_frame_free(&m_output);
        avfilter_graph_free(&m_graph);
    }
    const AVFrame* Run(AVFrame* input) {
        // Adding a frame to the source takes over its reference, so a clone is given and the
        // caller's frame stays usable for the next iteration.
        AVFrame* copy = av_frame_clone(input);
        if (av_buffersrc_add_frame(m_source, copy) < 0 ||
            av_buffersrc_add_frame(m_source, nullptr) < 0)
            throw std::runtime_error("feed");
        av_frame_free(&copy);
        if (av_buffersink_get_frame(m_sink, m_output) < 0) throw std::runtime_error("no output");
        return m_output;
    }

private:
    AVFilterGraph* m_graph = nullptr;
    AVFilterContext* m_source = nullptr;
    AVFilterContext* m_sink = nullptr;
    AVFrame* m_output = nullptr;
};

AVFrame* PhotoFrame() {
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_BGRA;
    frame->width = kWidth;
    frame->height = kHeight;
    // The format and size must be set before this call, which allocates from them. It may pad the
    // rows, hence the row-by-row copy by linesize below.
    av_frame_get_buffer(frame, 0);
    for (int y = 0; y < kHeight; ++y)
        std::memcpy(frame->data[0] + std::ptrdiff_t(y) * frame->linesize[0],
                    &Frame()[std::size_t(y) * kWidth], std::size_t(kWidth) * 4);
    frame->pts = 0;
    return frame;
}

void Quantize_Ffmpeg(benchmark::State& state) {
    bench::Anchor(state, "libavfilter palettegen + paletteuse");
    AVFrame* input = PhotoFrame();
    std::vector<std::uint32_t> mapped(std::size_t(kWidth) * kHeight);
    for (auto _ : state) {
        PaletteGraph graph;
        const AVFrame* output = graph.Run(input);
        // In a palette frame data[0] holds the index bytes and data[1] the 32-bit colours. Both
        // belong to the graph's output frame, so they are expanded into `mapped` before the graph
        // is destroyed at the end of the iteration.
        const auto* palette = reinterpret_cast<const std::uint32_t*>(output->data[1]);
        for (int y = 0; y < kHeight; ++y) {
            const std::uint8_t* row = output->data[0] + std::ptrdiff_t(y) * output->linesize[0];
            for (int x = 0; x < kWidth; ++x) mapped[std::size_t(y) * kWidth + x] = palette[row[x]];
        }
        benchmark::DoNotOptimize(mapped.data());
    }
    state.counters["psnr_db"] = Psnr(Frame(), mapped);
    av_frame_free(&input);
}
BENCHMARK(Quantize_Ffmpeg)->Name("Quantize_1080p/anchor")->Unit(benchmark::kMillisecond);

void WriteGif(benchmark::State& state) {
    StartUnits();
    const std::unique_ptr<TGPBitmap> photo = PhotoBitmap();
    TOctreeQuantizer quantizer(255, 8);
    // Quantized once before the loop, so only the encoding is timed. Each iteration writes to a
    // new, empty stream.
    const std::unique_ptr<TGPBitmap> indexed(quantizer.Quantize(photo.get()));
    for (auto _ : state) {
        TMemoryStream stream;
        indexed->SaveAs(stream, ImageFormatGIF);
        benchmark::DoNotOptimize(stream.Memory());
    }
}
BENCHMARK(WriteGif)->Name("GifWrite_1080p/ours")->Unit(benchmark::kMillisecond);

}  // namespace
