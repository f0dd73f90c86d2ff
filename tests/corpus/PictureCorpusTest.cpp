// Every picture of the corpus loads with the size and pixels an independent decoder gives
// (djpeg for JPEG, tiff2rgba for TIFF, ImageMagick for PNG, GIF and BMP), or is refused when it is
// broken on purpose or of a kind the library does not read; each refusal is listed with its
// reason. Photos with an EXIF orientation come out upright.
#include <cmath>
#include <iostream>
#include <map>
#include <optional>
#include <set>

#include "CorpusSupport.h"
#include "pixara/Pixara.h"
#include "win/codepage.h"

using corpus::Raster;

namespace {

// The files refused on purpose, and why.
const std::map<std::string, std::string> kRefused = {
    // PngSuite's corrupted files.
    {"xc1n0g08.png", "colour type 1 does not exist"},
    {"xc9n2c08.png", "colour type 9 does not exist"},
    {"xcrn0g04.png", "signature changed by a CR-LF conversion"},
    {"xcsn0g01.png", "wrong IDAT checksum"},
    {"xd0n2c08.png", "bit depth 0"},
    {"xd3n2c08.png", "bit depth 3"},
    {"xd9n2c08.png", "bit depth 99"},
    {"xdtn0g01.png", "no IDAT chunk"},
    {"xhdn0g08.png", "wrong IHDR checksum"},
    {"xlfn0g04.png", "signature changed by a LF-CR-LF conversion"},
    {"xs1n0g01.png", "signature byte 1 wrong"},
    {"xs2n0g01.png", "signature byte 2 wrong"},
    {"xs4n0g01.png", "signature byte 4 wrong"},
    {"xs7n0g01.png", "signature byte 7 wrong"},
    // libpng's crash cases and other broken files.
    {"libpng-badadler.png", "the zlib stream's checksum is wrong"},
    {"libpng-badcrc.png", "a chunk's checksum is wrong"},
    {"libpng-huge_IDAT.png", "the IDAT chunk claims more bytes than the file holds"},
    {"small-png-truncated.png", "the file is cut off"},
    // JPEGs the system does not read.
    {"monkey12.jpg", "12-bit samples: Debian 12's libjpeg-turbo 2.1 reads only 8-bit JPEGs"},
    {"libpng-bad_iCCP.png", "libpng's crash case: a colour profile libpng stops at"},
    {"libpng-huge_eXIf_chunk.png", "libpng's crash case: an EXIF chunk past libpng's limits"},
    {"libpng-huge_iCCP_chunk.png", "libpng's crash case: a profile chunk past libpng's limits"},
    {"libpng-huge_zTXt_chunk.png", "libpng's crash case: a text chunk past libpng's limits"},
    // Bitmaps broken on purpose or of kinds desktop Windows never read.
    {"pal8oversizepal.bmp", "the header names 300 colours for 8-bit indexes"},
    {"badpalettesize.bmp", "the header names more colours than the indexes reach"},
    {"pal2.bmp", "2 bits a pixel, of Windows CE only (ImageMagick and ffmpeg refuse it too)"},
    {"rgb24rle24.bmp", "OS/2 24-bit run-length encoding, which only OS/2 wrote"},
    // A GIF and a TIFF without a picture the library can show.
    {"small-gif.gif", "a logical screen without any image in it"},
    {"imagers-rgb32f_bw.tiff",
     "32-bit floating-point samples, which libtiff's RGBA reader refuses"},
};

// Files checked otherwise than against their reader's picture, and why.
struct Check {
    corpus::Samples samples = corpus::Samples::kAll;
    std::string sibling;  // a file of the same suite showing the same picture, read instead
    bool sizeOnly = false;
    std::string reason;
};
const std::map<std::string, Check> kChecks = {
    {"V3_A1_R5_G5_B5.bmp",
     {corpus::Samples::kColours, "", false,
      "every alpha bit is 0: written without alpha, shown opaque (ImageMagick: transparent)"}},
    {"V5_A8_R8_G8_B8_Rgb.bmp",
     {corpus::Samples::kColours, "", false,
      "uncompressed 32 bits keep their fourth byte as alpha, as the library's own bitmaps "
      "(ImageMagick ignores it)"}},
    {"rgba16-1924.bmp",
     {corpus::Samples::kAll, "", true,
      "channels of 1, 2 and 4 bits: the library scales them to the full range (1 of 1 bit is "
      "255), ImageMagick shifts them (128); the scaling is checked by BmpVariantsTest"}},
    {"pal4rlecut.bmp",
     {corpus::Samples::kWhereOursShows, "pal4rle.bmp", false,
      "skips pixels with delta and early end escapes (ImageMagick stops there): the pixels shown "
      "are those of the whole picture"}},
    {"badrle.bmp",
     {corpus::Samples::kWhereOursShows, "", false,
      "runs past the end of their rows, cut there; the rows the data never reaches stay "
      "transparent (ImageMagick paints them in the first colour of the table)"}},
    {"pal8badindex.bmp",
     {corpus::Samples::kAll, "", true,
      "indexes past the colour table, shown black (ImageMagick refuses the file)"}},
    {"badplanes.bmp",
     {corpus::Samples::kAll, "", true,
      "a planes field of 30000, ignored as before (ImageMagick and ffmpeg refuse the file)"}},
    {"rle_overflow.bmp",
     {corpus::Samples::kAll, "", true,
      "a literal longer than the row, cut at the row's end (ImageMagick refuses the file)"}},
    {"border_touching_layers.gif",
     {corpus::Samples::kWhereOursShows, "", false,
      "a first frame smaller than the screen: the rest is transparent, as browsers show it "
      "(ImageMagick paints the background colour)"}},
    {"issue_1455_undersized.gif",
     {corpus::Samples::kWhereOursShows, "", false,
      "a first frame smaller than the screen: the rest is transparent, as browsers show it "
      "(ImageMagick paints the background colour)"}},
};

// Photos whose EXIF orientation is not 1 (djpeg gives them as stored) and are to be mirrored.
const std::set<std::string> kMirrored = {"imagers-portrait_2.jpg"};

// How far our pictures may lie from the reference's: lossless formats at most rounding apart;
// JPEG through the same inverse transform, so hardly more.
struct Tolerance {
    double mean;
    double farShare;
};
constexpr Tolerance kLossless{4.0, 0.0005};
constexpr Tolerance kJpeg{1.0, 0.001};

Raster FromPicture(PixImage* picture) {
    const int width = PixWidth(picture), height = PixHeight(picture);
    Raster raster{width, height, std::vector<double>(4 * std::size_t{1} * width * height)};
    const BYTE* bits = PixBits(picture);
    for (int y = 0; y < height; ++y) {
        const BYTE* row = bits + static_cast<std::size_t>(height - 1 - y) * PixStride(picture);
        for (int x = 0; x < width; ++x) {
            double* sample = raster.At(x, y);
            sample[0] = row[4 * x + 2];
            sample[1] = row[4 * x + 1];
            sample[2] = row[4 * x];
            sample[3] = row[4 * x + 3];
        }
    }
    return raster;
}

std::optional<Raster> LoadPicture(const std::filesystem::path& path) {
    OwnedPicture picture(PixCreate());
    const std::u16string wide = win::Utf8ToUtf16(path.string());
    if (!PixLoad(picture.get(), wide.c_str())) return std::nullopt;
    return FromPicture(picture.get());
}

// The picture read reduced for a box of `side` x `side` pixels (a JPEG by up to 8).
std::optional<Raster> LoadPictureToFit(const std::filesystem::path& path, INT side) {
    OwnedPicture picture(PixCreate());
    const std::u16string wide = win::Utf8ToUtf16(path.string());
    INT whole[2] = {};
    if (!PixLoadToFit(picture.get(), wide.c_str(), side, side, whole)) return std::nullopt;
    return FromPicture(picture.get());
}

std::optional<Raster> ReadOutput(const std::filesystem::path& output) {
    return corpus::ReadNetpbm(testsupport::ReadFileBytes(output));
}

// ImageMagick's readings of many picture files in one run (its start-up is what costs): each
// read (of a GIF its first frame on the logical screen), written at 16 bits a sample and
// dropped. A file it cannot read gives nothing.
std::vector<std::optional<Raster>> ImageMagickPictures(const std::string& kind,
                                                       const std::vector<std::string>& inputs,
                                                       const testsupport::ScratchFolder& scratch) {
    // One thread: the test runs beside others, and ImageMagick's threads only contend there.
    std::vector<std::string> arguments{"-limit", "thread", "1"};
    std::vector<std::filesystem::path> outputs;
    for (const std::string& input : inputs) {
        outputs.push_back(scratch / ("magick-" + std::to_string(outputs.size()) + ".pam"));
        if (kind == "gif") {
            arguments.insert(arguments.end(), {input + "[0]", "-coalesce"});
        } else {
            arguments.push_back(input);
        }
        arguments.insert(arguments.end(),
                         {"-depth", "16", "-write", "pam:" + outputs.back().string(), "+delete"});
    }
    arguments.push_back("null:");
    corpus::RunReference(CORPUS_CONVERT, arguments, scratch / "magick.log");
    std::vector<std::optional<Raster>> pictures;
    for (const auto& output : outputs)
        pictures.push_back(std::filesystem::exists(output) ? ReadOutput(output) : std::nullopt);
    return pictures;
}

std::optional<Raster> DjpegPicture(const std::filesystem::path& path,
                                   const testsupport::ScratchFolder& scratch,
                                   const std::vector<std::string>& options = {}) {
    const auto output = scratch / "djpeg.pnm";
    std::vector<std::string> arguments = options;
    arguments.push_back(path.string());
    if (!corpus::RunReference(CORPUS_DJPEG, arguments, output)) return std::nullopt;
    return ReadOutput(output);
}

// The reference readings of the files: djpeg for JPEG, tiff2rgba (then ImageMagick to read its
// plain RGBA file) for TIFF, ImageMagick for the rest.
std::vector<std::optional<Raster>> ReferencePictures(
    const std::string& kind, const std::vector<std::filesystem::path>& paths,
    const testsupport::ScratchFolder& scratch) {
    std::vector<std::optional<Raster>> pictures;
    if (kind == "jpeg") {
        for (const auto& path : paths) pictures.push_back(DjpegPicture(path, scratch));
        return pictures;
    }
    std::vector<std::string> inputs;
    for (const auto& path : paths) {
        inputs.push_back(path.string());
        if (kind != "tiff") continue;
        inputs.back() = (scratch / ("rgba-" + std::to_string(inputs.size()) + ".tif")).string();
        corpus::RunReference(CORPUS_TIFF2RGBA, {"-c", "none", path.string(), inputs.back()},
                             scratch / "tiff2rgba.log");
    }
    return ImageMagickPictures(kind, inputs, scratch);
}

// The pixels a bitmap's header claims (width x height at bytes 18 and 22), read without the
// library: for the files that no other reader accepts.
long long HeaderPixels(const std::filesystem::path& path) {
    const std::string bytes = testsupport::ReadFileBytes(path);
    if (bytes.size() < 26) return -1;
    const auto le32 = [&](std::size_t at) {
        return static_cast<std::int32_t>(
            static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8 |
            static_cast<unsigned char>(bytes[at + 2]) << 16 |
            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24);
    };
    return std::llabs(1LL * le32(18) * le32(22));
}

// A PNG's gAMA value when it has one and no sRGB chunk (which overrides it); 0 otherwise.
double PngFileGamma(const std::string& bytes) {
    double gamma = 0;
    bool srgb = false;
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
        const std::uint32_t length =
            byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
        const std::string type = bytes.substr(at + 4, 4);
        if (type == "IDAT" || length > bytes.size()) break;
        if (type == "sRGB") srgb = true;
        if (type == "gAMA" && length == 4 && at + 12 <= bytes.size())
            gamma = (byte(at + 8) << 24 | byte(at + 9) << 16 | byte(at + 10) << 8 | byte(at + 11)) /
                    100000.0;
        at += 12 + length;
    }
    return srgb ? 0 : gamma;
}

// ImageMagick gives a PNG's samples as stored; a viewer shows them through the file's gamma, turned
// into sRGB as libpng does.
void ShowThroughGamma(Raster& raster, double gamma) {
    for (std::size_t i = 0; i < raster.samples.size(); ++i) {
        if (i % 4 == 3) continue;
        const double light = std::pow(raster.samples[i] / 255.0, 1.0 / gamma);
        const double encoded =
            light <= 0.0031308 ? 12.92 * light : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
        raster.samples[i] = 255.0 * encoded;
    }
}

// Checks one loaded picture against its reference; prints one line for the run's record.
void ExpectAlike(const std::string& name, const Raster& ours, const Raster& reference,
                 Tolerance tolerance, corpus::Samples samples = corpus::Samples::kAll) {
    ASSERT_EQ(ours.width, reference.width) << name;
    ASSERT_EQ(ours.height, reference.height) << name;
    const corpus::Difference difference = corpus::Compare(ours, reference, samples);
    std::cout << name << ": " << ours.width << " x " << ours.height << ", mean difference "
              << difference.mean << ", far " << difference.farShare << "\n";
    EXPECT_LE(difference.mean, tolerance.mean) << name;
    EXPECT_LE(difference.farShare, tolerance.farShare) << name;
}

// A picture to check against its reference reading once all are read.
struct Pending {
    std::string name;
    std::filesystem::path referenceFile;  // the file itself or its sibling
    Raster ours;
    Check how;
};

// Loads every file of the kind; refusals, failures and the checks of size alone are settled at
// once, the rest is left to compare.
std::vector<Pending> LoadEvery(const std::string& kind) {
    std::vector<Pending> pending;
    for (const auto& path : corpus::FilesOf(kind)) {
        const std::string name = path.filename().string();
        std::optional<Raster> ours = LoadPicture(path);
        if (const auto refused = kRefused.find(name); refused != kRefused.end()) {
            std::cout << name << ": refused (" << refused->second << ")\n";
            EXPECT_FALSE(ours) << name << " loads, but should be refused: " << refused->second;
            continue;
        }
        if (!ours) {
            ADD_FAILURE() << name << " is refused";
            continue;
        }
        const auto check = kChecks.find(name);
        const Check how = check != kChecks.end() ? check->second : Check{};
        if (how.sizeOnly) {
            std::cout << name << ": " << ours->width << " x " << ours->height << " (" << how.reason
                      << ")\n";
            EXPECT_EQ(ours->width * ours->height, HeaderPixels(path)) << name;
            continue;
        }
        const auto referenceFile = how.sibling.empty() ? path : path.parent_path() / how.sibling;
        pending.push_back({name, referenceFile, std::move(*ours), how});
    }
    return pending;
}

void CheckPictures(const std::string& kind, Tolerance tolerance) {
    testsupport::ScratchFolder scratch;
    const std::vector<Pending> pending = LoadEvery(kind);
    std::vector<std::filesystem::path> referenceFiles;
    for (const Pending& picture : pending) referenceFiles.push_back(picture.referenceFile);
    std::vector<std::optional<Raster>> references =
        ReferencePictures(kind, referenceFiles, scratch);
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const Pending& picture = pending[i];
        std::optional<Raster>& reference = references[i];
        if (!reference) {
            ADD_FAILURE() << picture.name << ": the reference reader fails";
            continue;
        }
        if (kind == "png") {
            const double gamma = PngFileGamma(testsupport::ReadFileBytes(picture.referenceFile));
            if (gamma > 0) ShowThroughGamma(*reference, gamma);
        }
        if (kMirrored.contains(picture.name)) reference = corpus::Mirrored(*reference);
        if (!picture.how.reason.empty())
            std::cout << picture.name << ": " << picture.how.reason << "\n";
        ExpectAlike(picture.name, picture.ours, *reference, tolerance, picture.how.samples);
    }
}

}  // namespace

TEST(PictureCorpus, PngFilesLoadAsImageMagickShowsThem) {
    SKIP_WITHOUT_CORPUS();
    CheckPictures("png", kLossless);
}

TEST(PictureCorpus, JpegFilesLoadAsDjpegDecodesThem) {
    SKIP_WITHOUT_CORPUS();
    CheckPictures("jpeg", kJpeg);
}

TEST(PictureCorpus, BmpFilesLoadAsImageMagickShowsThem) {
    SKIP_WITHOUT_CORPUS();
    CheckPictures("bmp", kLossless);
}

TEST(PictureCorpus, GifFilesLoadTheirFirstFrameAsImageMagickShowsIt) {
    SKIP_WITHOUT_CORPUS();
    CheckPictures("gif", kLossless);
}

TEST(PictureCorpus, TiffFilesLoadAsTiff2rgbaReadsThem) {
    SKIP_WITHOUT_CORPUS();
    CheckPictures("tiff", kLossless);
}

// Landscape_N and Portrait_N hold one photo stored turned by EXIF orientation N; Landscape_0
// and Portrait_0 hold it upright without EXIF. Each comes out upright: like djpeg's picture of
// the upright one (alike, not equal: each was compressed again after turning). They are read
// reduced by 8 (TurboJPEG's scaled decoding, djpeg -scale 1/8), as the program reads photos for
// its thumbnails and screens, which keeps the run short.
TEST(PictureCorpus, OrientationExamplesComeOutUprightAndAlike) {
    SKIP_WITHOUT_CORPUS();
    testsupport::ScratchFolder scratch;
    constexpr Tolerance kRecompressed{4.0, 0.02};
    for (const std::string series : {"Landscape", "Portrait"}) {
        const auto folder = corpus::Folder() / "files" / "orient";
        const std::optional<Raster> upright =
            DjpegPicture(folder / (series + "_0.jpg"), scratch, {"-scale", "1/8"});
        ASSERT_TRUE(upright) << series;
        for (int orientation = 0; orientation <= 8; ++orientation) {
            const std::string name = series + "_" + std::to_string(orientation) + ".jpg";
            const std::optional<Raster> ours = LoadPictureToFit(folder / name, 100);
            ASSERT_TRUE(ours) << name;
            ExpectAlike(name, *ours, *upright, kRecompressed);
        }
    }
}
