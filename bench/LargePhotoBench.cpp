// Time and peak memory of adding one large photo through `mediary-tool add` (a process of its
// own, into a list of its own, with the cache of scaled copies emptied outside the timing): a
// 61-megapixel (9504 x 6336, a 61-megapixel camera's) camera-like photo as a progressive JPEG at
// half colour resolution (4:2:0, what cameras and most programs write) and at full (4:4:4), as
// an uncompressed TIFF in strips (a scanner's) and as an LZW-compressed TIFF in one strip, and a
// 100-megapixel (12240 x 8160) progressive JPEG at full colour resolution, the costliest kind of
// photo of that size. Peak memory is the tool's largest resident set (`peak_MB`, the largest of
// the iterations); its goal (`goal_peak_MB`) is the bound the picture library states for a load:
// the file's bytes, a progressive JPEG's coefficients, and the tool's own 64 MB. The photos are
// made once per run in a temporary folder; the settings are the shipped defaults (a 1024 x 768
// saved size).
//
// The anchors decode the same files as lightly as their libraries allow: TurboJPEG's reduced
// decoding (1/8, the reduction the tool uses for these sizes) into a reused buffer, and libtiff's
// whole-picture RGBA reader.
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "pixara/Pixara.h"

namespace {

namespace fs = std::filesystem;

// A 61-megapixel photo's size (a 61-megapixel camera's) and a 100-megapixel one's.
constexpr int kWidth61 = 9504, kHeight61 = 6336;
constexpr int kWidth100 = 12240, kHeight100 = 8160;

// The photo files of the run, made at the first measure and removed at exit.
class LargePhotos {
public:
    LargePhotos()
        : m_folder(fs::temp_directory_path() /
                   ("quellary-large-photo-bench-" + std::to_string(getpid()))) {
        fs::create_directories(m_folder);
        setenv("XDG_CACHE_HOME", (m_folder / "cache").c_str(), 1);
        const OwnedPicture photo = bench::CameraLikePhoto(kWidth61, kHeight61);
        const bool written =
            photo &&
            bench::WriteJpeg(File("61mp-420.jpg"), photo.get(), 95, {.progressive = true}) &&
            bench::WriteJpeg(File("61mp-444.jpg"), photo.get(), 95,
                             {.fullColour = true, .progressive = true}) &&
            bench::WriteTiff(File("61mp-strips.tif"), photo.get()) &&
            bench::WriteTiff(File("61mp-lzw.tif"), photo.get(),
                             {.lzw = true, .rowsPerStrip = kHeight61});
        if (!written) m_error = "cannot write the 61-megapixel photos";
        const OwnedPicture large =
            written ? bench::CameraLikePhoto(kWidth100, kHeight100, 2) : OwnedPicture();
        if (written && (!large || !bench::WriteJpeg(File("100mp-444.jpg"), large.get(), 95,
                                                    {.fullColour = true, .progressive = true})))
            m_error = "cannot write the 100-megapixel photo";
    }
    ~LargePhotos() { fs::remove_all(m_folder); }
    const std::string& Error() const { return m_error; }
    std::string File(const std::string& name) const { return (m_folder / name).string(); }
    void ClearCache() const { fs::remove_all(m_folder / "cache"); }

private:
    fs::path m_folder;
    std::string m_error;
};

const LargePhotos& Photos() {
    static LargePhotos photos;
    return photos;
}

// The most memory an add may take besides the photo file's bytes, which the tool reads whole, and
// a progressive JPEG's coefficients: the tool's own (its libraries, the list, the reduced picture
// and its scaled copy).
constexpr double kToolMegabytes = 64;

// The photo through `mediary-tool add`, a process per iteration. Its peak memory may reach
// kToolMegabytes, the file's size and `coefficientMegabytes` (what the decoder of a progressive
// JPEG holds for the whole picture).
void AddPhotoTool(benchmark::State& state, const std::string& name, double coefficientMegabytes) {
    if (!bench::FixtureReady(state, Photos().Error())) return;
    const std::string list = Photos().File("list");
    long peakKilobytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(list);
        fs::create_directories(list);
        Photos().ClearCache();
        state.ResumeTiming();
        long peak = 0;
        if (bench::RunProgram({MEDIARY_TOOL, "add", list, Photos().File(name)}, true, &peak) != 0)
            return state.SkipWithError("mediary-tool add failed");
        peakKilobytes = std::max(peakKilobytes, peak);
    }
    state.counters["peak_MB"] = double(peakKilobytes) / 1024;
    const double fileMegabytes = double(fs::file_size(Photos().File(name))) / (1 << 20);
    state.counters["file_MB"] = fileMegabytes;
    state.counters["goal_peak_MB"] = kToolMegabytes + fileMegabytes + coefficientMegabytes;
    fs::remove_all(list);
}

std::vector<unsigned char> FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// TurboJPEG's decoding of the file reduced to 1/8 into a reused buffer.
void DecodeJpegAnchor(benchmark::State& state, const std::string& name) {
    if (!bench::FixtureReady(state, Photos().Error())) return;
    bench::Anchor(state, "libjpeg-turbo");
    const std::vector<unsigned char> jpeg = FileBytes(Photos().File(name));
    const std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitDecompress(), tjDestroy);
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(handle.get(), jpeg.data(), jpeg.size(), &width, &height, &subsampling,
                            &colourspace) != 0)
        return state.SkipWithError("cannot read the photo");
    width = TJSCALED(width, (tjscalingfactor{1, 8}));
    height = TJSCALED(height, (tjscalingfactor{1, 8}));
    std::vector<unsigned char> pixels(std::size_t(width) * height * 4);
    for (auto _ : state)
        if (tjDecompress2(handle.get(), jpeg.data(), jpeg.size(), pixels.data(), width, width * 4,
                          height, TJPF_BGRA, TJFLAG_BOTTOMUP) != 0)
            return state.SkipWithError("cannot decode the photo");
}

// libtiff's whole-picture RGBA reader into a reused buffer.
void DecodeTiffAnchor(benchmark::State& state, const std::string& name) {
    if (!bench::FixtureReady(state, Photos().Error())) return;
    bench::Anchor(state, "libtiff");
    std::vector<std::uint32_t> raster;
    for (auto _ : state) {
        TIFF* tiff = TIFFOpen(Photos().File(name).c_str(), "r");
        std::uint32_t width = 0, height = 0;
        if (!tiff || !TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) ||
            !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height))
            return state.SkipWithError("cannot read the photo");
        raster.resize(std::size_t(width) * height);
        const int read = TIFFReadRGBAImage(tiff, width, height, raster.data(), 1);
        TIFFClose(tiff);
        if (!read) return state.SkipWithError("cannot decode the photo");
    }
}

// The coefficients a progressive JPEG's decoder holds for a width x height picture: 2 bytes a
// sample, 3 bytes a pixel at half colour resolution, 6 at full.
constexpr double CoefficientMegabytes(int width, int height, bool fullColour) {
    return double(width) * height * (fullColour ? 6 : 3) / (1 << 20);
}

#define QUELLARY_LARGE_PHOTO(measure, file, coefficients, anchor) \
    BENCHMARK_CAPTURE(AddPhotoTool, measure, file, coefficients)  \
        ->Name(#measure "/ours")                                  \
        ->Iterations(3)                                           \
        ->Unit(benchmark::kMillisecond);                          \
    BENCHMARK_CAPTURE(anchor, measure, file)                      \
        ->Name(#measure "/anchor")                                \
        ->Iterations(3)                                           \
        ->Unit(benchmark::kMillisecond)
QUELLARY_LARGE_PHOTO(AddProgressiveJpeg61Mp420, "61mp-420.jpg",
                     CoefficientMegabytes(kWidth61, kHeight61, false), DecodeJpegAnchor);
QUELLARY_LARGE_PHOTO(AddProgressiveJpeg61Mp444, "61mp-444.jpg",
                     CoefficientMegabytes(kWidth61, kHeight61, true), DecodeJpegAnchor);
QUELLARY_LARGE_PHOTO(AddProgressiveJpeg100Mp444, "100mp-444.jpg",
                     CoefficientMegabytes(kWidth100, kHeight100, true), DecodeJpegAnchor);
QUELLARY_LARGE_PHOTO(AddTiff61MpStrips, "61mp-strips.tif", 0, DecodeTiffAnchor);
QUELLARY_LARGE_PHOTO(AddTiff61MpLzwOneStrip, "61mp-lzw.tif", 0, DecodeTiffAnchor);
#undef QUELLARY_LARGE_PHOTO

}  // namespace
