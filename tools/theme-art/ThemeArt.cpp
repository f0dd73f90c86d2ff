// theme-art: makes a shipped theme's folder at build time (data of the program folder's
// Templates/; not shipped itself), the sample photos the themes' previews are rendered from, and
// what the welcome video is rendered from.
//
//   theme-art <theme> <folder>
//   theme-art --samples <folder>
//   theme-art --welcome <folder>
//
// The first writes the theme's "Template.ini", "Template.xml", "Thumbnail.jpg" (160 x 120), its
// music ("Music.mp3", about 75 s), the placeholder photo, and its background: a picture, or for
// "Summer Holiday" the animated table ("Background.wmv", 640 x 360) with its frame metadata
// ("VideoData.flg"). The theme's preview ("Video.wmv") is rendered from the finished theme by
// quellary-render. The second writes "Sample1.jpg" to "Sample3.jpg", the sample landscape
// framed in three sizes and aspect ratios, as photos a person adds would be. The third writes
// the welcome video's theme folder (a theme's files, with a picture background) and in its
// "Covers" the four shipped themes' covers at 1280 x 720 ("<theme>.jpg"): quellary-render renders
// the video from that theme with the covers as its photos. The same arguments give the same
// bytes on every run.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "Canvas.h"
#include "MediaWriter.h"
#include "Music.h"
#include "Raster.h"
#include "Scenery.h"
#include "SummerVideo.h"
#include "Themes.h"

namespace {

namespace fs = std::filesystem;
using namespace themeart;

constexpr int kPictureWidth = 1280, kPictureHeight = 720;
// The music clip ends a little before the file does, whatever the encoder adds or trims.
constexpr int kMusicMargin = 500;

bool Fail(const fs::path& path, const std::string& why) {
    std::fprintf(stderr, "theme-art: cannot write %s%s%s\n", path.c_str(), why.empty() ? "" : ": ",
                 why.c_str());
    return false;
}

bool WriteText(const fs::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    return file ? true : Fail(path, "");
}

bool WritePicture(const fs::path& path, const Canvas& canvas) {
    const OwnedPicture picture = canvas.ToPicture();
    return art::Save(picture.get(), path) ? true : Fail(path, "");
}

bool WriteMedia(const fs::path& path, const std::string& error) {
    return error.empty() ? true : Fail(path, error);
}

// Drawn four times larger, then scaled down: smooth edges at thumbnail size.
Canvas Thumbnail(Look look) {
    return Resized(Cover(look, 640, 480), 160, 120);
}

bool WriteSummerBackground(const Theme& theme, const fs::path& folder) {
    const Canvas table = Background(Look::Summer, kTableWidth, kTableHeight);
    const VideoSpec spec{kTableWidth, kTableHeight, kTableFramesPerSecond, TableFrames(theme),
                         [&](int frame) { return TableFrame(theme, table, frame); }};
    const fs::path metadata = folder / "VideoData.flg";
    return WriteMedia(folder / kBackgroundVideo, WriteWmv(folder / kBackgroundVideo, spec)) &&
           (WriteFrameMetadata(theme, metadata) || Fail(metadata, "frame metadata"));
}

bool WriteBackground(const Theme& theme, const fs::path& folder) {
    switch (theme.look) {
        case Look::Simple:
            return true;  // plain black: colour clips
        case Look::Summer:
            return WriteSummerBackground(theme, folder);
        case Look::Wedding:
        case Look::Birthday:
        case Look::Welcome:
            return WritePicture(folder / kBackgroundPicture,
                                Background(theme.look, kPictureWidth, kPictureHeight));
    }
    return false;
}

// The part of the sample landscape a photo frames: its left and top edges and its size, all as
// fractions of the landscape, with the photo's pixel size.
struct SampleFraming {
    const char* name;
    int width, height;
    double left, top, across, down;
};

constexpr SampleFraming kSamples[] = {
    {"Sample1.jpg", 960, 540, 0.0, 0.05, 1.0, 0.9},   // the whole view, 16:9
    {"Sample2.jpg", 480, 640, 0.55, 0.0, 0.35, 0.8},  // the hills on the right, upright
    {"Sample3.jpg", 800, 600, 0.1, 0.25, 0.6, 0.75},  // the shore and the lake, 4:3
};

int MakeSamples(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    for (const SampleFraming& sample : kSamples) {
        Canvas photo(sample.width, sample.height);
        photo.Fill([&](double x, double y) {
            return SamplePhoto(sample.left + sample.across * x / sample.width,
                               sample.top + sample.down * y / sample.height);
        });
        if (!WritePicture(folder / sample.name, photo)) return 1;
    }
    return 0;
}

int MakeTheme(const Theme& theme, const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    const Sound music = Compose(theme.music);
    const int musicLength = static_cast<int>(music.Seconds() * 1000) - kMusicMargin;
    Canvas placeholder(kPictureWidth, kPictureHeight);
    placeholder.Fill(
        [](double x, double y) { return SamplePhoto(x / kPictureWidth, y / kPictureHeight); });
    const bool written = WriteText(folder / "Template.ini", DescriptionText(theme)) &&
                         WriteText(folder / "Template.xml", TimelineText(theme, musicLength)) &&
                         WritePicture(folder / "Thumbnail.jpg", Thumbnail(theme.look)) &&
                         WritePicture(folder / kPlaceholderFile, placeholder) &&
                         WriteMedia(folder / kMusicFile, WriteMp3(folder / kMusicFile, music)) &&
                         WriteBackground(theme, folder);
    return written ? 0 : 1;
}

// The covers are drawn side by side with the theme's music and pictures: the build waits for
// this step before it renders the video.
int MakeWelcome(const fs::path& folder) {
    const fs::path covers = folder / "Covers";
    std::error_code error;
    fs::create_directories(covers, error);
    std::vector<std::future<bool>> written;
    for (const Theme& theme : Themes())
        written.push_back(std::async(std::launch::async, [&covers, &theme] {
            return WritePicture(covers / (std::string(theme.folder) + ".jpg"),
                                Cover(theme.look, kPictureWidth, kPictureHeight));
        }));
    bool made = MakeTheme(WelcomeShow(), folder) == 0;
    for (std::future<bool>& cover : written) made = cover.get() && made;
    return made ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--samples") return MakeSamples(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--welcome") return MakeWelcome(argv[2]);
    const Theme* theme = argc == 3 ? FindTheme(argv[1]) : nullptr;
    if (!theme) {
        std::fprintf(stderr,
                     "usage: theme-art <theme> <folder> | --samples <folder> | --welcome <folder>\n"
                     "themes:");
        for (const Theme& known : Themes()) std::fprintf(stderr, " \"%s\"", known.folder);
        std::fprintf(stderr, "\n");
        return 2;
    }
    return MakeTheme(*theme, argv[2]);
}
