// The captions of every shipped theme as a person sees them, in a project of 1, 6 and 20
// camera-like photos rendered at 640x360: each title comes to rest for at least the middle third
// of its caption, titles at rest keep apart and inside the title-safe area, titles cross only
// while moving and briefly, and the text at rest stands out from what lies under it.
//
// A title's drawn box is what the caption library draws for it: the title item rendered alone
// onto a clear frame of the caption's render size (the output size here), bounded by its
// non-transparent pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "Contrast.h"
#include "MediaFileList.h"
#include "MediaryFixtures.h"
#include "ScratchResources.h"
#include "ShippedThemes.h"
#include "TemplateFolder.h"
#include "asseta/Asseta.h"
#include "base/com/ComPtr.h"
#include "base/media/StreamInterfaces.h"
#include "base/picture/YuvConversion.h"
#include "enginor/Enginor.h"
#include "glyphos/TitleInterfaces.h"
#include "hubrix/Hubrix.h"
#include "pixara/Pixara.h"
#include "scrivel/CaptionInterfaces.h"
#include "testsupport/ScratchFolder.h"

namespace themetest {

namespace {

using toolsupport::ContrastRatio;
using toolsupport::RelativeLuminance;

using testsupport::WidePath;

constexpr int kWidth = 640, kHeight = 360;  // the output size and the captions' render size
constexpr int kFramesPerSecond = 25;        // the timeline's video stream
constexpr int kMostCrossingFrames = 6;      // a quarter of a second at 25 frames a second
// The title-safe area: 5 % in from each edge.
constexpr int kSafeLeft = kWidth / 20, kSafeTop = kHeight / 20;
constexpr int kSafeRight = kWidth - kSafeLeft, kSafeBottom = kHeight - kSafeTop;
// Text this many pixels high at 1280x720 or more needs less contrast.
constexpr int kLargeTextAt720 = 36;

// A box of frame pixels, top-down, right and bottom edges excluded; empty when nothing is drawn.
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
    bool operator==(const Box&) const = default;
};

bool Intersect(const Box& a, const Box& b) {
    return !a.Empty() && !b.Empty() && a.left < b.right && b.left < a.right && a.top < b.bottom &&
           b.top < a.bottom;
}

std::string Describe(const Box& box) {
    char text[64];
    std::snprintf(text, sizeof text, "(%d,%d)-(%d,%d)", box.left, box.top, box.right, box.bottom);
    return text;
}

struct OwnedPixImage {
    void operator()(PixImage* image) const { PixFree(image); }
};
using Picture = std::unique_ptr<PixImage, OwnedPixImage>;

// One title item of a caption, with what the checks need of its first character's style.
struct TitleItem {
    ComPtr<IMoxTitle> item;
    std::u16string text;
    TitleFont font{};
    TitleFill face{};
    TitleBorder border{};
};

// A caption shown on the timeline: where it starts, how long it lasts, its titles with text.
struct ShownCaption {
    LONGLONG position = 0;
    LONGLONG length = 0;
    std::vector<TitleItem> titles;

    int FrameCount() const {
        return static_cast<int>(
            std::llround(static_cast<double>(length) * kFramesPerSecond / 1000));
    }
    std::string Name() const {
        std::string name;
        for (const TitleItem& title : titles)
            for (char16_t unit : title.text) name += unit < 128 ? static_cast<char>(unit) : '?';
        return name + " at " + std::to_string(position) + " ms";
    }
};

std::vector<TitleItem> TitlesWithText(ICaptionResource* caption) {
    std::vector<TitleItem> titles;
    ComPtr<IMoxTitle> item;
    // The walk releases what its out argument held: each step starts from a fresh pointer.
    for (HRESULT found = caption->GetFirstTitleItem(item.Put()); SUCCEEDED(found) && item;) {
        ComPtr<ITitleManager> manager;
        ITitle* title = nullptr;  // borrowed from its manager
        if (SUCCEEDED(item->GetTitleManager(manager.Put())) && manager &&
            manager->GetTitle(0, &title) == 1 && title->GetText() && *title->GetText()) {
            TitleItem entry{item, title->GetText()};
            title->GetCharFont(0, 0, &entry.font);
            title->GetCharFill(0, 0, &entry.face);
            title->GetCharBorder(0, 0, &entry.border);
            titles.push_back(entry);
        }
        ComPtr<IMoxTitle> next;
        found = caption->GetNextTitleItem(item.Get(), next.Put());
        item = next;
    }
    return titles;
}

// A caption clip's caption, or the caption attached to a photo or video; null when none.
ComPtr<ICaptionResource> CaptionOf(IClip* clip) {
    ComPtr<ICaptionResource> caption;
    ComPtr<IMoxResource> resource;
    ComPtr<IClipCaption> captioned;
    if (clip->GetMediaType() == CLIP_CAPTION) {
        if (SUCCEEDED(clip->GetResource(resource.Put())) && resource)
            resource.As(IID_ICaptionResource, caption);
    } else if (SUCCEEDED(clip->QueryInterface(IID_IClipCaption, captioned.PutVoid()))) {
        captioned->GetCaption(caption.Put());
    }
    return caption;
}

// Every caption with text on the timeline's video tracks: caption clips and captions attached
// to photos.
std::vector<ShownCaption> ShownCaptions(ITimeline* timeline) {
    std::vector<ShownCaption> shown;
    ComPtr<ITrackList> tracks;
    INT trackCount = 0;
    if (FAILED(timeline->GetVideoTracks(tracks.Put()))) return shown;
    tracks->GetCount(&trackCount);
    for (INT t = 0; t < trackCount; ++t) {
        ComPtr<ITrack> track;
        INT clips = 0;
        if (FAILED(tracks->GetTrack(t, track.Put()))) continue;
        track->GetClipCount(&clips);
        for (INT c = 0; c < clips; ++c) {
            ComPtr<IClip> clip;
            ShownCaption entry;
            LONGLONG in = 0, out = 0;
            if (FAILED(track->GetClip(c, clip.Put())) ||
                FAILED(track->GetClipTime(clip.Get(), &entry.position)))
                continue;
            const ComPtr<ICaptionResource> caption = CaptionOf(clip.Get());
            if (!caption) continue;
            clip->GetTrimIn(&in);
            clip->GetTrimOut(&out);
            entry.length = out - in;
            entry.titles = TitlesWithText(caption.Get());
            if (!entry.titles.empty()) shown.push_back(std::move(entry));
        }
    }
    return shown;
}

// The title item drawn alone at frame `index` of `count` onto a clear frame.
Picture DrawnAlone(IMoxTitle* item, int index, int count) {
    Picture frame(PixCreate());
    if (!frame || !PixSetSize(frame.get(), kWidth, kHeight, 32)) return nullptr;
    PixFill(frame.get(), 0);
    if (FAILED(item->RenderAt(frame.get(), static_cast<UINT>(index), static_cast<UINT>(count))))
        return nullptr;
    return frame;
}

// Whether the drawn frame covers pixel (x, y), y from the top (frames keep their bottom line
// first).
bool Covers(PixImage* drawn, int x, int y) {
    const BYTE* row =
        PixBits(drawn) + static_cast<std::ptrdiff_t>(kHeight - 1 - y) * PixStride(drawn);
    return row[x * 4 + 3] != 0;
}

Box DrawnBox(PixImage* drawn) {
    Box box{kWidth, kHeight, 0, 0};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (!Covers(drawn, x, y)) continue;
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                   std::max(box.bottom, y + 1)};
        }
    return box.Empty() ? Box{} : box;
}

Box DrawnBoxAt(IMoxTitle* item, int index, int count) {
    const Picture drawn = DrawnAlone(item, index, count);
    return drawn ? DrawnBox(drawn.get()) : Box{};
}

// --- Contrast (relative luminance of sRGB colours) ---------------------------------------

// A title colour, 0x00BBGGRR.
double LuminanceOf(INT colour) {
    return RelativeLuminance(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// The text's contrast against a background: the face's weaker end of its gradient, or the
// outline where one surrounds every glyph, whichever stands out more.
double TextContrast(const TitleItem& title, double background) {
    double contrast = std::min(ContrastRatio(LuminanceOf(title.face.Color1), background),
                               ContrastRatio(LuminanceOf(title.face.Color2), background));
    const TitleBorder& border = title.border;
    if (border.Enable && border.Size >= 1 && border.Alpha == 255)
        contrast =
            std::max(contrast, std::min(ContrastRatio(LuminanceOf(border.Color1), background),
                                        ContrastRatio(LuminanceOf(border.Color2), background)));
    return contrast;
}

double RequiredContrast(const TitleItem& title) {
    return title.font.Size * 720 / kHeight >= kLargeTextAt720 ? 3.0 : 4.5;
}

// The mean colour's luminance of the frame's pixels inside the box that the title does not
// cover.
double BackgroundLuminance(const PlanarFrame& frame, PixImage* drawn, const Box& box) {
    double r = 0, g = 0, b = 0;
    long pixels = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) {
            if (Covers(drawn, x, y)) continue;
            const RgbPixel rgb = YuvToRgbPixel(frame.y[y * frame.yStride + x],
                                               frame.u[y / 2 * frame.uStride + x / 2],
                                               frame.v[y / 2 * frame.vStride + x / 2]);
            r += rgb.r, g += rgb.g, b += rgb.b, ++pixels;
        }
    if (pixels == 0) return 0;
    return RelativeLuminance(r / pixels, g / pixels, b / pixels);
}

// --- Photos -----------------------------------------------------------------------------

// A repeatable noise value of -1..1 for a pixel of photo `seed`.
double Noise(std::uint32_t seed, int x, int y) {
    std::uint32_t h = seed * 0x9E3779B1u ^ static_cast<std::uint32_t>(x) * 0x85EBCA77u ^
                      static_cast<std::uint32_t>(y) * 0xC2B2AE3Du;
    h ^= h >> 15, h *= 0x2C1B3C6Du, h ^= h >> 12;
    return (h & 0xFFFF) / 32767.5 - 1.0;
}

// Photo `index` as a camera might take it: a sky-to-ground gradient, a sun or moon disc, a few
// hills and blocks, sensor noise; its brightness runs from night-dark to snow-bright, so some
// are darker and some brighter than any title.
mediarytest::Pixel PhotoPixel(int index, int x, int y, int width, int height) {
    static constexpr double kExposure[] = {1.0, 0.06, 1.9, 0.5, 1.4, 0.25, 2.4};
    const double exposure = kExposure[index % std::size(kExposure)];
    const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
    const double hue = index * 0.37;
    std::array<double, 3> rgb{90 + 60 * std::sin(hue) + 50 * v, 120 + 40 * std::cos(hue) - 30 * v,
                              200 - 80 * v};
    const double horizon = 0.55 + 0.12 * std::sin(u * 6.3 + index);
    if (v > horizon) rgb = {60 + 40 * std::sin(hue + 1), 110 + 30 * u, 50 + 20 * std::cos(hue)};
    const double dx = u - (0.2 + 0.15 * (index % 5)), dy = v - 0.25;
    if (dx * dx + dy * dy < 0.006) rgb = {250, 235, 190};
    if ((index % 3 == 0) && u > 0.62 && u < 0.8 && v > 0.4 && v < 0.85) rgb = {170, 80, 60};
    mediarytest::Pixel pixel{};
    for (int c = 0; c < 3; ++c) {
        const double value = rgb[c] * exposure + 10 * Noise(index * 3 + c, x, y);
        pixel[2 - c] = static_cast<BYTE>(std::clamp(value, 0.0, 255.0));
    }
    pixel[3] = 255;
    return pixel;
}

// --- The fixture ------------------------------------------------------------------------

using Case = std::tuple<ShippedTheme, int>;

class ThemeCaptions : public ::testing::TestWithParam<Case>, protected ScratchResources {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenResources()); }
    void TearDown() override {
        m_project.Reset();
        CloseResources();
    }

    // The theme as a new project with the case's photos added after the opening.
    void OpenProject() {
        const fs::path folder = ShippedRoot() / std::get<0>(GetParam()).folder;
        const ComPtr<IKQTemplate> theme = toolsupport::FindTemplate(folder);
        ASSERT_TRUE(theme);
        ASSERT_EQ(CreateKQServiceInstance(m_project.Put()), S_OK);
        ASSERT_EQ(m_project->OpenTemplate(theme.Get()), S_OK);
        std::vector<std::u16string> files;
        for (int index = 0; index < std::get<1>(GetParam()); ++index) {
            const fs::path file = m_scratch / ("photo" + std::to_string(index) + ".jpg");
            const int width = index % 2 ? 480 : 360, height = index % 2 ? 320 : 480;
            mediarytest::WritePicture(file, width, height, [&](int x, int y) {
                return PhotoPixel(index, x, y, width, height);
            });
            files.push_back(WidePath(file));
        }
        toolsupport::MediaFileList list(std::move(files));
        ASSERT_EQ(m_project->AddMediaFiles(&list, 1), S_OK);
        ASSERT_TRUE(list.Failed().empty());
        ASSERT_EQ(m_project->GetTimeline(m_timeline.Put()), S_OK);
    }

    ComPtr<IHubrix> m_project;
    ComPtr<ITimeline> m_timeline;
};

// Each title's box over the whole caption: still for the middle third, apart from the others
// and inside the title-safe area there, crossing another only while moving and briefly.
void ExpectTitlesRestApartAndCrossBriefly(const ShownCaption& caption) {
    SCOPED_TRACE(caption.Name());
    const int count = caption.FrameCount();
    ASSERT_GE(count, 3);
    const int firstAtRest = (count + 2) / 3, lastAtRest = 2 * count / 3;
    const std::size_t titles = caption.titles.size();
    std::vector<std::vector<Box>> boxes(titles);
    for (std::size_t t = 0; t < titles; ++t)
        for (int index = 0; index < count; ++index)
            boxes[t].push_back(DrawnBoxAt(caption.titles[t].item.Get(), index, count));

    for (std::size_t t = 0; t < titles; ++t) {
        const Box& rest = boxes[t][count / 2];
        SCOPED_TRACE("title " + std::to_string(t) + " at rest " + Describe(rest));
        ASSERT_FALSE(rest.Empty());
        for (int index = firstAtRest; index <= lastAtRest; ++index)
            ASSERT_EQ(boxes[t][index], rest) << "moves at frame " << index << " of " << count;
        EXPECT_TRUE(rest.left >= kSafeLeft && rest.top >= kSafeTop && rest.right <= kSafeRight &&
                    rest.bottom <= kSafeBottom)
            << "outside the title-safe area";
    }
    for (std::size_t a = 0; a < titles; ++a)
        for (std::size_t b = a + 1; b < titles; ++b) {
            int crossing = 0;
            for (int index = 0; index < count; ++index)
                crossing += Intersect(boxes[a][index], boxes[b][index]);
            EXPECT_FALSE(Intersect(boxes[a][count / 2], boxes[b][count / 2]))
                << "titles " << a << " and " << b << " meet at rest";
            EXPECT_LE(crossing, kMostCrossingFrames)
                << "titles " << a << " and " << b << " cross for " << crossing << " frames";
        }
}

// The text of each title at rest against the mean of the frame's pixels under its box that the
// title does not cover, at the start, middle and end of the middle third.
void ExpectTitlesStandOut(const ShownCaption& caption, IMediaStream* stream) {
    SCOPED_TRACE(caption.Name());
    const int count = caption.FrameCount();
    for (const int index : {(count + 2) / 3, count / 2, 2 * count / 3}) {
        const LONGLONG ms = caption.position + index * 1000 / kFramesPerSecond;
        ASSERT_GE(stream->Seek(static_cast<double>(ms) / 1000.0, 0), 0.0);
        const MediaSample* sample = stream->GetSample();
        ASSERT_TRUE(sample);
        ASSERT_EQ(sample->planar.width, kWidth);
        for (const TitleItem& title : caption.titles) {
            const Picture drawn = DrawnAlone(title.item.Get(), index, count);
            ASSERT_TRUE(drawn);
            const double background =
                BackgroundLuminance(sample->planar, drawn.get(), DrawnBox(drawn.get()));
            EXPECT_GE(TextContrast(title, background), RequiredContrast(title))
                << "at " << ms << " ms over a background of luminance " << background;
        }
    }
}

TEST_P(ThemeCaptions, RestApartInsideTheSafeAreaAndStandOut) {
    ASSERT_NO_FATAL_FAILURE(OpenProject());
    const std::vector<ShownCaption> captions = ShownCaptions(m_timeline.Get());
    ASSERT_GE(captions.size(), 2u);  // the opening and the closing captions at least
    for (std::size_t a = 0; a < captions.size(); ++a)
        for (std::size_t b = a + 1; b < captions.size(); ++b)
            EXPECT_TRUE(captions[a].position + captions[a].length <= captions[b].position ||
                        captions[b].position + captions[b].length <= captions[a].position)
                << captions[a].Name() << " shows with " << captions[b].Name();

    for (const ShownCaption& caption : captions) ExpectTitlesRestApartAndCrossBriefly(caption);

    ASSERT_EQ(m_timeline->SetOutputFormat(1, kWidth, kHeight), S_OK);
    ComPtr<IMediaStream> stream;
    ASSERT_EQ(m_timeline->GetVideoStream(stream.Put()), S_OK);
    for (const ShownCaption& caption : captions) ExpectTitlesStandOut(caption, stream.Get());
}

INSTANTIATE_TEST_SUITE_P(Shipped, ThemeCaptions,
                         ::testing::Combine(::testing::ValuesIn(kShippedThemes),
                                            ::testing::Values(1, 6, 20)),
                         [](const auto& info) {
                             return TestName(std::get<0>(info.param).folder) +
                                    std::to_string(std::get<1>(info.param)) + "Photos";
                         });

}  // namespace
}  // namespace themetest
