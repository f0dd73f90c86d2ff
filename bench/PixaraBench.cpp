// The image library beside the libraries that do the same work, at the sizes the product works
// with: YUV 4:2:0 conversion of a 1080p frame (and the object base's exact conversion), scaling a
// 12-megapixel photo to 1080p, drawing a full frame turned and scaled (a motion's step), blending
// and blurring a frame, and decoding a camera-like 12-megapixel JPEG. Anchors: libyuv for the
// pixel work, TurboJPEG for the decoding. Every buffer is made once, before the timed loop; the
// pictures are camera-like photos, made once per process. Run with scripts/bench PixaraBench.
#include <benchmark/benchmark.h>
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <libyuv/planar_functions.h>
#include <libyuv/scale_argb.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "base/picture/YuvConversion.h"
#include "pixara/Pixara.h"

namespace {

constexpr int kFrameWidth = 1920, kFrameHeight = 1080;
constexpr int kPhotoWidth = 4000, kPhotoHeight = 3000;

// A picture with smooth gradients and some noise, like a photo; alpha 255.
PixImage* PhotoLike(int width, int height) {
    PixImage* picture = PixCreate();
    PixSetSize(picture, width, height, 32);
    std::mt19937 random(7);
    BYTE* pixels = PixBits(picture);
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) {
            BYTE* pixel = pixels + static_cast<std::size_t>(row) * width * 4 + 4 * x;
            const int noise = static_cast<int>(random() % 24);
            pixel[0] = static_cast<BYTE>((x * 255 / width + noise) & 0xFF);
            pixel[1] = static_cast<BYTE>((row * 255 / height + noise) & 0xFF);
            pixel[2] = static_cast<BYTE>(((x + row) * 127 / (width + height) + noise) & 0xFF);
            pixel[3] = 255;
        }
    return picture;
}

PixImage* CameraFrame() {
    static const OwnedPicture frame = bench::CameraLikePhoto(kFrameWidth, kFrameHeight, 1);
    return frame.get();
}

PixImage* CameraPhoto() {
    static const OwnedPicture photo = bench::CameraLikePhoto(kPhotoWidth, kPhotoHeight, 2);
    return photo.get();
}

// A working copy of a picture, for a measure that draws into it.
OwnedPicture CopyOf(PixImage* picture) {
    OwnedPicture copy(PixCreate());
    PixCopy(copy.get(), picture);
    return copy;
}

// --- YUV 4:2:0 ---------------------------------------------------------------------------------
// Planes top-down; the pictures are bottom-up, so libyuv reads them with a negative height.

struct Planes {
    std::vector<BYTE> y, u, v;
    Planes()
        : y(kFrameWidth * kFrameHeight),
          u(kFrameWidth / 2 * kFrameHeight / 2),
          v(kFrameWidth / 2 * kFrameHeight / 2) {}
    // The planes of a frame, to convert back.
    explicit Planes(PixImage* frame) : Planes() {
        PixToYuv420(y.data(), kFrameWidth, u.data(), kFrameWidth / 2, v.data(), kFrameWidth / 2,
                    frame);
    }
};

void ArgbToI420(benchmark::State& state) {
    PixImage* frame = CameraFrame();
    Planes planes;
    for (auto _ : state)
        PixToYuv420(planes.y.data(), kFrameWidth, planes.u.data(), kFrameWidth / 2, planes.v.data(),
                    kFrameWidth / 2, frame);
}
BENCHMARK(ArgbToI420)->Name("ArgbToI420_1080p/ours")->Unit(benchmark::kMillisecond);

void ArgbToI420_Libyuv(benchmark::State& state) {
    bench::Anchor(state, "libyuv");
    PixImage* frame = CameraFrame();
    Planes planes;
    for (auto _ : state)
        libyuv::ARGBToI420(PixBits(frame), kFrameWidth * 4, planes.y.data(), kFrameWidth,
                           planes.u.data(), kFrameWidth / 2, planes.v.data(), kFrameWidth / 2,
                           kFrameWidth, -kFrameHeight);
}
BENCHMARK(ArgbToI420_Libyuv)->Name("ArgbToI420_1080p/anchor")->Unit(benchmark::kMillisecond);
// The object base's conversion rounds every sample exactly; libyuv's is the nearest library call.
BENCHMARK(ArgbToI420_Libyuv)->Name("ArgbToI420Exact_1080p/anchor")->Unit(benchmark::kMillisecond);

void ArgbToI420Exact(benchmark::State& state) {
    PixImage* frame = CameraFrame();
    Planes planes;
    for (auto _ : state)
        ConvertBitmapToYUV420(PixHeader(frame), planes.y.data(), planes.u.data(), planes.v.data(),
                              kFrameWidth, kFrameWidth / 2, kFrameWidth / 2, PixBits(frame));
}
BENCHMARK(ArgbToI420Exact)->Name("ArgbToI420Exact_1080p/ours")->Unit(benchmark::kMillisecond);

void I420ToArgb(benchmark::State& state) {
    OwnedPicture frame = CopyOf(CameraFrame());
    const Planes planes(frame.get());
    for (auto _ : state)
        PixFromYuv420(frame.get(), planes.y.data(), kFrameWidth, planes.u.data(), kFrameWidth / 2,
                      planes.v.data(), kFrameWidth / 2);
}
BENCHMARK(I420ToArgb)->Name("I420ToArgb_1080p/ours")->Unit(benchmark::kMillisecond);

void I420ToArgb_Libyuv(benchmark::State& state) {
    bench::Anchor(state, "libyuv");
    OwnedPicture frame = CopyOf(CameraFrame());
    const Planes planes(frame.get());
    for (auto _ : state)
        libyuv::I420ToARGB(planes.y.data(), kFrameWidth, planes.u.data(), kFrameWidth / 2,
                           planes.v.data(), kFrameWidth / 2, PixBits(frame.get()), kFrameWidth * 4,
                           kFrameWidth, -kFrameHeight);
}
BENCHMARK(I420ToArgb_Libyuv)->Name("I420ToArgb_1080p/anchor")->Unit(benchmark::kMillisecond);

// --- Scaling a photo to a frame ----------------------------------------------------------------
// Filter 0 samples bilinearly in one step, as libyuv's bilinear filter; filter 1 first halves
// with 2 x 2 averages, the work of libyuv's box filter.

void Scale12MpTo1080p(benchmark::State& state, INT filter) {
    PixImage* photo = CameraPhoto();
    OwnedPicture frame = NewPicture(kFrameWidth, kFrameHeight);
    for (auto _ : state) PixScale(photo, frame.get(), filter);
}
BENCHMARK_CAPTURE(Scale12MpTo1080p, bilinear, 0)
    ->Name("Scale12MpTo1080p/ours")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Scale12MpTo1080p, averaged, 1)
    ->Name("Scale12MpTo1080pAveraged/ours")
    ->Unit(benchmark::kMillisecond);

void Scale12MpTo1080p_Libyuv(benchmark::State& state, libyuv::FilterMode filter) {
    bench::Anchor(state, "libyuv");
    PixImage* photo = CameraPhoto();
    OwnedPicture frame = NewPicture(kFrameWidth, kFrameHeight);
    for (auto _ : state)
        libyuv::ARGBScale(PixBits(photo), kPhotoWidth * 4, kPhotoWidth, kPhotoHeight,
                          PixBits(frame.get()), kFrameWidth * 4, kFrameWidth, kFrameHeight, filter);
}
BENCHMARK_CAPTURE(Scale12MpTo1080p_Libyuv, bilinear, libyuv::kFilterBilinear)
    ->Name("Scale12MpTo1080p/anchor")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Scale12MpTo1080p_Libyuv, box, libyuv::kFilterBox)
    ->Name("Scale12MpTo1080pAveraged/anchor")
    ->Unit(benchmark::kMillisecond);

// A photo drawn turned and scaled onto a 1080p frame at a fractional position, as a motion draws
// its frames: upright (each row reads the same source columns) and turned by 7.5 degrees.
void DrawRotated1080p(benchmark::State& state, double degrees) {
    PixImage* frame = PhotoLike(kFrameWidth, kFrameHeight);
    PixImage* canvas = PixNewImage(kFrameWidth, kFrameHeight, 1);
    for (auto _ : state) PixDrawRotated(canvas, frame, degrees, 3.25, -2.5, 1.08, 1.08);
    PixFree(canvas);
    PixFree(frame);
}
BENCHMARK_CAPTURE(DrawRotated1080p, upright, 0.0)
    ->Name("DrawRotated1080pUpright/ours")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawRotated1080p, turned, 7.5)
    ->Name("DrawRotated1080pTurned/ours")
    ->Unit(benchmark::kMillisecond);

// --- Blending an overlay onto a frame ----------------------------------------------------------
// The overlay is a camera-like photo fading in from left to right: its alpha climbs from 0 to 255
// across the width, so nearly every pixel is translucent and neither side skips work. Both sides
// blend into the frame in place; the frame stays opaque, so every pass costs the same.
//
// Ours takes straight (not premultiplied) alpha with an opacity: the source weighs
// alpha x opacity, and each colour becomes source x weight + frame x (1 - weight). libyuv's
// ARGBBlend takes premultiplied colours (source + frame x (1 - alpha)) and makes alpha 255, so
// the anchor first does what ours does inside: ARGBShade scales alpha by the opacity (the colours
// by 255/255, when the opacity is below 100) and ARGBAttenuate multiplies the colours by that
// alpha, into a scratch picture made once.

constexpr int kOverlaySeed = 3;

PixImage* FadingOverlay() {
    static const OwnedPicture overlay = [] {
        OwnedPicture picture = bench::CameraLikePhoto(kFrameWidth, kFrameHeight, kOverlaySeed);
        for (int row = 0; row < kFrameHeight; ++row) {
            BYTE* pixels = PixBits(picture.get()) + static_cast<std::size_t>(row) * kFrameWidth * 4;
            for (int x = 0; x < kFrameWidth; ++x)
                pixels[4 * x + 3] = static_cast<BYTE>(x * 255 / (kFrameWidth - 1));
        }
        return picture;
    }();
    return overlay.get();
}

// What PixBlend makes of an opacity in percent.
std::uint32_t AlphaOfPercent(INT percent) {
    return static_cast<std::uint32_t>(percent * 255 + 50) / 100;
}

void Blend1080p(benchmark::State& state, INT opacity) {
    bench::GoalRatio(state, 1.5);
    OwnedPicture frame = CopyOf(CameraFrame());
    PixImage* overlay = FadingOverlay();
    for (auto _ : state) PixBlend(frame.get(), overlay, opacity);
}
BENCHMARK_CAPTURE(Blend1080p, opacity100, 100)
    ->Name("Blend1080pOpacity100/ours")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Blend1080p, opacity70, 70)
    ->Name("Blend1080pOpacity70/ours")
    ->Unit(benchmark::kMillisecond);

void Blend1080p_Libyuv(benchmark::State& state, INT opacity) {
    bench::Anchor(state, "libyuv");
    OwnedPicture frame = CopyOf(CameraFrame());
    OwnedPicture premultiplied = NewPicture(kFrameWidth, kFrameHeight);
    PixImage* overlay = FadingOverlay();
    constexpr int stride = kFrameWidth * 4;
    BYTE* scratch = PixBits(premultiplied.get());
    const std::uint32_t shade = AlphaOfPercent(opacity) << 24 | 0xFFFFFF;
    for (auto _ : state) {
        const BYTE* source = PixBits(overlay);
        if (opacity < 100) {
            libyuv::ARGBShade(source, stride, scratch, stride, kFrameWidth, kFrameHeight, shade);
            source = scratch;
        }
        libyuv::ARGBAttenuate(source, stride, scratch, stride, kFrameWidth, kFrameHeight);
        libyuv::ARGBBlend(scratch, stride, PixBits(frame.get()), stride, PixBits(frame.get()),
                          stride, kFrameWidth, kFrameHeight);
    }
}
BENCHMARK_CAPTURE(Blend1080p_Libyuv, opacity100, 100)
    ->Name("Blend1080pOpacity100/anchor")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Blend1080p_Libyuv, opacity70, 70)
    ->Name("Blend1080pOpacity70/anchor")
    ->Unit(benchmark::kMillisecond);

// --- Blurring a frame --------------------------------------------------------------------------
// Both take the box mean over the (2 radius + 1)^2 square clipped to the picture; ours truncates,
// libyuv multiplies by a reciprocal. libyuv needs a table of running sums, made once.

constexpr int kBlurRadius = 8;

void Blur1080pRadius8(benchmark::State& state) {
    PixImage* frame = CameraFrame();
    OwnedPicture blurred = NewPicture(kFrameWidth, kFrameHeight);
    for (auto _ : state) PixBlur(blurred.get(), frame, kBlurRadius);
}
BENCHMARK(Blur1080pRadius8)->Name("Blur1080pRadius8/ours")->Unit(benchmark::kMillisecond);

void Blur1080pRadius8_Libyuv(benchmark::State& state) {
    bench::Anchor(state, "libyuv");
    PixImage* frame = CameraFrame();
    OwnedPicture blurred = NewPicture(kFrameWidth, kFrameHeight);
    std::vector<std::int32_t> sums(static_cast<std::size_t>(kFrameWidth) * 4 * (kFrameHeight + 1));
    for (auto _ : state)
        libyuv::ARGBBlur(PixBits(frame), kFrameWidth * 4, PixBits(blurred.get()), kFrameWidth * 4,
                         sums.data(), kFrameWidth * 4, kFrameWidth, kFrameHeight, kBlurRadius);
}
BENCHMARK(Blur1080pRadius8_Libyuv)->Name("Blur1080pRadius8/anchor")->Unit(benchmark::kMillisecond);

// --- Decoding a 12-megapixel JPEG --------------------------------------------------------------
// A camera-like photo at quality 95 (about 5 MB, as a camera's), written once to the temporary
// folder. Both sides read the file and decode it bottom-up into B, G, R, A: PixLoad reads into
// and decodes into memory of its own each call (the allocator is kept warm by scripts/bench); the
// anchor reads and decodes into buffers made once.

const std::string& PhotoJpegPath() {
    static const std::string path = [] {
        const std::string file = (std::filesystem::temp_directory_path() /
                                  ("pixara-bench-" + std::to_string(::getpid()) + ".jpg"))
                                     .string();
        if (!bench::WriteJpeg(file, CameraPhoto()))
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
        std::atexit([] { std::filesystem::remove(PhotoJpegPath()); });
        return file;
    }();
    return path;
}

void DecodeJpeg12Mp(benchmark::State& state) {
    const std::string& path = PhotoJpegPath();
    const std::u16string wide(path.begin(), path.end());
    OwnedPicture picture(PixCreate());
    for (auto _ : state)
        if (!PixLoad(picture.get(), wide.c_str())) {
            state.SkipWithError("PixLoad failed");
            break;
        }
}
BENCHMARK(DecodeJpeg12Mp)->Name("DecodeJpeg12Mp/ours")->Unit(benchmark::kMillisecond);

// Reads the whole file into `bytes`; false when it cannot.
bool ReadInto(const std::string& path, std::vector<unsigned char>& bytes) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               std::fclose);
    return file && std::fread(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
}

// The flags the image library decodes with.
constexpr int kDecodeFlags = TJFLAG_BOTTOMUP | TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;

void DecodeJpeg12Mp_TurboJpeg(benchmark::State& state) {
    bench::Anchor(state, "TurboJPEG");
    const std::string& path = PhotoJpegPath();
    const std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitDecompress(), tjDestroy);
    std::vector<unsigned char> bytes(std::filesystem::file_size(path));
    std::vector<unsigned char> pixels(static_cast<std::size_t>(kPhotoWidth) * kPhotoHeight * 4);
    for (auto _ : state) {
        int width = 0, height = 0, subsampling = 0, colourspace = 0;
        if (!ReadInto(path, bytes) ||
            tjDecompressHeader3(handle.get(), bytes.data(), bytes.size(), &width, &height,
                                &subsampling, &colourspace) != 0 ||
            width != kPhotoWidth || height != kPhotoHeight ||
            tjDecompress2(handle.get(), bytes.data(), bytes.size(), pixels.data(), width, width * 4,
                          height, TJPF_BGRA, kDecodeFlags) != 0) {
            state.SkipWithError("TurboJPEG failed");
            break;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(DecodeJpeg12Mp_TurboJpeg)->Name("DecodeJpeg12Mp/anchor")->Unit(benchmark::kMillisecond);

}  // namespace
