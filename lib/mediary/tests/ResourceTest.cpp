// Media-file resources made from files: pictures (scaled copies, large photos decoded reduced,
// flattened thumbnails, bitmaps stored from the top), sound files (the stock thumbnail), videos
// (the extractor's thumbnails at the resource's own sizes), the interfaces every resource
// answers, files that cannot be used, and the event for a file that has gone.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <regex>
#include <vector>

#include "MediaryTestBase.h"
#include "TestMedia.h"
#include "mediary/Mediary.h"
#include "pixara/Pixara.h"
#include "testsupport/LoadedLibrary.h"

namespace mediarytest {
namespace {

using ResourceTest = MediaryTest;

constexpr Pixel kGreen{0, 200, 0, 255};
constexpr Pixel kRed{0, 0, 255, 255};
constexpr Pixel kBlue{255, 0, 0, 255};
constexpr Pixel kBlack{0, 0, 0, 255};

INT TypeOf(IAVFileResource* resource) {
    INT type = -1;
    EXPECT_EQ(resource->GetType(&type), S_OK);
    return type;
}

std::u16string SavedPathOf(IAVFileResource* resource) {
    ComPtr<IImageFileResource> image;
    resource->QueryInterface(IID_IImageFileResource, image.PutVoid());
    Bstr path;
    EXPECT_EQ(image->GetSavedImagePath(path.Put()), S_OK);
    return path.Text();
}

ComPtr<IThumbnail> ThumbnailOf(IAVFileResource* resource, bool clip = false) {
    ComPtr<IThumbnail> thumbnail;
    EXPECT_EQ(clip ? resource->GetClipThumbnail(thumbnail.Put())
                   : resource->GetThumbnail(thumbnail.Put()),
              S_OK);
    return thumbnail;
}

// The size of a picture file as the image library reads it.
std::pair<INT, INT> PictureSize(const fs::path& path) {
    PixImage* picture = PixCreate();
    std::pair<INT, INT> size{0, 0};
    if (PixLoad(picture, WidePath(path).c_str())) size = {PixWidth(picture), PixHeight(picture)};
    PixFree(picture);
    return size;
}

fs::path ProgramFolderOfThisTest() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

TEST_F(ResourceTest, AliasIsTheFileNameWithoutItsLastExtension) {
    const std::pair<const char*, const char16_t*> cases[] = {
        {"Photo.JPG", u"Photo"},
        {"holiday.2023.png", u"holiday.2023"},
        {".png", u".png"},
    };
    for (const auto& [name, alias] : cases) {
        WriteSolidPicture(m_scratch / name, 8, 8, kGreen);
        ComPtr<IAVFileResource> resource = Open(m_scratch / name);
        ASSERT_TRUE(resource) << name;
        Bstr text;
        ASSERT_EQ(resource->GetName(text.Put()), S_OK);
        EXPECT_EQ(text.Text(), alias) << name;
        EXPECT_EQ(TypeOf(resource.Get()), RESTYPE_IMAGE);
    }
}

TEST_F(ResourceTest, LargePictureGetsAScaledCopyInTheCache) {
    const fs::path file = m_scratch / "panorama.jpg";
    WritePicture(file, 4000, 1000, [](int x, int) { return x < 2000 ? kRed : kBlue; });
    ComPtr<IAVFileResource> resource = Open(file);
    ComPtr<IImageFileResource> image =
        QueryAs<IImageFileResource>(resource.Get(), IID_IImageFileResource);
    INT size[2] = {};
    ASSERT_EQ(image->GetImageSize(size), S_OK);
    EXPECT_EQ(size[0], 4000);
    EXPECT_EQ(size[1], 1000);

    const std::vector<fs::path> copies = SavedFiles();
    ASSERT_EQ(copies.size(), 1u);
    const std::regex entryName(R"([0-9a-f]{16}-4000x1000\.bmp)");
    EXPECT_TRUE(std::regex_match(copies[0].filename().string(), entryName)) << copies[0];
    EXPECT_EQ(PictureSize(copies[0]), (std::pair<INT, INT>{1024, 256}));
    EXPECT_EQ(SavedPathOf(resource.Get()), WidePath(copies[0]));

    ComPtr<IMediaStream> stream;
    ASSERT_EQ(resource->CreateMediaStream(stream.Put(), nullptr), S_OK);
    const MediaSample* frame = stream->GetSample();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->planar.width, 1024);
    EXPECT_EQ(frame->planar.height, 256);

    // Removed from the list and released: the copy stays for the next opening, and nothing is
    // left in the temporary folder.
    Manager()->Remove(resource.Get());
    image.Reset();
    stream.Reset();
    resource.Reset();
    EXPECT_EQ(SavedFiles(), copies);
    EXPECT_TRUE(fs::exists(file));
}

// A copy cut short (the system stopped before it reached the disk) is no copy: the picture is
// decoded again and the copy made anew.
TEST_F(ResourceTest, CopyCutShortIsMadeAgain) {
    const fs::path file = m_scratch / "panorama.png";
    WritePicture(file, 4000, 1000, [](int x, int) { return x < 2000 ? kRed : kBlue; });
    const std::u16string copy = SavedPathOf(Open(file).Get());
    const fs::path copyFile = win::Utf16ToUtf8(copy);
    const std::string whole = testsupport::ReadFileBytes(copyFile);
    testsupport::WriteFileBytes(copyFile, whole.substr(0, whole.size() / 2));
    ComPtr<IAVFileResource> again = Open(file);
    ASSERT_TRUE(again);
    EXPECT_EQ(PixelAt(PictureOf(ThumbnailOf(again.Get()).Get()), 150, 60), kBlue);
    EXPECT_EQ(SavedPathOf(again.Get()), copy);
    EXPECT_EQ(testsupport::ReadFileBytes(copyFile), whole);
}

// A picture opened again takes its thumbnails from the cache of thumbnails without reading its
// copy; thumbnails gone from there or cut short are made from the copy again. The copy is
// replaced by a green one of its size between the openings, to tell where the thumbnails came
// from.
TEST_F(ResourceTest, PictureOpenedAgainTakesItsThumbnailsWithoutReadingTheCopy) {
    const fs::path file = m_scratch / "panorama.png";
    WritePicture(file, 4000, 1000, [](int x, int) { return x < 2000 ? kRed : kBlue; });
    ComPtr<IAVFileResource> first = Open(file);
    const ThumbnailPicture made[] = {PictureOf(ThumbnailOf(first.Get()).Get()),
                                     PictureOf(ThumbnailOf(first.Get(), true).Get())};
    const fs::path copy = win::Utf16ToUtf8(SavedPathOf(first.Get()));
    std::string greenRows;
    for (int pixel = 0; pixel < 1024 * 256; ++pixel)
        greenRows.append(reinterpret_cast<const char*>(kGreen.data()), kGreen.size());
    const fs::path thumbnails = m_scratch / "cache" / "Quellary" / "Thumbnails";
    const auto cutShort = [&] {
        for (const auto& entry : fs::directory_iterator(thumbnails))
            fs::resize_file(entry.path(), fs::file_size(entry.path()) / 2);
    };
    const struct {
        const char* name;
        std::function<void()> change;
        bool fromCopy;
    } cases[] = {
        {"thumbnails kept", [] {}, false},
        {"thumbnails cut short", cutShort, true},
        {"thumbnails gone", [&] { fs::remove_all(thumbnails); }, true},
    };
    for (const auto& c : cases) {
        testsupport::WriteFileBytes(copy, BmpFileBytes(1024, 256, 32, greenRows));
        c.change();
        ComPtr<IAVFileResource> again = Open(file);
        ASSERT_TRUE(again) << c.name;
        EXPECT_EQ(SavedPathOf(again.Get()), WidePath(copy)) << c.name;
        for (const bool clip : {false, true}) {
            const ThumbnailPicture taken = PictureOf(ThumbnailOf(again.Get(), clip).Get());
            if (c.fromCopy)
                EXPECT_EQ(PixelAt(taken, 10, 10), kGreen) << c.name << (clip ? ", clip" : "");
            else
                EXPECT_EQ(taken.pixels, made[clip].pixels) << c.name << (clip ? ", clip" : "");
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(thumbnails), fs::directory_iterator()), 2)
            << c.name << ": both thumbnails are kept";
    }
}

// A photo-like picture: gradients, soft-edged discs, a fine texture and sensor noise of a few
// levels.
Pixel PhotoLike(int x, int y) {
    static const std::vector<double> noise = [] {
        std::mt19937 random(3);
        std::normal_distribution<double> sensor(0.0, 3.0);
        std::vector<double> values(4096);
        for (double& value : values) value = sensor(random);
        return values;
    }();
    const double u = x / 2400.0, v = y / 1800.0;
    double blue = 170 - 60 * v + 6 * std::sin(x * 0.3) * std::cos(y * 0.23);
    double green = 120 + 50 * u - 30 * v;
    double red = 90 + 80 * u * v;
    const std::array<std::array<double, 3>, 3> discs{
        {{700, 500, 300}, {1700, 1200, 450}, {1900, 300, 200}}};
    for (const auto& [cx, cy, radius] : discs) {
        const double inside = std::clamp((radius - std::hypot(x - cx, y - cy)) / 8.0, 0.0, 1.0);
        red += inside * (230 - red);
        green -= inside * green * 0.5;
    }
    const double grain = noise[(x + 2411 * y) & 4095];
    auto level = [&](double value) {
        return static_cast<BYTE>(std::clamp(value + grain, 0.0, 255.0) + 0.5);
    };
    return {level(blue), level(green), level(red), 255};
}

// What the whole picture gives a thumbnail: scaled in one step to its fit into the saved size,
// then to the thumbnail's size at the thumbnail quality (an opaque picture flattens to itself).
std::vector<BYTE> ThumbnailOfWholePicture(const fs::path& path, int fitWidth, int fitHeight,
                                          const BITMAPINFOHEADER& thumbnail) {
    const OwnedPicture whole(PixCreate());
    const OwnedPicture fit = NewPicture(fitWidth, fitHeight);
    const OwnedPicture scaled = NewPicture(thumbnail.biWidth, thumbnail.biHeight);
    if (!PixLoad(whole.get(), WidePath(path).c_str()) || !PixScale(whole.get(), fit.get(), 0) ||
        !PixScale(fit.get(), scaled.get(), 1))
        return {};
    return {PixBits(scaled.get()), PixBits(scaled.get()) + PixByteSize(scaled.get())};
}

// How far two pictures' bytes lie apart: the largest difference and the mean one.
struct Difference {
    int largest = 256;
    double mean = 256.0;
};
Difference DifferenceOf(const std::vector<BYTE>& actual, const std::vector<BYTE>& expected) {
    if (actual.size() != expected.size() || actual.empty()) return {};
    int largest = 0;
    double sum = 0;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const int apart = std::abs(actual[i] - expected[i]);
        largest = std::max(largest, apart);
        sum += apart;
    }
    return {largest, sum / actual.size()};
}

// A photo larger than the saved size is decoded only as large as its copy needs: its size, the
// copy's size and the thumbnails' sizes stay what the whole picture gives them, and the
// thumbnails stay close to those the whole picture gives: less than half a level apart on
// average, single bytes at most five levels (the whole picture's one-step scaling samples its
// noise where the reduced decoding averages it). A photo that no reduction suits gives the very
// same thumbnails. Both thumbnail sizes are tried, alike and different.
TEST_F(ResourceTest, LargePhotoKeepsItsSizesAndThumbnailsWhenDecodedReduced) {
    struct Case {
        const char* name;
        int width, height;        // the photo
        int fitWidth, fitHeight;  // its copy, fitted into 1024 x 768
        Difference allowed;       // between a thumbnail and the whole picture's
    };
    const Case cases[] = {
        {"reduced by half", 2400, 1800, 1024, 768, {5, 0.5}},
        {"portrait, reduced by half", 1800, 2400, 576, 768, {5, 0.5}},
        {"too small to reduce", 1100, 800, 1024, 744, {0, 0.0}},
    };
    for (const bool sameSizes : {false, true}) {
        if (sameSizes) {
            m_settings.clipThumbWidth = m_settings.resThumbWidth;
            m_settings.clipThumbHeight = m_settings.resThumbHeight;
            WriteSettings(m_resource, m_settings);
            InitializeManager();
        }
        for (const Case& c : cases) {
            const std::string label = std::string(c.name) + (sameSizes ? ", same sizes" : "");
            const fs::path file = m_scratch / "photo.jpg";
            WritePicture(file, c.width, c.height, PhotoLike);
            ComPtr<IAVFileResource> resource = Open(file);
            ASSERT_TRUE(resource) << label;
            INT size[2] = {};
            QueryAs<IImageFileResource>(resource.Get(), IID_IImageFileResource)->GetImageSize(size);
            EXPECT_EQ(size[0], c.width) << label;
            EXPECT_EQ(size[1], c.height) << label;
            EXPECT_EQ(PictureSize(fs::path(win::Utf16ToUtf8(SavedPathOf(resource.Get())))),
                      (std::pair<INT, INT>{c.fitWidth, c.fitHeight}))
                << label;
            for (const bool clip : {false, true}) {
                const ThumbnailPicture picture = PictureOf(ThumbnailOf(resource.Get(), clip).Get());
                const Difference difference = DifferenceOf(
                    picture.pixels,
                    ThumbnailOfWholePicture(file, c.fitWidth, c.fitHeight, picture.header));
                const std::string thumbnail = label + (clip ? ", clip thumbnail" : "");
                EXPECT_LE(difference.largest, c.allowed.largest) << thumbnail;
                EXPECT_LE(difference.mean, c.allowed.mean) << thumbnail;
            }
        }
    }
}

TEST_F(ResourceTest, PictureWithinTheSavedSizeIsUsedAsItIs) {
    const fs::path file = m_scratch / "exact.png";
    WriteSolidPicture(file, 1024, 768, kGreen);
    ComPtr<IAVFileResource> resource = Open(file);
    EXPECT_TRUE(SavedFiles().empty());
    EXPECT_EQ(SavedPathOf(resource.Get()), WidePath(file));
}

// The copies are a cache: where one cannot be written (here a file stands where the folder
// should be; a full disk and a read-only folder are the tools' tests), the picture is opened all
// the same and shown scaled in memory as its copy would be, and the trace names the cache folder
// and why.
TEST_F(ResourceTest, PictureWhoseCopyCannotBeWrittenIsShownScaledInMemory) {
    fs::create_directories(Saved().parent_path());
    testsupport::WriteFileBytes(Saved(), "a file where the folder should be");
    const fs::path file = m_scratch / "big.png";
    WriteSolidPicture(file, 2000, 100, kGreen);
    ComPtr<IAVFileResource> resource;
    ASSERT_EQ(TryOpen(file, resource), S_OK);
    EXPECT_EQ(SavedPathOf(resource.Get()), WidePath(file));
    EXPECT_EQ(PixelAt(PictureOf(ThumbnailOf(resource.Get()).Get()), 40, 20), kGreen);
    ComPtr<IMediaStream> stream;
    ASSERT_EQ(resource->CreateMediaStream(stream.Put(), nullptr), S_OK);
    const PlanarFrame& frame = stream->GetSample()->planar;
    EXPECT_EQ(frame.width, 1024) << "the copy's 1024 x 51, to multiples of 4";
    EXPECT_EQ(frame.height, 52);
    EXPECT_NE(Trace().find("the scaled copy of " + file.string() +
                           " cannot be written into the cache folder " + Saved().string() + " (" +
                           Saved().string() +
                           " is not a folder); the picture is scaled in "
                           "memory each time it is opened"),
              std::string::npos)
        << Trace();
}

TEST_F(ResourceTest, TransparentPartsOfAPictureShowBlackInTheThumbnails) {
    const fs::path file = m_scratch / "half.png";
    WritePicture(file, 320, 240, [](int x, int) { return x < 160 ? Pixel{0, 0, 255, 0} : kGreen; });
    ComPtr<IAVFileResource> resource = Open(file);
    for (bool clip : {false, true}) {
        const ThumbnailPicture picture = PictureOf(ThumbnailOf(resource.Get(), clip).Get());
        ASSERT_FALSE(picture.pixels.empty());
        const int width = picture.header.biWidth;
        EXPECT_EQ(PixelAt(picture, 2, 10), kBlack) << clip;
        EXPECT_EQ(PixelAt(picture, width - 3, 10), kGreen) << clip;
    }
}

TEST_F(ResourceTest, BitmapStoredFromTheTopLoadsUpright) {
    // 8 x 8 at 24 bits; the first rows in the file are the top ones: four red, four blue.
    std::string rows;
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 8; ++x)
            rows += row < 4 ? std::string("\0\0\xFF", 3) : std::string("\xFF\0\0", 3);
    const fs::path file = m_scratch / "topdown.bmp";
    testsupport::WriteFileBytes(file, BmpFileBytes(8, -8, 24, rows));
    ComPtr<IAVFileResource> resource = Open(file);
    const ThumbnailPicture picture = PictureOf(ThumbnailOf(resource.Get()).Get());
    ASSERT_FALSE(picture.pixels.empty());
    EXPECT_EQ(PixelAt(picture, 80, 5), kRed);
    EXPECT_EQ(PixelAt(picture, 80, 114), kBlue);
    INT size[2] = {};
    QueryAs<IImageFileResource>(resource.Get(), IID_IImageFileResource)->GetImageSize(size);
    EXPECT_EQ(size[0], 8);
    EXPECT_EQ(size[1], 8);
}

TEST_F(ResourceTest, MalformedBitmapsAreRefused) {
    const std::string rows(4 * 4 * 4, '\x40');
    const std::string good = BmpFileBytes(4, 4, 32, rows);
    auto patched = [&good](std::size_t at, std::string bytes) {
        std::string copy = good;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    const std::pair<const char*, std::string> cases[] = {
        {"truncated rows", good.substr(0, good.size() - 5)},
        {"only the headers", good.substr(0, 54)},
        {"huge width", patched(18, std::string("\xFF\xFF\xFF\x0F", 4))},
        {"negative width", patched(18, std::string("\xFC\xFF\xFF\xFF", 4))},
        {"zero height", patched(22, std::string("\0\0\0\0", 4))},
        {"most negative height", patched(22, std::string("\0\0\0\x80", 4))},
        {"run-length compressed", patched(30, std::string("\x01\0\0\0", 4))},
        {"unknown depth", patched(28, std::string("\x07\0", 2))},
        {"too many colours",
         BmpFileBytes(4, 4, 8, std::string(16, '\0'), std::string(257 * 4, 'c'))},
        {"empty file", std::string()},
    };
    for (const auto& [name, bytes] : cases) {
        const fs::path file = m_scratch / "bad.bmp";
        testsupport::WriteFileBytes(file, bytes);
        ComPtr<IAVFileResource> resource;
        EXPECT_TRUE(FAILED(TryOpen(file, resource))) << name;
    }
}

TEST_F(ResourceTest, SoundFileShowsTheStockThumbnail) {
    const fs::path file = m_scratch / "tone.wav";
    ASSERT_EQ(testmedia::WriteSound(file.string(), {}), "");
    ComPtr<IAVFileResource> resource = Open(file);
    EXPECT_EQ(TypeOf(resource.Get()), RESTYPE_AUDIO);
    const std::u16string stock =
        WidePath(ProgramFolderOfThisTest() / "AudioThumb" / "AudioThumbnailImage.bmp");
    for (bool clip : {false, true}) {
        Bstr path;
        ASSERT_EQ(ThumbnailOf(resource.Get(), clip)->GetPath(path.Put()), S_OK);
        EXPECT_EQ(path.Text(), stock);
    }
    ComPtr<IImageFileResource> image =
        QueryAs<IImageFileResource>(resource.Get(), IID_IImageFileResource);
    INT size[2] = {};
    EXPECT_EQ(image->GetImageSize(size), E_FAIL);
    EXPECT_EQ(SavedPathOf(resource.Get()), WidePath(file)) << "a sound has no picture to show";

    ComPtr<IMediaStream> video, audio;
    ASSERT_EQ(resource->CreateMediaStream(video.Put(), audio.Put()), S_OK);
    EXPECT_FALSE(video);
    ASSERT_TRUE(audio);
    EXPECT_EQ(resource->CreateMediaStream(video.Put(), nullptr), S_OK);
    EXPECT_FALSE(video);
}

// What a sound's or video's resource is made of comes from probing the file: the type, from
// whether the probe found a video stream to show (a cover picture is none), and the length.
TEST_F(ResourceTest, ProbedStreamsGiveTheTypeAndLength) {
    testmedia::SoundSpec mp3;
    mp3.container = "mp3";
    mp3.codec = "libmp3lame";
    testmedia::SoundSpec covered = mp3;
    covered.coverPicture = true;
    testmedia::VideoSpec silent;
    testmedia::VideoSpec withSound;
    withSound.withSound = true;
    const struct {
        const char* name;
        std::function<std::string(const std::string&)> write;
        INT type;
        double seconds;
    } cases[] = {
        {"tone.wav", [](const std::string& f) { return testmedia::WriteSound(f, {}); },
         RESTYPE_AUDIO, 1.0},
        {"song.mp3", [&](const std::string& f) { return testmedia::WriteSound(f, mp3); },
         RESTYPE_AUDIO, 1.0},
        {"cover.mp3", [&](const std::string& f) { return testmedia::WriteSound(f, covered); },
         RESTYPE_AUDIO, 1.0},
        {"silent.mp4", [&](const std::string& f) { return testmedia::WriteVideo(f, silent); },
         RESTYPE_VIDEO, 3.0},
        {"clip.mp4", [&](const std::string& f) { return testmedia::WriteVideo(f, withSound); },
         RESTYPE_VIDEO, 3.0},
    };
    for (const auto& c : cases) {
        const fs::path file = m_scratch / c.name;
        ASSERT_EQ(c.write(file.string()), "") << c.name;
        ComPtr<IAVFileResource> resource = Open(file);
        ASSERT_TRUE(resource) << c.name;
        EXPECT_EQ(TypeOf(resource.Get()), c.type) << c.name;
        ComPtr<IMediaInfo> info;
        ASSERT_EQ(resource->GetMediaInfo(info.Put()), S_OK) << c.name;
        EXPECT_NEAR(info->GetLength(), c.seconds, 0.1) << c.name;
        ComPtr<IMediaStream> video;
        ASSERT_EQ(resource->CreateMediaStream(video.Put(), nullptr), S_OK) << c.name;
        EXPECT_EQ(static_cast<bool>(video), c.type == RESTYPE_VIDEO) << c.name;
    }
}

// A media file opened again unchanged (a theme's music, opened with the theme and again with a
// project of that theme) is not probed again: its resources share the information probed first.
// Any change to the file (rewritten, replaced by another, its time set) makes it probed afresh,
// and so does every opening of a file modified so recently that a change to come could leave its
// size and times as they are. The file's time is set an hour or more back where a row needs it
// settled.
TEST_F(ResourceTest, MediaFileIsProbedAgainOnlyWhenItChanged) {
    const fs::path file = m_scratch / "tone.wav";
    const auto seconds = [](int count) {
        testmedia::SoundSpec spec;
        spec.samples = spec.rate * count;
        return spec;
    };
    const auto write = [&](const fs::path& target, int count) {
        ASSERT_EQ(testmedia::WriteSound(target.string(), seconds(count)), "");
    };
    const auto settle = [&](int hours) {
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(hours));
    };
    const auto infoOf = [&] {
        ComPtr<IAVFileResource> resource = Open(file);
        ComPtr<IMediaInfo> info;
        if (resource) resource->GetMediaInfo(info.Put());
        return info;
    };
    write(file, 1);
    settle(1);
    ComPtr<IMediaInfo> before = infoOf();
    ASSERT_TRUE(before);
    EXPECT_EQ(infoOf().Get(), before.Get()) << "opened again unchanged";

    const struct {
        const char* change;
        std::function<void()> make;
        double seconds;
        bool settled;  // whether the file's state may be kept
    } cases[] = {
        {"written again longer", [&] { write(file, 2), settle(2); }, 2.0, true},
        {"replaced by another file",
         [&] {
             write(m_scratch / "other.wav", 3);
             fs::rename(m_scratch / "other.wav", file);
             settle(3);
         },
         3.0, true},
        {"its time set back", [&] { settle(4); }, 3.0, true},
        {"written again at the same size", [&] { write(file, 3), settle(5); }, 3.0, true},
        {"written again at the same size just now", [&] { write(file, 3); }, 3.0, false},
    };
    for (const auto& c : cases) {
        c.make();
        ComPtr<IMediaInfo> after = infoOf();
        ASSERT_TRUE(after) << c.change;
        EXPECT_NE(after.Get(), before.Get()) << c.change;
        EXPECT_NEAR(after->GetLength(), c.seconds, 0.1) << c.change;
        ComPtr<IMediaInfo> again = infoOf();
        EXPECT_EQ(again.Get() == after.Get(), c.settled) << c.change << ", then opened again";
        before = again;
    }
}

TEST_F(ResourceTest, VideoGetsExtractedThumbnailsAtItsOwnSizes) {
    const fs::path file = m_scratch / "clip.mp4";
    testmedia::VideoSpec spec;
    spec.withSound = true;
    ASSERT_EQ(testmedia::WriteVideo(file.string(), spec), "");
    ComPtr<IAVFileResource> resource = Open(file);
    EXPECT_EQ(TypeOf(resource.Get()), RESTYPE_VIDEO);
    EXPECT_EQ(SavedPathOf(resource.Get()), WidePath(file));
    const std::pair<bool, std::pair<INT, INT>> sizes[] = {{false, {160, 120}}, {true, {96, 72}}};
    for (const auto& [clip, size] : sizes) {
        const ThumbnailPicture picture = PictureOf(ThumbnailOf(resource.Get(), clip).Get());
        EXPECT_EQ(picture.header.biWidth, size.first) << clip;
        EXPECT_EQ(picture.header.biHeight, size.second) << clip;
    }
    ComPtr<IMediaInfo> info;
    ASSERT_EQ(resource->GetMediaInfo(info.Put()), S_OK);
    EXPECT_NEAR(info->GetLength(), 3.0, 0.1);

    ComPtr<IMediaStream> video, audio;
    ASSERT_EQ(resource->CreateMediaStream(video.Put(), audio.Put()), S_OK);
    EXPECT_TRUE(video);
    EXPECT_TRUE(audio);
    EXPECT_NE(Trace().find("_CAVFileResourceObj::CreateMediaStream()_Decode File [" +
                           file.string() + "] Succeeded!"),
              std::string::npos);
}

// Pictures are decoded by the image library: the media library is loaded from the program folder
// when the first video is opened, so a process that only adds photos never maps FFmpeg.
TEST_F(ResourceTest, MediaLibraryIsLoadedForTheFirstVideoNotForPictures) {
    ASSERT_FALSE(testsupport::LibraryLoaded("libAvkit.so"));
    WriteSolidPicture(m_scratch / "photo.png", 16, 16, kGreen);
    ComPtr<IAVFileResource> photo = Open(m_scratch / "photo.png");
    ComPtr<IMediaStream> frames;
    ASSERT_EQ(photo->CreateMediaStream(frames.Put(), nullptr), S_OK);
    EXPECT_FALSE(testsupport::LibraryLoaded("libAvkit.so"));

    const fs::path file = m_scratch / "clip.mp4";
    ASSERT_EQ(testmedia::WriteVideo(file.string(), {}), "");
    ComPtr<IAVFileResource> video = Open(file);
    EXPECT_EQ(TypeOf(video.Get()), RESTYPE_VIDEO);
    EXPECT_TRUE(testsupport::LibraryLoaded("libAvkit.so"));
}

// MPEG-2 video files were once taken for pictures by their extension.
TEST_F(ResourceTest, Mpeg2VideoIsAVideo) {
    const fs::path file = m_scratch / "clip.m2v";
    testmedia::VideoSpec spec;
    spec.container = "mpeg";
    spec.codec = "mpeg2video";
    ASSERT_EQ(testmedia::WriteVideo(file.string(), spec), "");
    ComPtr<IAVFileResource> resource = Open(file);
    ASSERT_TRUE(resource);
    EXPECT_EQ(TypeOf(resource.Get()), RESTYPE_VIDEO);
}

TEST_F(ResourceTest, FileThatCannotBeProbedIsRefused) {
    const fs::path file = m_scratch / "notes.mp4";
    testsupport::WriteFileBytes(file, "not a video at all");
    ComPtr<IAVFileResource> resource;
    EXPECT_TRUE(FAILED(TryOpen(file, resource)));
    EXPECT_FALSE(resource);
    EXPECT_NE(Trace().find("_CAVFileResourceObj::InitByFileName()_Get Media file [" +
                           file.string() + "] information failed"),
              std::string::npos);
}

TEST_F(ResourceTest, FileThatHasGoneSendsTheMissingEventWhenAStreamIsAsked) {
    WriteSolidPicture(m_scratch / "photo.png", 16, 16, kGreen);
    ASSERT_EQ(testmedia::WriteSound((m_scratch / "tone.wav").string(), {}), "");
    RecordingListener listener;
    ComPtr<IEventHandle> events = QueryAs<IEventHandle>(Manager().Get(), IID_IEventHandle);
    events->Add(&listener);
    for (const char* name : {"photo.png", "tone.wav"}) {
        ComPtr<IAVFileResource> resource = Open(m_scratch / name);
        fs::remove(m_scratch / name);
        ComPtr<IMediaStream> stream;
        EXPECT_EQ(resource->CreateMediaStream(stream.Put(), nullptr), E_FAIL) << name;
    }
    EXPECT_EQ(listener.codes,
              (std::vector<INT>{EVENT_MEDIA_FILE_MISSING, EVENT_MEDIA_FILE_MISSING}));
    EXPECT_EQ(listener.texts, (std::vector<std::u16string>{WidePath(m_scratch / "photo.png"),
                                                           WidePath(m_scratch / "tone.wav")}));
    events->Remove(&listener);
}

TEST_F(ResourceTest, ResourceAnswersItsInterfacesAndRefusesNullArguments) {
    WriteSolidPicture(m_scratch / "photo.png", 16, 16, kGreen);
    ComPtr<IAVFileResource> resource = Open(m_scratch / "photo.png");
    ComPtr<IUnknown> identity = QueryAs<IUnknown>(resource.Get(), IID_IUnknown);
    for (const IID* iid : {&IID_IMoxResource, &IID_IAVFileResource, &IID_IImageFileResource,
                           &IID_ISerialize, &IID_IEventHandle}) {
        ComPtr<IUnknown> part = QueryAs<IUnknown>(resource.Get(), *iid);
        ASSERT_TRUE(part);
        EXPECT_EQ(QueryAs<IUnknown>(part.Get(), IID_IUnknown).Get(), identity.Get());
    }
    void* out = this;
    EXPECT_EQ(resource->QueryInterface(IID_IMediaStream, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    EXPECT_EQ(resource->SetName(nullptr), E_POINTER);
    EXPECT_EQ(resource->GetName(nullptr), E_FAIL);
    EXPECT_EQ(resource->GetType(nullptr), E_FAIL);
    EXPECT_EQ(resource->GetThumbnail(nullptr), E_POINTER);
    EXPECT_EQ(resource->GetClipThumbnail(nullptr), E_POINTER);
    EXPECT_EQ(resource->GetMediaInfo(nullptr), E_POINTER);
    EXPECT_EQ(resource->GetFilePath(nullptr), E_POINTER);
    EXPECT_EQ(resource->CreateMediaStream(nullptr, nullptr), E_POINTER);
    ASSERT_EQ(resource->SetName(u"Renamed"), S_OK);
    Bstr text;
    resource->GetName(text.Put());
    EXPECT_EQ(text.Text(), u"Renamed");
    ASSERT_EQ(resource->GetFilePath(text.Put()), S_OK);
    EXPECT_EQ(text.Text(), WidePath(m_scratch / "photo.png"));
    EXPECT_EQ(resource->SetDecMod(7), S_OK);
    EXPECT_EQ(resource->GetDecMod(), 7);

    ComPtr<ISerialize> serialize = QueryAs<ISerialize>(resource.Get(), IID_ISerialize);
    EXPECT_EQ(serialize->SaveToFile(u"x"), E_NOTIMPL);
    EXPECT_EQ(serialize->LoadFromFile(u"x"), E_NOTIMPL);
    EXPECT_EQ(serialize->Reserved7(nullptr), E_NOTIMPL);
    EXPECT_EQ(serialize->Reserved8(nullptr), E_NOTIMPL);
    EXPECT_EQ(serialize->Save(nullptr, 0), E_INVALIDARG);
    EXPECT_EQ(serialize->Load(nullptr, 0), E_FAIL);
    ComPtr<IImageFileResource> image =
        QueryAs<IImageFileResource>(resource.Get(), IID_IImageFileResource);
    EXPECT_EQ(image->GetImageSize(nullptr), E_FAIL);
    EXPECT_EQ(image->GetSavedImagePath(nullptr), E_FAIL);
}

}  // namespace
}  // namespace mediarytest
