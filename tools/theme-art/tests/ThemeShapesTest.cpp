// Every shipped theme draws a photo or clip in the shape it shows, whatever that shape and however
// the person turned it: a disc in the middle of the picture is still a disc in the rendered
// frame. Photos upright 2:3, landscape 3:2, square, 16:9 and a 3:1 panorama, an upright 9:16
// clip, an upright photo stored on its side with the camera's orientation mark and an upright
// clip stored on its side with a rotation in its display matrix, each turned by 0, 90, 180 and
// 270 degrees and by 90 mirrored in a saved project that is opened again, rendered at 640x360
// in the middle of each one's clip.
//
// The disc is found as what differs from a twin project whose media are the same without the
// disc, so nothing of the theme (background, masks, frames, prints) is mistaken for it; its
// shape is measured by the spread of those pixels along their two main axes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "MediaFileList.h"
#include "PictureFixtures.h"
#include "ScratchResources.h"
#include "ShippedThemes.h"
#include "TemplateFolder.h"
#include "TestMedia.h"
#include "base/com/ComPtr.h"
#include "base/media/StreamInterfaces.h"
#include "enginor/EngineInterfaces.h"
#include "hubrix/Hubrix.h"
#include "testsupport/ScratchFolder.h"

namespace themetest {
namespace {

using testsupport::WidePath;

constexpr int kWidth = 640, kHeight = 360;
// How far the disc's two axes may differ: a few per cent.
constexpr double kRoundness = 0.04;
// A frame's pixel counts as the disc's where the twins differ by more than this (of the 190
// levels between the disc and the picture around it).
constexpr int kDiscDifference = 24;
// The disc covers at least this many pixels of a frame: the smallest, in the 3:1 panorama turned
// upright on a print of "Summer Holiday", about 20 pixels across.
constexpr int kFewestDiscPixels = 250;
constexpr int kClipFramesPerSecond = 5;
constexpr int kClipSeconds = 8;  // longer than any theme's slot

// How a medium of the table is stored.
enum class Storage {
    Photo,
    MarkedPhoto,  // on its side, with the camera's orientation mark (EXIF 6) that turns it upright
    Clip,
    TurnedClip,  // on its side, with a display matrix that turns it upright by 90 degrees
};

struct Shape {
    const char* name;
    int width, height;  // as it shows
    Storage storage;
};
const Shape kShapes[] = {
    {"upright 2:3 photo", 200, 300, Storage::Photo},
    {"landscape 3:2 photo", 300, 200, Storage::Photo},
    {"square photo", 240, 240, Storage::Photo},
    {"16:9 photo", 320, 180, Storage::Photo},
    {"3:1 panorama", 360, 120, Storage::Photo},
    {"upright 9:16 clip", 90, 160, Storage::Clip},
    {"upright photo with an orientation mark", 200, 300, Storage::MarkedPhoto},
    {"upright clip with a display matrix", 90, 160, Storage::TurnedClip},
};

// A turn as the media editor stores it: 180 degrees is no angle with flip 3.
struct Turn {
    const char* name;
    INT angle, flip;
};
const Turn kTurns[] = {
    {"not turned", 0, 0},
    {"turned by 90", 90, 0},
    {"turned by 180", 0, 3},
    {"turned by 270", 270, 0},
    {"turned by 90 and mirrored", 90, 1},
};

constexpr std::uint8_t kAround = 50, kDisc = 240;  // luma of the picture and of its disc

// Whether the point lies in the disc of the picture: a fifth of its shorter side across,
// centred (small enough to stay whole inside the Wedding theme's heart and oval).
bool InDisc(int x, int y, int width, int height) {
    const double radius = 0.2 * std::min(width, height);
    return std::hypot(x + 0.5 - width / 2.0, y + 0.5 - height / 2.0) < radius;
}

void WritePhoto(const fs::path& path, const Shape& shape, bool disc) {
    const bool marked = shape.storage == Storage::MarkedPhoto;
    // The disc is round: the picture stored on its side holds it in the same place.
    const int width = marked ? shape.height : shape.width;
    const int height = marked ? shape.width : shape.height;
    fixtures::TestImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t level = disc && InDisc(x, y, width, height) ? kDisc : kAround;
            image.At(x, y) = {level, level, level, 255};
        }
    const std::string bytes = marked ? fixtures::WithExifOrientation(fixtures::EncodeJpeg(image), 6)
                                     : fixtures::EncodePng(image);
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string WriteClip(const fs::path& path, const Shape& shape, bool disc) {
    const bool turned = shape.storage == Storage::TurnedClip;
    testmedia::VideoSpec spec;
    spec.width = turned ? shape.height : shape.width;
    spec.height = turned ? shape.width : shape.height;
    spec.framesPerSecond = kClipFramesPerSecond;
    spec.frames = kClipFramesPerSecond * kClipSeconds;
    spec.keyFrameInterval = kClipFramesPerSecond;
    spec.displayRotation = turned ? 90 : 0;
    spec.paint = [disc](int, std::uint8_t* luma, int stride, int width, int height) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                luma[y * stride + x] = disc && InDisc(x, y, width, height) ? kDisc : kAround;
    };
    return testmedia::WriteVideo(path.string(), spec);
}

// The media of the table, in its order, with or without their discs.
std::vector<std::u16string> WriteMedia(const fs::path& folder, bool disc) {
    fs::create_directories(folder);
    std::vector<std::u16string> files;
    for (std::size_t index = 0; index < std::size(kShapes); ++index) {
        const Shape& shape = kShapes[index];
        const bool clip = shape.storage == Storage::Clip || shape.storage == Storage::TurnedClip;
        const char* extension = clip                                    ? ".mp4"
                                : shape.storage == Storage::MarkedPhoto ? ".jpg"
                                                                        : ".png";
        const fs::path file = folder / ("medium" + std::to_string(index) + extension);
        if (clip)
            EXPECT_EQ(WriteClip(file, shape, disc), "") << file;
        else
            WritePhoto(file, shape, disc);
        files.push_back(WidePath(file));
    }
    return files;
}

// The luma plane of the stream's frame at `ms`; empty when it gives none.
LumaFrame FrameAt(IMediaStream* stream, LONGLONG ms) {
    LumaFrame frame;
    if (stream->Seek(static_cast<double>(ms) / 1000.0, 0) < 0.0) return frame;
    const MediaSample* sample = stream->GetSample();
    if (!sample) return frame;
    const PlanarFrame& planar = sample->planar;
    frame.width = planar.width;
    frame.height = planar.height;
    for (int row = 0; row < planar.height; ++row)
        frame.luma.insert(frame.luma.end(), planar.y + row * planar.yStride,
                          planar.y + row * planar.yStride + planar.width);
    return frame;
}

// The disc where two frames differ: how many pixels it covers and the ratio of its spread along
// its longest axis to that along its shortest (1 for a disc).
struct DiscShape {
    int pixels = 0;
    double elongation = 0;
};
DiscShape DiscBetween(const LumaFrame& with, const LumaFrame& without) {
    DiscShape disc;
    if (with.luma.size() != without.luma.size()) return disc;
    double sumX = 0, sumY = 0, sumXX = 0, sumYY = 0, sumXY = 0;
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * with.width + x;
            if (std::abs(int(with.luma[at]) - int(without.luma[at])) <= kDiscDifference) continue;
            ++disc.pixels;
            sumX += x, sumY += y, sumXX += double(x) * x, sumYY += double(y) * y;
            sumXY += double(x) * y;
        }
    if (disc.pixels == 0) return disc;
    const double n = disc.pixels;
    const double xx = sumXX / n - (sumX / n) * (sumX / n);
    const double yy = sumYY / n - (sumY / n) * (sumY / n);
    const double xy = sumXY / n - (sumX / n) * (sumY / n);
    const double middle = (xx + yy) / 2;
    const double reach = std::sqrt((xx - yy) * (xx - yy) / 4 + xy * xy);
    disc.elongation = std::sqrt((middle + reach) / std::max(middle - reach, 1e-9));
    return disc;
}

// The engine clips of the project's photo and video items, in storyboard order.
std::vector<ComPtr<IClip>> MediaClips(IHubrix* hubrix) {
    std::vector<ComPtr<IClip>> clips;
    INT items = 0;
    hubrix->GetClipCount(&items);
    for (INT index = 0; index < items; ++index) {
        ComPtr<IKQClip> item;
        ComPtr<IClip> clip;
        INT kind = 0;
        if (hubrix->GetClip(item.Put(), index) == S_OK && item->GetMediaType(&kind) == S_OK &&
            (kind == CLIP_PICTURE || kind == CLIP_VIDEO) && item->GetEngineClip(clip.Put()) == S_OK)
            clips.push_back(clip);
    }
    return clips;
}

// The middle of each clip's time on the timeline's picture track; none when one is not there.
std::vector<LONGLONG> Middles(ITimeline* timeline, const std::vector<ComPtr<IClip>>& clips) {
    std::vector<LONGLONG> middles;
    ComPtr<ITrackList> tracks;
    ComPtr<ITrack> track;
    if (FAILED(timeline->GetVideoTracks(tracks.Put())) || FAILED(tracks->GetTrack(1, track.Put())))
        return {};
    for (const ComPtr<IClip>& clip : clips) {
        LONGLONG at = 0, in = 0, out = 0;
        if (track->GetClipTime(clip.Get(), &at) != S_OK) return {};
        clip->GetTrimIn(&in);
        clip->GetTrimOut(&out);
        middles.push_back(at + (out - in) / 2);
    }
    return middles;
}

// One project item: a shape of the table in a turn.
struct Item {
    const Shape* shape;
    const Turn* turn;
};
std::vector<Item> TableItems() {
    std::vector<Item> items;
    for (const Turn& turn : kTurns)
        for (const Shape& shape : kShapes) items.push_back({&shape, &turn});
    return items;
}

class ThemeShapes : public ::testing::TestWithParam<ShippedTheme>, protected ScratchResources {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenResources()); }
    void TearDown() override { CloseResources(); }

    // The theme's project holding every item of the table, each medium with or without its
    // disc and turned as the item says, saved and opened again as the program opens a project
    // file; null (with a failure) when a step fails.
    ComPtr<IHubrix> TableProject(bool discs) {
        const std::string kind = discs ? "discs" : "plain";
        const std::vector<std::u16string> media = WriteMedia(m_scratch / kind, discs);
        const std::vector<Item> items = TableItems();
        std::vector<std::u16string> files;
        for (std::size_t index = 0; index < items.size(); ++index)
            files.push_back(media[static_cast<std::size_t>(items[index].shape - kShapes)]);
        const fs::path folder = ShippedRoot() / GetParam().folder;
        const ComPtr<IKQTemplate> theme = toolsupport::FindTemplate(folder);
        ComPtr<IHubrix> made;
        if (!theme || CreateKQServiceInstance(made.Put()) != S_OK ||
            made->OpenTemplate(theme.Get()) != S_OK) {
            ADD_FAILURE() << folder << " does not open as a project";
            return {};
        }
        toolsupport::MediaFileList list(std::move(files));
        EXPECT_EQ(made->AddMediaFiles(&list, 1), S_OK);
        EXPECT_TRUE(list.Failed().empty());
        std::vector<ComPtr<IClip>> clips = MediaClips(made.Get());
        EXPECT_EQ(clips.size(), items.size());
        for (std::size_t index = 0; index < std::min(clips.size(), items.size()); ++index) {
            ComPtr<IVideoClipProcessor> processor;
            EXPECT_EQ(clips[index].As(IID_IVideoClipProcessor, processor), S_OK);
            if (!processor) continue;
            EXPECT_EQ(processor->SetRotation(items[index].turn->angle, 1, 1), S_OK);
            EXPECT_EQ(processor->SetFlip(items[index].turn->flip), S_OK);
        }
        const fs::path file = m_scratch / (kind + ".vxp");
        EXPECT_EQ(made->SaveProject(WidePath(file).c_str()), S_OK);
        ComPtr<IHubrix> opened;
        if (CreateKQServiceInstance(opened.Put()) != S_OK ||
            opened->LoadProject(WidePath(file).c_str()) != S_OK) {
            ADD_FAILURE() << file << " does not open";
            return {};
        }
        return opened;
    }
};

TEST_P(ThemeShapes, EveryPictureKeepsItsShapeInEveryTurn) {
    const ComPtr<IHubrix> discs = TableProject(true);
    const ComPtr<IHubrix> plain = TableProject(false);
    ASSERT_TRUE(discs && plain);
    ComPtr<ITimeline> discTimeline, plainTimeline;
    ASSERT_EQ(discs->GetTimeline(discTimeline.Put()), S_OK);
    ASSERT_EQ(plain->GetTimeline(plainTimeline.Put()), S_OK);
    ComPtr<IMediaStream> discStream, plainStream;
    for (ITimeline* timeline : {discTimeline.Get(), plainTimeline.Get()})
        ASSERT_EQ(timeline->SetOutputFormat(1, kWidth, kHeight), S_OK);
    ASSERT_EQ(discTimeline->GetVideoStream(discStream.Put()), S_OK);
    ASSERT_EQ(plainTimeline->GetVideoStream(plainStream.Put()), S_OK);

    const std::vector<Item> items = TableItems();
    const std::vector<LONGLONG> middles = Middles(discTimeline.Get(), MediaClips(discs.Get()));
    ASSERT_EQ(middles.size(), items.size());
    EXPECT_EQ(Middles(plainTimeline.Get(), MediaClips(plain.Get())), middles);
    for (std::size_t index = 0; index < items.size(); ++index) {
        SCOPED_TRACE(std::string(items[index].shape->name) + ", " + items[index].turn->name +
                     ", at " + std::to_string(middles[index]) + " ms");
        const LumaFrame with = FrameAt(discStream.Get(), middles[index]);
        const LumaFrame without = FrameAt(plainStream.Get(), middles[index]);
        ASSERT_EQ(with.width, kWidth);
        const DiscShape disc = DiscBetween(with, without);
        EXPECT_GT(disc.pixels, kFewestDiscPixels);
        EXPECT_LT(disc.elongation, 1 + kRoundness) << disc.pixels << " pixels";
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, ThemeShapes, ::testing::ValuesIn(kShippedThemes),
                         [](const auto& info) { return TestName(info.param.folder); });

}  // namespace
}  // namespace themetest
