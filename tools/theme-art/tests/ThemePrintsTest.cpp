// The shipped themes rendered at 640x360 with generated camera-like photos, as a person makes a
// project: wherever a theme's frame metadata says a print lies on the background, the photo lies
// on it, whatever the number of photos; and a saved "Summer Holiday" project renders the same
// through the editing engine alone as through the project service.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "MediaFileList.h"
#include "MediaryFixtures.h"
#include "ScratchResources.h"
#include "ShippedThemes.h"
#include "TemplateFolder.h"
#include "asseta/Asseta.h"
#include "base/com/ComPtr.h"
#include "base/media/StreamInterfaces.h"
#include "enginor/Enginor.h"
#include "framelog/Framelog.h"
#include "hubrix/Hubrix.h"
#include "overlet/OverletInterfaces.h"
#include "testsupport/ScratchFolder.h"

namespace themetest {
namespace {

using testsupport::WidePath;

constexpr int kWidth = 640, kHeight = 360;
// A print at least this opaque (of 255) shows on the table: the faintest step of a print's fade.
constexpr int kVisibleAlpha = 20;

LONGLONG Played(IClip* clip) {
    LONGLONG in = 0, out = 0;
    clip->GetTrimIn(&in);
    clip->GetTrimOut(&out);
    return out - in;
}

// A dusk landscape, different in every photo: a sky darkening upwards, hills, a lake with
// ripples and grain, all darker than a print's grey photo area and its table.
mediarytest::Pixel DuskPixel(int photo, int x, int y, int width, int height) {
    const double u = double(x) / width, v = double(y) / height;
    const double hill = 0.45 + 0.08 * std::sin(u * 7 + photo) + 0.04 * std::sin(u * 23 + photo * 3);
    const double grain = ((x * 73 + y * 151 + photo * 37) % 17) - 8;
    double r, g, b;
    if (v < hill) {
        r = 20 + 70 * v, g = 25 + 40 * v, b = 60 + 30 * v;
    } else if (v < 0.7) {
        r = 30, g = 55 - 30 * (v - hill), b = 25;
    } else {
        const double ripple = 10 * std::sin(y * 0.9 + photo);
        r = 15 + ripple, g = 35 + ripple, b = 70 + ripple;
    }
    const auto byte = [&](double value) {
        return static_cast<BYTE>(std::clamp(value + grain, 0.0, 255.0));
    };
    return {byte(b), byte(g), byte(r), 255};
}

// The mean of the 7x7 values around a point (fractions of the plane) of a width x height plane
// that `read` (x, y) reads, kept inside its edges.
template <class Read>
double PatchMean(const Read& read, double across, double down, int width, int height) {
    double sum = 0;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            sum += read(std::clamp(static_cast<int>(across * width) + dx, 0, width - 1),
                        std::clamp(static_cast<int>(down * height) + dy, 0, height - 1));
    return sum / 49;
}

// A rendered frame's three planes, copied out of the stream's sample.
struct Frame {
    std::vector<BYTE> y, u, v;
    int width = 0, height = 0;

    int LumaAt(int x, int row) const { return y[static_cast<std::size_t>(row) * width + x]; }
};

Frame Copy(const PlanarFrame& planar) {
    Frame frame;
    frame.width = planar.width;
    frame.height = planar.height;
    const auto plane = [](const BYTE* data, int stride, int width, int height) {
        std::vector<BYTE> bytes;
        for (int row = 0; row < height; ++row)
            bytes.insert(bytes.end(), data + row * stride, data + row * stride + width);
        return bytes;
    };
    frame.y = plane(planar.y, planar.yStride, planar.width, planar.height);
    frame.u = plane(planar.u, planar.uStride, (planar.width + 1) / 2, (planar.height + 1) / 2);
    frame.v = plane(planar.v, planar.vStride, (planar.width + 1) / 2, (planar.height + 1) / 2);
    return frame;
}

// The mean difference of all three planes' samples.
double MeanDifference(const Frame& a, const Frame& b) {
    double sum = 0;
    std::size_t count = 0;
    for (const auto& [left, right] : {std::pair{&a.y, &b.y}, {&a.u, &b.u}, {&a.v, &b.v}}) {
        if (left->size() != right->size()) return 255;
        for (std::size_t i = 0; i < left->size(); ++i)
            sum += std::abs(int((*left)[i]) - int((*right)[i]));
        count += left->size();
    }
    return count ? sum / double(count) : 255;
}

// The largest difference between two frames' samples, all three planes; 255 when their sizes
// differ.
int LargestDifference(const Frame& a, const Frame& b) {
    int largest = 0;
    for (const auto& [left, right] : {std::pair{&a.y, &b.y}, {&a.u, &b.u}, {&a.v, &b.v}}) {
        if (left->size() != right->size()) return 255;
        for (std::size_t i = 0; i < left->size(); ++i)
            largest = std::max(largest, std::abs(int((*left)[i]) - int((*right)[i])));
    }
    return largest;
}

// A timeline's video stream at 640x360 (or the size given), at the stream's own rate or
// `framesPerSecond`.
class Renderer {
public:
    explicit Renderer(ITimeline* timeline, int width = kWidth, int height = kHeight,
                      int framesPerSecond = 0) {
        EXPECT_EQ(timeline->SetOutputFormat(1, width, height), S_OK);
        EXPECT_EQ(timeline->GetVideoStream(m_stream.Put()), S_OK);
        if (m_stream && framesPerSecond > 0) {
            EXPECT_EQ(m_stream->SetFormat(framesPerSecond * 1000), S_OK);
        }
    }
    // The frame at `ms`; empty when the stream gives none.
    Frame At(LONGLONG ms) {
        if (!m_stream || m_stream->Seek(double(ms) / 1000.0, 0) < 0.0) return {};
        return Current();
    }
    // The frame after the last one given, as play and an export step on.
    Frame Next() { return m_stream && m_stream->Next() ? Current() : Frame{}; }

private:
    Frame Current() {
        const MediaSample* sample = m_stream->GetSample();
        return sample ? Copy(sample->planar) : Frame{};
    }

private:
    ComPtr<IMediaStream> m_stream;
};

struct Case {
    const ShippedTheme* theme;
    int photos;
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const ShippedTheme& theme : kShippedThemes)
        for (const int photos : {1, 6, 20}) cases.push_back({&theme, photos});
    return cases;
}

// The engine and the project service over a copy of the shipped resource folder.
class ThemePrints : public ::testing::Test, protected ScratchResources {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenResources()); }
    void TearDown() override { CloseResources(); }

    // A new project of the theme holding `photos` generated photos; null (with a failure) when
    // the theme does not open or a photo is refused.
    ComPtr<IHubrix> ProjectWithPhotos(const fs::path& folder, int photos) {
        const ComPtr<IKQTemplate> theme = toolsupport::FindTemplate(folder);
        ComPtr<IHubrix> hubrix;
        if (!theme || CreateKQServiceInstance(hubrix.Put()) != S_OK ||
            hubrix->OpenTemplate(theme.Get()) != S_OK) {
            ADD_FAILURE() << folder << " does not open as a project";
            return {};
        }
        std::vector<std::u16string> files;
        for (int index = 0; index < photos; ++index) {
            const fs::path file = m_scratch / ("photo" + std::to_string(index) + ".jpg");
            if (!fs::exists(file))
                mediarytest::WritePicture(file, 480, 320, [index](int x, int y) {
                    return DuskPixel(index, x, y, 480, 320);
                });
            files.push_back(WidePath(file));
        }
        toolsupport::MediaFileList list(std::move(files));
        EXPECT_EQ(hubrix->AddMediaFiles(&list, 1), S_OK);
        EXPECT_TRUE(list.Failed().empty());
        return hubrix;
    }
};

// A print of the frame metadata as the project shows it at a time: the background video's frame
// then and the record of a group shown in it.
struct ShownPrint {
    LONGLONG ms;
    int videoFrame;
    FlgRecord record;
};

// The background video's frame that track 0 shows at `ms`; -1 when no clip shows then.
int BackgroundFrameAt(ITimeline* timeline, LONGLONG ms, double frameRate) {
    ComPtr<ITrackList> tracks;
    ComPtr<ITrack> track;
    INT clips = 0;
    if (FAILED(timeline->GetVideoTracks(tracks.Put())) || FAILED(tracks->GetTrack(0, track.Put())))
        return -1;
    track->GetClipCount(&clips);
    for (INT index = 0; index < clips; ++index) {
        ComPtr<IClip> clip;
        LONGLONG position = 0, trimIn = 0;
        if (FAILED(track->GetClip(index, clip.Put())) ||
            FAILED(track->GetClipTime(clip.Get(), &position)) || ms < position ||
            ms >= position + Played(clip.Get()) || clip->GetMediaType() != CLIP_VIDEO)
            continue;
        clip->GetTrimIn(&trimIn);
        return static_cast<int>((trimIn + ms - position) * frameRate / 1000);
    }
    return -1;
}

// The visible prints of the frame metadata in a frame of the background video.
std::vector<FlgRecord> PrintsIn(IMetaDataFile* metadata, int frame) {
    std::vector<FlgRecord> prints;
    const FlgRecord* record = nullptr;
    const FlgRecord* end = nullptr;
    metadata->GetEndRecord(&end);
    if (frame < 0 || metadata->FindFrame(frame, &record) != S_OK ||
        record->visibility == FLG_HIDDEN)
        return prints;
    for (; record != end && record->frame == UINT(frame); ++record)
        if (record->visibility != FLG_HIDDEN && record->alpha >= kVisibleAlpha)
            prints.push_back(*record);
    return prints;
}

// Every visible print of the project, frame by frame of the background video (at the time of
// each frame), thinned to the first and last frame of each appearance and every 25th between.
std::vector<ShownPrint> VisiblePrints(ITimeline* project, IMetaDataFile* metadata) {
    const FlgHeader* header = nullptr;
    LONGLONG length = 0;
    project->GetLength(&length);
    if (FAILED(metadata->GetHeader(&header)) || !(header->frameRate > 0)) return {};
    const double rate = header->frameRate;
    std::vector<std::vector<ShownPrint>> steps;
    for (int step = 0; step * 1000.0 / rate < double(length); ++step) {
        const auto ms = static_cast<LONGLONG>(std::ceil(step * 1000.0 / rate));
        const int frame = BackgroundFrameAt(project, ms, rate);
        steps.emplace_back();
        for (const FlgRecord& record : PrintsIn(metadata, frame))
            steps.back().push_back({ms, frame, record});
    }
    const auto shows = [&](std::size_t step, int group) {
        return step < steps.size() &&
               std::ranges::any_of(steps[step], [group](const ShownPrint& print) {
                   return print.record.group == group;
               });
    };
    std::vector<ShownPrint> prints;
    std::map<int, int> run;  // group -> frames shown in a row so far
    for (std::size_t step = 0; step < steps.size(); ++step) {
        for (const ShownPrint& print : steps[step]) {
            const int group = print.record.group;
            int& shown = run[group];
            if (step == 0 || !shows(step - 1, group)) shown = 0;
            if (shown++ % 25 == 0 || !shows(step + 1, group)) prints.push_back(print);
        }
    }
    return prints;
}

// Every shipped theme with 1, 6 and 20 photos: at each sampled time where the theme's frame
// metadata puts a visible print on the background, the rendered frame shows a photo in the
// print's photo area, not the background video's empty print (its pixels there differ from the
// background's by about as much as the print's opacity lets a dark photo show).
TEST_F(ThemePrints, NoPrintLiesOnTheTableWithoutItsPhoto) {
    for (const Case& row : Cases()) {
        const fs::path folder = ShippedRoot() / row.theme->folder;
        SCOPED_TRACE(std::string(row.theme->folder) + " with " + std::to_string(row.photos) +
                     " photos");
        const ComPtr<IHubrix> hubrix = ProjectWithPhotos(folder, row.photos);
        ASSERT_TRUE(hubrix);
        ComPtr<IMetaDataFile> metadata;
        if (!CreateMetaDataFile(WidePath(folder / "VideoData.flg").c_str(), metadata.Put())) {
            EXPECT_FALSE(row.theme->frameMetadata) << "the theme's frame metadata does not open";
            continue;
        }
        ComPtr<ITimeline> project;
        ASSERT_EQ(hubrix->GetTimeline(project.Put()), S_OK);
        const std::vector<ShownPrint> prints = VisiblePrints(project.Get(), metadata.Get());
        EXPECT_GE(prints.size(), std::size_t(row.photos));
        Renderer rendered(project.Get());
        std::map<int, LumaFrame> backgrounds;
        for (const ShownPrint& print : prints) {
            SCOPED_TRACE(std::to_string(print.ms) + " ms, group " +
                         std::to_string(print.record.group));
            LumaFrame& background = backgrounds[print.videoFrame];
            if (background.luma.empty())
                background = DecodeLumaFrame(folder / "Background.wmv", print.videoFrame);
            ASSERT_FALSE(background.luma.empty());
            const Frame frame = rendered.At(print.ms);
            ASSERT_EQ(frame.width, kWidth);
            const FlgPoint* c = print.record.corners;
            const double x = (c[0].x + c[1].x + c[2].x + c[3].x) / 4;
            const double y = (c[0].y + c[1].y + c[2].y + c[3].y) / 4;
            const double table = PatchMean([&](int px, int py) { return background.At(px, py); }, x,
                                           y, background.width, background.height);
            const double shown = PatchMean([&](int px, int py) { return frame.LumaAt(px, py); }, x,
                                           y, frame.width, frame.height);
            const double opacity = print.record.alpha / 255.0;
            EXPECT_GT(std::abs(shown - table), opacity * 40) << "opacity " << print.record.alpha;
        }
    }
}

// Every shipped theme with six photos, played through at 1280x720 (above the titles' own
// height, so they are laid out at the frame's scale) and 4 frames a second: each frame stepped
// to, drawn over canvases that still hold earlier frames and titles that drew elsewhere before,
// is within one level of the same frame drawn alone by a stream of its own on a new canvas, at
// the first frames, every fifth and the last.
TEST_F(ThemePrints, FramesSteppedToMatchFramesDrawnAlone) {
    constexpr int kSharpWidth = 1280, kSharpHeight = 720, kRate = 4;
    for (const ShippedTheme& theme : kShippedThemes) {
        SCOPED_TRACE(theme.folder);
        const ComPtr<IHubrix> hubrix = ProjectWithPhotos(ShippedRoot() / theme.folder, 6);
        ASSERT_TRUE(hubrix);
        ComPtr<ITimeline> project;
        ASSERT_EQ(hubrix->GetTimeline(project.Put()), S_OK);
        LONGLONG length = 0;
        project->GetLength(&length);
        const int frames = static_cast<int>(length * kRate / 1000);
        Renderer stepped(project.Get(), kSharpWidth, kSharpHeight, kRate);
        Frame frame = stepped.At(0);
        for (int index = 0; index < frames; ++index, frame = stepped.Next()) {
            if (index > 3 && index % 5 != 0 && index + 1 < frames) continue;
            SCOPED_TRACE("frame " + std::to_string(index));
            ASSERT_EQ(frame.width, kSharpWidth);
            Renderer alone(project.Get(), kSharpWidth, kSharpHeight, kRate);
            EXPECT_LE(LargestDifference(frame, alone.At(index * 1000 / kRate)), 1);
        }
    }
}

// How many "MetaDataOffset" attributes a project file holds.
int LinkAttributes(const std::string& text) {
    int count = 0;
    for (std::size_t at = text.find("\"MetaDataOffset\""); at != std::string::npos;
         at = text.find("\"MetaDataOffset\"", at + 1))
        ++count;
    return count;
}

// The timeline of a project file loaded by the editing engine alone, which answers `expected`
// (S_OK: every clip whole).
ComPtr<ITimeline> EngineAlone(const fs::path& file, ComPtr<IEditService>& service,
                              HRESULT expected = S_OK) {
    ComPtr<ITimeline> timeline;
    ComPtr<ISerialize> serialize;
    if (EngCreateEditService(service.Put()) != S_OK ||
        service->GetTimeline(timeline.Put()) != S_OK ||
        timeline.As(IID_ISerialize, serialize) != S_OK) {
        ADD_FAILURE() << "no engine";
        return {};
    }
    EXPECT_EQ(serialize->LoadFromFile(WidePath(file).c_str()), expected);
    return timeline;
}

// Whether each picture clip of the timeline's photo track has a frame metadata link.
std::vector<bool> PhotoLinks(ITimeline* timeline) {
    std::vector<bool> links;
    ComPtr<ITrackList> tracks;
    ComPtr<ITrack> track;
    INT clips = 0;
    if (FAILED(timeline->GetVideoTracks(tracks.Put())) || FAILED(tracks->GetTrack(1, track.Put())))
        return links;
    track->GetClipCount(&clips);
    for (INT index = 0; index < clips; ++index) {
        ComPtr<IClip> clip;
        ComPtr<IMoxResource> resource;
        ComPtr<ISubPicResource> subPicture;
        ComPtr<IMetaDataResource> metadata;
        if (FAILED(track->GetClip(index, clip.Put())) || clip->GetMediaType() != CLIP_PICTURE ||
            FAILED(clip->GetResource(resource.Put())) ||
            FAILED(resource.As(IID_ISubPicResource, subPicture)))
            continue;
        subPicture->GetMetaData(metadata.Put());
        links.push_back(static_cast<bool>(metadata));
    }
    return links;
}

// A saved "Summer Holiday" project of six photos keeps each photo's link to its print: loaded by
// the engine alone it renders what the project service renders (sampled at each photo's first,
// middle and last frame: a mean difference under one level). The same file without the links,
// as older files are, still loads whole, its photos drawn without their prints; with its
// background video moved away from the frame metadata, it loads with the photos unbound.
TEST_F(ThemePrints, SavedProjectRendersTheSameThroughTheEngineAlone) {
    const fs::path folder = ShippedRoot() / "Summer Holiday";
    const ComPtr<IHubrix> hubrix = ProjectWithPhotos(folder, 6);
    ASSERT_TRUE(hubrix);
    const fs::path file = m_scratch / "holiday.vxp";
    ASSERT_EQ(hubrix->SaveProject(WidePath(file).c_str()), S_OK);
    const std::string text = testsupport::ReadFileBytes(file);
    EXPECT_EQ(LinkAttributes(text), 6);

    ComPtr<ITimeline> project;
    ASSERT_EQ(hubrix->GetTimeline(project.Put()), S_OK);
    ComPtr<IEditService> service;
    const ComPtr<ITimeline> alone = EngineAlone(file, service);
    ASSERT_TRUE(alone);
    EXPECT_EQ(PhotoLinks(alone.Get()), std::vector<bool>(6, true));
    LONGLONG projectLength = 0, aloneLength = 0;
    project->GetLength(&projectLength);
    alone->GetLength(&aloneLength);
    EXPECT_EQ(aloneLength, projectLength);

    std::vector<LONGLONG> times;
    INT items = 0;
    hubrix->GetClipCount(&items);
    for (INT index = 0; index < items; ++index) {
        ComPtr<IKQClip> item;
        ComPtr<IClip> photo;
        INT kind = 0;
        LONGLONG time = 0, slot = 0;
        if (hubrix->GetClip(item.Put(), index) != S_OK || item->GetMediaType(&kind) != S_OK ||
            kind != CLIP_PICTURE || item->GetEngineClip(photo.Put()) != S_OK)
            continue;
        ComPtr<ITrackList> tracks;
        ComPtr<ITrack> track;
        project->GetVideoTracks(tracks.Put());
        tracks->GetTrack(1, track.Put());
        ASSERT_EQ(track->GetClipTime(photo.Get(), &time), S_OK);
        slot = Played(photo.Get());
        times.insert(times.end(), {time, time + slot / 2, time + slot - 20});
    }
    ASSERT_EQ(times.size(), 18u);
    Renderer throughService(project.Get()), throughEngine(alone.Get());
    for (const LONGLONG at : times) {
        const Frame expected = throughService.At(at), frame = throughEngine.At(at);
        ASSERT_EQ(expected.width, kWidth);
        EXPECT_LT(MeanDifference(expected, frame), 1.0) << at << " ms";
    }

    const fs::path old = m_scratch / "old.vxp";
    std::ofstream(old, std::ios::binary)
        << std::regex_replace(text, std::regex("<Attr Name=\"MetaDataOffset\"[^>]*/>\r?\n"), "");
    ASSERT_EQ(LinkAttributes(testsupport::ReadFileBytes(old)), 0);
    ComPtr<IEditService> oldService;
    const ComPtr<ITimeline> unlinked = EngineAlone(old, oldService);
    ASSERT_TRUE(unlinked);
    EXPECT_EQ(PhotoLinks(unlinked.Get()), std::vector<bool>(6, false));
    Renderer withoutPrints(unlinked.Get());
    EXPECT_GT(MeanDifference(throughService.At(times[1]), withoutPrints.At(times[1])), 5.0);

    const fs::path moved = m_scratch / "moved";
    fs::create_directories(moved);
    fs::copy_file(folder / "Background.wmv", moved / "Background.wmv");
    const std::string video = (folder / "Background.wmv").string();
    std::string movedText = text;
    for (std::size_t at = movedText.find(video); at != std::string::npos;
         at = movedText.find(video, at))
        movedText.replace(at, video.size(), (moved / "Background.wmv").string());
    std::ofstream(m_scratch / "moved.vxp", std::ios::binary) << movedText;
    ComPtr<IEditService> movedService;
    const ComPtr<ITimeline> withoutMetadata =
        EngineAlone(m_scratch / "moved.vxp", movedService, S_FALSE);
    ASSERT_TRUE(withoutMetadata);
    EXPECT_EQ(PhotoLinks(withoutMetadata.Get()), std::vector<bool>(6, false));
}

}  // namespace
}  // namespace themetest
