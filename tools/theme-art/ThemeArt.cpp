// theme-art: makes a shipped theme's folder at build time (data of the program folder's
// Templates/; not shipped itself).
//
//   theme-art <theme> <folder>
//
// writes the theme's "Template.ini", "Template.xml", "Thumbnail.jpg" (160 x 120), "Video.wmv"
// (a five-second 320 x 180 preview with the start of the music), its music ("Music.mp3", about
// 75 s), the placeholder photo, and its background: a picture, or for "Summer Holiday" the
// animated table ("Background.wmv", 640 x 360) with its frame metadata ("VideoData.flg").
// The same theme gives the same bytes on every run.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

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

constexpr int kPreviewWidth = 320, kPreviewHeight = 180, kPreviewRate = 25;
constexpr int kPreviewFrames = 5 * kPreviewRate;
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

// The start of the music, fading out with the preview.
Sound PreviewSound(const Sound& music) {
    const std::size_t length = std::size_t(kPreviewFrames) * kMusicRate / kPreviewRate;
    Sound sound{{music.left.begin(), music.left.begin() + length},
                {music.right.begin(), music.right.begin() + length}};
    const std::size_t fade = kMusicRate;
    for (std::size_t i = length - fade; i < length; ++i) {
        const auto gain = static_cast<float>(double(length - i) / fade);
        sound.left[i] *= gain;
        sound.right[i] *= gain;
    }
    return sound;
}

// The cover, slowly coming closer, faded in from and out to black.
VideoSpec PreviewVideo(Look look, const Sound* sound) {
    const double margin = 1.15;
    auto cover = std::make_shared<Canvas>(Cover(look, static_cast<int>(kPreviewWidth * margin),
                                                static_cast<int>(kPreviewHeight * margin)));
    const auto paint = [cover, margin](int frame) {
        const double t = double(frame) / kPreviewRate;
        const double zoom = 1 + (margin - 1) * frame / (kPreviewFrames - 1);
        const double light =
            std::min({1.0, t / 0.5, (kPreviewFrames - frame) / (0.6 * kPreviewRate)});
        const double scale = margin / zoom;
        Canvas canvas(kPreviewWidth, kPreviewHeight);
        canvas.Fill([&](double x, double y) {
            return Times(cover->Sample(cover->Width() / 2.0 + (x - kPreviewWidth / 2.0) * scale,
                                       cover->Height() / 2.0 + (y - kPreviewHeight / 2.0) * scale),
                         light);
        });
        return canvas;
    };
    return {kPreviewWidth, kPreviewHeight, kPreviewRate, kPreviewFrames, paint, sound};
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
            return WritePicture(folder / kBackgroundPicture,
                                Background(theme.look, kPictureWidth, kPictureHeight));
    }
    return false;
}

int MakeTheme(const Theme& theme, const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    const Sound music = Compose(theme.music);
    const Sound preview = PreviewSound(music);
    const int musicLength = static_cast<int>(music.Seconds() * 1000) - kMusicMargin;
    Canvas placeholder(kPictureWidth, kPictureHeight);
    placeholder.Fill(
        [](double x, double y) { return SamplePhoto(x / kPictureWidth, y / kPictureHeight); });
    const bool written =
        WriteText(folder / "Template.ini", DescriptionText(theme)) &&
        WriteText(folder / "Template.xml", TimelineText(theme, musicLength)) &&
        WritePicture(folder / "Thumbnail.jpg", Thumbnail(theme.look)) &&
        WritePicture(folder / kPlaceholderFile, placeholder) &&
        WriteMedia(folder / kMusicFile, WriteMp3(folder / kMusicFile, music)) &&
        WriteMedia(folder / "Video.wmv",
                   WriteWmv(folder / "Video.wmv", PreviewVideo(theme.look, &preview))) &&
        WriteBackground(theme, folder);
    return written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const Theme* theme = argc == 3 ? FindTheme(argv[1]) : nullptr;
    if (!theme) {
        std::fprintf(stderr, "usage: theme-art <theme> <folder>\nthemes:");
        for (const Theme& known : Themes()) std::fprintf(stderr, " \"%s\"", known.folder);
        std::fprintf(stderr, "\n");
        return 2;
    }
    return MakeTheme(*theme, argv[2]);
}
