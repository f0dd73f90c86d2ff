// The image library against the library calls it wraps, at the sizes the product works with:
// YUV 4:2:0 conversion of a 1080p frame (and the object base's exact conversion), scaling a
// 12-megapixel photo to 1080p, drawing a full frame turned and scaled (a motion's step), blending,
// blurring, and decoding a 12-megapixel JPEG. Run with scripts/bench PixaraBench.
#include <benchmark/benchmark.h>
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <libyuv/scale_argb.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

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

void ArgbToI420_Pixara(benchmark::State& state) {
    PixImage* frame = PhotoLike(kFrameWidth, kFrameHeight);
    Planes planes;
    for (auto _ : state)
        PixToYuv420(planes.y.data(), kFrameWidth, planes.u.data(), kFrameWidth / 2, planes.v.data(),
                    kFrameWidth / 2, frame);
    PixFree(frame);
}
BENCHMARK(ArgbToI420_Pixara)->Unit(benchmark::kMillisecond);

void ArgbToI420_Libyuv(benchmark::State& state) {
    PixImage* frame = PhotoLike(kFrameWidth, kFrameHeight);
    Planes planes;
    for (auto _ : state)
        libyuv::ARGBToI420(PixBits(frame), kFrameWidth * 4, planes.y.data(), kFrameWidth,
                           planes.u.data(), kFrameWidth / 2, planes.v.data(), kFrameWidth / 2,
                           kFrameWidth, -kFrameHeight);
    PixFree(frame);
}
BENCHMARK(ArgbToI420_Libyuv)->Unit(benchmark::kMillisecond);

void ArgbToI420_ObjectBaseExact(benchmark::State& state) {
    PixImage* frame = PhotoLike(kFrameWidth, kFrameHeight);
    Planes planes;
    for (auto _ : state)
        ConvertBitmapToYUV420(PixHeader(frame), planes.y.data(), planes.u.data(), planes.v.data(),
                              kFrameWidth, kFrameWidth / 2, kFrameWidth / 2, PixBits(frame));
    PixFree(frame);
}
BENCHMARK(ArgbToI420_ObjectBaseExact)->Unit(benchmark::kMillisecond);

void I420ToArgb_Pixara(benchmark::State& state) {
    PixImage* frame = PhotoLike(kFrameWidth, kFrameHeight);
    const Planes planes(frame);
    for (auto _ : state)
        PixFromYuv420(frame, planes.y.data(), kFrameWidth, planes.u.data(), kFrameWidth / 2,
                      planes.v.data(), kFrameWidth / 2);
    PixFree(frame);
}
BENCHMARK(I420ToArgb_Pixara)->Unit(benchmark::kMillisecond);

void I420ToArgb_Libyuv(benchmark::State& state) {
    PixImage* frame = PhotoLike(kFrameWidth, kFrameHeight);
    const Planes planes(frame);
    for (auto _ : state)
        libyuv::I420ToARGB(planes.y.data(), kFrameWidth, planes.u.data(), kFrameWidth / 2,
                           planes.v.data(), kFrameWidth / 2, PixBits(frame), kFrameWidth * 4,
                           kFrameWidth, -kFrameHeight);
    PixFree(frame);
}
BENCHMARK(I420ToArgb_Libyuv)->Unit(benchmark::kMillisecond);

void Scale12MpTo1080p_Pixara(benchmark::State& state) {
    PixImage* photo = PhotoLike(kPhotoWidth, kPhotoHeight);
    PixImage* frame = PixCreate();
    PixSetSize(frame, kFrameWidth, kFrameHeight, 32);
    const INT filter = static_cast<INT>(state.range(0));
    for (auto _ : state) PixScale(photo, frame, filter);
    PixFree(frame);
    PixFree(photo);
}
BENCHMARK(Scale12MpTo1080p_Pixara)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void Scale12MpTo1080p_Libyuv(benchmark::State& state) {
    PixImage* photo = PhotoLike(kPhotoWidth, kPhotoHeight);
    PixImage* frame = PixCreate();
    PixSetSize(frame, kFrameWidth, kFrameHeight, 32);
    for (auto _ : state)
        libyuv::ARGBScale(PixBits(photo), kPhotoWidth * 4, kPhotoWidth, kPhotoHeight,
                          PixBits(frame), kFrameWidth * 4, kFrameWidth, kFrameHeight,
                          libyuv::kFilterBilinear);
    PixFree(frame);
    PixFree(photo);
}
BENCHMARK(Scale12MpTo1080p_Libyuv)->Unit(benchmark::kMillisecond);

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

void Blend1080p_Pixara(benchmark::State& state) {
    PixImage* frame = PhotoLike(kFrameWidth, kFrameHeight);
    PixImage* overlay = PhotoLike(kFrameWidth, kFrameHeight);
    for (auto _ : state) PixBlend(frame, overlay, 70);
    PixFree(overlay);
    PixFree(frame);
}
BENCHMARK(Blend1080p_Pixara)->Unit(benchmark::kMillisecond);

void Blur1080pRadius8_Pixara(benchmark::State& state) {
    PixImage* frame = PhotoLike(kFrameWidth, kFrameHeight);
    PixImage* blurred = PixCreate();
    for (auto _ : state) PixBlur(blurred, frame, 8);
    PixFree(blurred);
    PixFree(frame);
}
BENCHMARK(Blur1080pRadius8_Pixara)->Unit(benchmark::kMillisecond);

// A 12-megapixel JPEG at quality 90, written once to the temporary folder.
const std::string& PhotoJpegPath() {
    static const std::string path = [] {
        const std::string file = (std::filesystem::temp_directory_path() /
                                  ("pixara-bench-" + std::to_string(::getpid()) + ".jpg"))
                                     .string();
        PixImage* photo = PhotoLike(kPhotoWidth, kPhotoHeight);
        const std::u16string wide(file.begin(), file.end());
        PixSave(photo, wide.c_str());
        PixFree(photo);
        std::atexit([] { std::filesystem::remove(PhotoJpegPath()); });
        return file;
    }();
    return path;
}

void DecodeJpeg12Mp_Pixara(benchmark::State& state) {
    const std::string& path = PhotoJpegPath();
    const std::u16string wide(path.begin(), path.end());
    PixImage* picture = PixCreate();
    for (auto _ : state) PixLoad(picture, wide.c_str());
    PixFree(picture);
}
BENCHMARK(DecodeJpeg12Mp_Pixara)->Unit(benchmark::kMillisecond);

// The same work done directly: read the file, decode it bottom-up into a new buffer.
void DecodeJpeg12Mp_TurboJpeg(benchmark::State& state) {
    const std::string& path = PhotoJpegPath();
    tjhandle handle = tjInitDecompress();
    for (auto _ : state) {
        std::ifstream file(path, std::ios::binary);
        std::vector<unsigned char> bytes(std::filesystem::file_size(path));
        file.read(reinterpret_cast<char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        int width = 0, height = 0, subsampling = 0, colourspace = 0;
        tjDecompressHeader3(handle, bytes.data(), bytes.size(), &width, &height, &subsampling,
                            &colourspace);
        std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
        tjDecompress2(handle, bytes.data(), bytes.size(), pixels.data(), width, width * 4, height,
                      TJPF_BGRA, TJFLAG_BOTTOMUP);
        benchmark::DoNotOptimize(pixels.data());
    }
    tjDestroy(handle);
}
BENCHMARK(DecodeJpeg12Mp_TurboJpeg)->Unit(benchmark::kMillisecond);

}  // namespace
