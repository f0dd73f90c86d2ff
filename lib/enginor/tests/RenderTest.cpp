// The timeline's video stream and the clips' own streams and thumbnails, checked by their pixels
// on small generated timelines: colour clips in track order, a gap, a solid picture, a caption,
// a cross-fade; pictures on several tracks; seeking against stepping; descriptions and sample
// fields; changes between samples; streams read at once; render threads; frames in flight.
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "ClipObj.h"
#include "ClipPictureSource.h"
#include "EngineFixture.h"
#include "FrameTiming.h"
#include "TestMedia.h"
#include "base/picture/YuvConversion.h"
#include "overlet/OverletInterfaces.h"
#include "testsupport/QueryAs.h"
#include "testsupport/RunProgram.h"

namespace enginortest {
namespace {

using testsupport::QueryAs;

// Builds short timelines from generated XML and inserted clips, reads frames from their streams,
// and compares the pixels with colours put through the engine's own RGB to YUV conversion. The
// fixture loads the text, sets a small output format and opens a stream; the tests then seek or
// step it and copy a sample's planes whenever a frame must be kept for comparison. An effect that
// only counts its calls shows when render threads are at work. Several cases read the same
// timeline from more than one thread or process and expect identical bytes.
constexpr INT kWidth = 64;
// Both sides are even, so the half-size chroma planes are exactly 32 x 18. The frame is 16:9 while
// the test pictures are 4:3.
constexpr INT kHeight = 36;

// A colour as 0x00BBGGRR, as timeline files and colour clips hold it.
constexpr INT kRed = 0x0000FF;
constexpr INT kGreen = 0x00FF00;
// Blue sits in the high byte; ColourClip writes this value in decimal, as 16711680.
constexpr INT kBlue = 0xFF0000;

// The trim runs from 0 to the length, so the clip covers position to position + length in ms:
// (1500, 500) lasts from 1500 to 2000.
std::string ColourClip(LONGLONG position, LONGLONG length, INT colour) {
    return "<Clip Kind=\"3\" Position=\"" + std::to_string(position) +
           "\" TrimIn=\"0\" TrimOut=\"" + std::to_string(length) + "\" Color=\"" +
           std::to_string(colour) + "\"/>";
}

std::string TrackOf(INT index, const std::string& clips) {
    return "<Track Index=\"" + std::to_string(index) + "\">" + clips + "</Track>\n";
}

std::string TimelineText(const std::string& tracks) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TimeLineProgram Version=\"1\">\n" +
           tracks + "</TimeLineProgram>\n";
}

// Unpacks red from the lowest byte upwards. The shift binds tighter than the mask, so kBlue gives
// (0, 0, 255).
YuvPixel Expected(INT colour) {
    return RgbToYuvPixel(colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF);
}

// Chroma has half the resolution both ways: pixel (63, 35) takes its luma from there and its
// chroma from (31, 17).
YuvPixel PixelAt(const MediaSample* sample, int x, int y) {
    const PlanarFrame& frame = sample->planar;
    return {frame.y[y * frame.yStride + x], frame.u[(y / 2) * frame.uStride + x / 2],
            frame.v[(y / 2) * frame.vStride + x / 2]};
}

void ExpectNear(YuvPixel actual, YuvPixel expected, int tolerance, const std::string& where) {
    EXPECT_NEAR(actual.y, expected.y, tolerance) << where;
    EXPECT_NEAR(actual.u, expected.u, tolerance) << where;
    EXPECT_NEAR(actual.v, expected.v, tolerance) << where;
}

// The planes of a sample, copied.
std::vector<BYTE> PlanesOf(const MediaSample* sample) {
    const PlanarFrame& frame = sample->planar;
    // Whole rows are copied by stride, so any padding would take part in a comparison too. A 64 x
    // 36 frame gives 2304 luma bytes and two chroma planes of 576, 3456 in all.
    const std::size_t luma = std::size_t(frame.yStride) * frame.height;
    // The rows are rounded up for odd heights, and the same size serves both chroma planes, which
    // must therefore share one stride.
    const std::size_t chroma = std::size_t(frame.uStride) * ((frame.height + 1) / 2);
    std::vector<BYTE> planes(frame.y, frame.y + luma);
    planes.insert(planes.end(), frame.u, frame.u + chroma);
    planes.insert(planes.end(), frame.v, frame.v + chroma);
    return planes;
}

// An effect that changes no pixel and tells whether it is applied while the test says no frame
// may be in flight. Owned by the test, which outlives every clip holding it.
class WatchingEffect final : public IEffectResource, public IFxEffect {
public:
    // The counters are atomic because Apply runs on render threads while the test thread reads
    // them. This one counts the calls inside Apply at the moment.
    std::atomic<int> applying{0};
    std::atomic<int> applied{0};
    // Set by the test once a call has returned after which no frame may still be running.
    std::atomic<bool> closed{false};
    std::atomic<int> appliedWhileClosed{0};

    HRESULT QueryInterface(REFIID, void** out) override {
        if (out) *out = nullptr;
        return E_NOINTERFACE;
    }
    // Counting does nothing, so a clip or frame letting go of the effect can never delete it; the
    // test's variable decides its life.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

    HRESULT SetName(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT GetName(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetType(INT*) override { return E_NOTIMPL; }
    HRESULT GetThumbnail(IThumbnail**) override { return E_NOTIMPL; }
    HRESULT CreateMediaStream(IMediaStream**, IMediaStream**) override { return E_NOTIMPL; }
    HRESULT GetEffectGuid(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetEffectId(INT*) override { return E_NOTIMPL; }
    // The resource hands out itself as the effect, so every use made from it adds to the same
    // counters.
    HRESULT CreateEffect(IFxEffect** effect) override {
        *effect = this;
        return S_OK;
    }

    HRESULT Unused3() override { return E_NOTIMPL; }
    HRESULT Unused4() override { return E_NOTIMPL; }
    HRESULT Unused5() override { return E_NOTIMPL; }
    HRESULT Unused6() override { return E_NOTIMPL; }
    HRESULT Unused7() override { return E_NOTIMPL; }
    HRESULT Unused8() override { return E_NOTIMPL; }
    HRESULT GetParams(FxParams*) override { return E_NOTIMPL; }
    HRESULT Unused10() override { return E_NOTIMPL; }
    HRESULT GetParamCount(INT*) override { return E_NOTIMPL; }
    HRESULT Unused12() override { return E_NOTIMPL; }
    HRESULT GetParamInfo(INT, FxParamInfo*) override { return E_NOTIMPL; }
    HRESULT SetParams(const FxParams*) override { return E_NOTIMPL; }
    // A call begun before the test closes the gate shows up in applying, and one begun after it in
    // appliedWhileClosed, so between them a late frame is noticed either way.
    HRESULT Apply(PixImage*, PixImage*) override {
        if (closed) ++appliedWhileClosed;
        ++applying;
        // Long enough that a frame left running is still here when the test looks.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        --applying;
        // Raised last, so it counts finished calls only.
        ++applied;
        return S_OK;
    }
    HRESULT ReleaseCache() override { return S_OK; }
};

class RenderTest : public EditEngineTest {
protected:
    // Expects S_OK, not merely success: S_FALSE would mean that a clip's source was missing. Each
    // call overwrites the same scratch file. The output format is set after the load, so the small
    // frame size is the one in force.
    ComPtr<ITimeline> Loaded(const std::string& tracks) {
        ComPtr<ITimeline> timeline = NewTimeline();
        EXPECT_EQ(LoadText(timeline.Get(), "timeline.xml", TimelineText(tracks)), S_OK);
        EXPECT_EQ(timeline->SetOutputFormat(1, kWidth, kHeight), S_OK);
        return timeline;
    }

    // Opens a new stream on each call, with its own position, which the tests with two readers
    // rely on.
    static ComPtr<IMediaStream> VideoOf(ITimeline* timeline) {
        ComPtr<IMediaStream> stream;
        EXPECT_EQ(timeline->GetVideoStream(stream.Put()), S_OK);
        return stream;
    }

    // The frame at `seconds`.
    static const MediaSample* FrameAt(IMediaStream* stream, double seconds) {
        // Seek returns the time it reached, or -1 when it refuses. The sample after it can still
        // be null past the last frame, so callers check it.
        EXPECT_GE(stream->Seek(seconds, 0), 0.0) << seconds;
        return stream->GetSample();
    }

    // A picture clip of one colour at the ratio (1, 1) on `track`.
    ComPtr<IClip> SolidPicture(ITimeline* timeline, INT track, LONGLONG position) {
        // The trim is left alone, so the clip keeps the 4 s a picture clip starts with: one placed
        // at 300 ends at 4300 ms.
        ComPtr<IClip> clip = MediaClip(CLIP_PICTURE, PictureFile("solid.png", 64, 48));
        EXPECT_EQ(Track(timeline, track)->InsertClip(clip.Get(), position), S_OK);
        return clip;
    }

    // The solid picture's colour (PictureFile paints 200, 100, 50 as red, green, blue).
    static YuvPixel SolidColour() { return RgbToYuvPixel(50, 100, 200); }

    // A picture clip of one colour (red, green, blue) on `track` from `position` for `length` ms,
    // drawn centred at `ratio` of the frame.
    ComPtr<IClip> ColourPicture(ITimeline* timeline, INT track, LONGLONG position, LONGLONG length,
                                std::array<BYTE, 3> rgb, double ratio) {
        // Track and position together name the file, so the red and the blue picture on track 1 do
        // not overwrite each other.
        const fs::path file = m_scratch / ("picture-" + std::to_string(track) + "-" +
                                           std::to_string(position) + ".png");
        // The picture writer takes blue first and alpha last, so yellow, (255, 255, 0) here, is
        // written as (0, 255, 255, 255).
        mediarytest::WriteSolidPicture(file, 64, 48, {rgb[2], rgb[1], rgb[0], 255});
        ComPtr<IClip> clip = MediaClip(CLIP_PICTURE, file);
        EXPECT_EQ(clip->SetTrimOut(length), S_OK);
        ComPtr<IMoxResource> resource;
        EXPECT_EQ(clip->GetResource(resource.Put()), S_OK);
        // The ratio belongs to the sub-picture behind the clip, not to the clip, so it is reached
        // through the clip's resource.
        EXPECT_EQ(QueryAs<ISubPicResource>(resource.Get(), IID_ISubPicResource)
                      ->SetSizeRatio(ratio, ratio),
                  S_OK);
        EXPECT_EQ(Track(timeline, track)->InsertClip(clip.Get(), position), S_OK);
        return clip;
    }

    // 3 s over green: on track 1 a red picture cross-fading at 1.5-2 s into a blue one with the
    // sepia effect; on track 2 a yellow one at ratio 0.6; on track 3 a white one at 0.3; from 2 s
    // on track 4 a magenta one at 0.5 with its caption drawn into it; from 2.5 s a caption on
    // track 5 over them all.
    ComPtr<ITimeline> Layered() {
        ComPtr<ITimeline> timeline = Loaded(TrackOf(0, ColourClip(0, 3000, kGreen)));
        ColourPicture(timeline.Get(), 1, 0, 2000, kRedPicture, 1.0);
        ComPtr<IClip> blue = ColourPicture(timeline.Get(), 1, 1500, 1500, {0, 0, 255}, 1.0);
        EXPECT_EQ(QueryAs<IClipCaption>(blue.Get(), IID_IClipCaption)->SetEffect(Effect(1).Get()),
                  S_OK);
        ColourPicture(timeline.Get(), 2, 0, 3000, kYellowPicture, 0.6);
        ColourPicture(timeline.Get(), 3, 0, 3000, kWhitePicture, 0.3);
        ComPtr<IClip> captioned = ColourPicture(timeline.Get(), 4, 2000, 1000, {255, 0, 255}, 0.5);
        EXPECT_EQ(captioned->SetIntAttribute(u"CaptionPos", 1), S_OK);
        EXPECT_EQ(QueryAs<IClipCaption>(captioned.Get(), IID_IClipCaption)
                      ->SetCaption(CaptionTemplate(0).Get()),
                  S_OK);
        ComPtr<IClip> caption = CaptionClip(0);
        // Placed at 2500, the caption then ends at 3000 ms with everything else, and the timeline
        // stays at 75 frames.
        EXPECT_EQ(caption->SetTrimOut(500), S_OK);
        EXPECT_EQ(Track(timeline.Get(), 5)->InsertClip(caption.Get(), 2500), S_OK);
        return timeline;
    }
    // These hold red, green, blue in that order; ColourPicture swaps them for the file and
    // PictureColour converts them as they are.
    static constexpr std::array<BYTE, 3> kRedPicture{255, 0, 0};
    static constexpr std::array<BYTE, 3> kYellowPicture{255, 255, 0};
    static constexpr std::array<BYTE, 3> kWhitePicture{255, 255, 255};

    // Every frame of a stream from its start.
    static std::vector<std::vector<BYTE>> AllFrames(IMediaStream* stream) {
        std::vector<std::vector<BYTE>> frames;
        stream->Seek(0.0, 0);
        do {
            // The planes are copied before the stream moves on, so the kept frames do not depend
            // on its sample.
            if (const MediaSample* sample = stream->GetSample()) frames.push_back(PlanesOf(sample));
        } while (stream->Next());
        return frames;
    }
};

YuvPixel PictureColour(std::array<BYTE, 3> rgb) {
    return RgbToYuvPixel(rgb[0], rgb[1], rgb[2]);
}

// The index is the time since the clip's start times the rate, rounded to the nearest frame: 500
// ms into a clip at 25 is 12.5, giving 13. It stays below the count: 3999 ms gives 99.975, which
// would round to 100 but is held at 99. A 100 ms clip would have only 2.5 frames, so its count is
// raised to five, while 80 ms into it is still frame 2.
TEST(FrameTimingTest, AClipCountsItsFramesAtTheStreamRateAndNeverFewerThanFive) {
    const struct {
        LONGLONG position, length;
        double timeMs, rate;
        INT index, count;
    } cases[] = {
        {0, 4000, 0.0, 25.0, 0, 100},        {0, 4000, 3960.0, 25.0, 99, 100},
        {1000, 4000, 1500.0, 25.0, 13, 100}, {0, 100, 80.0, 25.0, 2, 5},
        {0, 100, 99.0, 25.0, 2, 5},          {0, 4000, 3999.0, 25.0, 99, 100},
        {500, 1000, 980.0, 30.0, 14, 30},    {0, 1000, 999.9, 1.0, 1, 5},
    };
    for (const auto& c : cases) {
        const ClipFrame frame = ClipFrameAt(c.position, c.length, c.timeMs, c.rate);
        EXPECT_EQ(frame.index, c.index) << c.timeMs << " at " << c.rate;
        EXPECT_EQ(frame.count, c.count) << c.timeMs << " at " << c.rate;
    }
    // The start belongs to the clip and the end does not, so clips set end to end never both show.
    EXPECT_TRUE(ShowsAt(1000, 500, 1000.0));
    EXPECT_FALSE(ShowsAt(1000, 500, 1500.0));
    EXPECT_FALSE(ShowsAt(1000, 0, 1000.0)) << "a clip of no length never shows";
    EXPECT_EQ(FrameCountOf(1000, 25.0), 25);
    // A begun frame counts as a whole one: 1001 ms at 25 is 25.025 frames, so 26. The minimum of
    // five does not apply here, as the empty length below shows.
    EXPECT_EQ(FrameCountOf(1001, 25.0), 26);
    EXPECT_EQ(FrameCountOf(1000, 29.97), 30);
    EXPECT_EQ(FrameCountOf(0, 25.0), 0);
    // Stamps are in units of 100 ns: frame 3 at 30 per second begins at 0.1 s.
    EXPECT_EQ(FrameStamp(3, 30.0), 1000000);
}

TEST_F(RenderTest, ColourClipsDrawInTrackOrderOverBlackWithGapsBlack) {
    // Red covers 0 to 1000 ms and green, on the higher track, hides its second half. Nothing
    // covers 1000 to 1500, then blue runs to 2000.
    ComPtr<ITimeline> timeline =
        Loaded(TrackOf(0, ColourClip(0, 1000, kRed) + ColourClip(1500, 500, kBlue)) +
               TrackOf(1, ColourClip(500, 500, kGreen)));
    ComPtr<IMediaStream> stream = VideoOf(timeline.Get());
    // Green starts at 500 ms, between frame 12 at 480 and frame 13 at 520, so 0.48 and 0.52 are
    // the two frames around the change. The gap expects video-range black, with luma 16 and
    // neutral chroma 128. Frame 49, at 1.96 s, is the last.
    const struct {
        double seconds;
        YuvPixel expected;
    } cases[] = {{0.0, Expected(kRed)},    {0.48, Expected(kRed)},        {0.52, Expected(kGreen)},
                 {0.96, Expected(kGreen)}, {1.2, YuvPixel{16, 128, 128}}, {1.52, Expected(kBlue)},
                 {1.96, Expected(kBlue)}};
    for (const auto& c : cases) {
        const MediaSample* sample = FrameAt(stream.Get(), c.seconds);
        ASSERT_TRUE(sample) << c.seconds;
        for (auto [x, y] : {std::pair{0, 0}, {kWidth - 1, kHeight - 1}, {kWidth / 2, kHeight / 2}})
            ExpectNear(PixelAt(sample, x, y), c.expected, 1, std::to_string(c.seconds));
    }
}

TEST_F(RenderTest, DescriptionAndSampleFieldsFollowTheTimeBase) {
    // The length is no whole number of frames, 25.25 at this rate, so rounding up shows in the
    // count.
    ComPtr<ITimeline> timeline = Loaded(TrackOf(0, ColourClip(0, 1010, kRed)));
    ComPtr<IMediaStream> stream = VideoOf(timeline.Get());
    ComPtr<IStreamInfo> info;
    ASSERT_EQ(stream->GetStreamInfo(info.Put()), S_OK);
    EXPECT_EQ(info->GetType(), STREAM_TYPE_VIDEO);
    EXPECT_DOUBLE_EQ(info->GetLength(), 1.01);
    const VideoInfo* video = info->GetVideoInfo();
    ASSERT_TRUE(video);
    EXPECT_EQ(video->Width, kWidth);
    EXPECT_EQ(video->Height, kHeight);
    EXPECT_DOUBLE_EQ(video->FrameRate, 25.0);
    EXPECT_EQ(video->TotalFrame, 26) << "ceil(1010 x 25 / 1000)";
    EXPECT_EQ(video->Compression, 0x32315659);
    // Eight bits of luma per pixel, plus two chroma planes at a quarter of the pixels each, which
    // adds two bits apiece.
    EXPECT_EQ(video->BitsDepth, 12);
    ComPtr<IStreamInfo> second;
    ASSERT_EQ(stream->GetStreamInfo(second.Put()), S_OK);
    EXPECT_NE(second.Get(), info.Get()) << "a new description per call";

    EXPECT_DOUBLE_EQ(stream->Seek(0.5, 0), 0.52) << "frame round(0.5 x 25) = 13";
    EXPECT_DOUBLE_EQ(stream->Position(), 13.0);
    const MediaSample* sample = stream->GetSample();
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->kind, SAMPLE_KIND_VIDEO);
    EXPECT_EQ(sample->planar.layout, SAMPLE_LAYOUT_PLANAR);
    EXPECT_EQ(sample->planar.format, SAMPLE_PLANAR_FORMAT);
    EXPECT_EQ(sample->planar.yStride, kWidth);
    EXPECT_EQ(sample->planar.uStride, (kWidth + 1) / 2);
    EXPECT_EQ(sample->planar.alpha, nullptr);
    // At 25 frames per second a frame lasts 400000 units of 100 ns, so frame 13 starts at 5200000.
    EXPECT_EQ(sample->time, 13 * 400000);
    EXPECT_EQ(sample->time2, sample->time);
    EXPECT_EQ(sample->duration, 400000);

    // A time before the start is moved to the start, not refused.
    EXPECT_DOUBLE_EQ(stream->Seek(-3.0, 0), 0.0);
    EXPECT_DOUBLE_EQ(stream->Seek(1.01 + 0.05, 0), -1.0) << "beyond length + 1/F";
    EXPECT_DOUBLE_EQ(stream->Position(), 0.0) << "a refused seek does not move";
    // The limit is 1.01 + 0.04 = 1.05 s, so 1.04 is accepted although it is frame 26 and the
    // frames run from 0 to 25. An accepted seek therefore does not promise a sample.
    EXPECT_DOUBLE_EQ(stream->Seek(1.04, 0), 1.04);
    EXPECT_EQ(stream->GetSample(), nullptr) << "frame 26 is past the end";
    EXPECT_EQ(stream->Next(), 0);
    EXPECT_DOUBLE_EQ(stream->Seek(1.0, 0), 1.0);
    EXPECT_NE(stream->GetSample(), nullptr);
    EXPECT_EQ(stream->Next(), 0) << "frame 25 was the last";
}

TEST_F(RenderTest, SetFormatChangesTheFrameRateWithinItsRange) {
    ComPtr<ITimeline> timeline = Loaded(TrackOf(0, ColourClip(0, 1000, kRed)));
    ComPtr<IMediaStream> stream = VideoOf(timeline.Get());
    // The rate is given in thousandths of a frame per second, so 999 and 120001 stand for 0.999
    // and 120.001.
    for (INT refused : {0, 999, 120001, -25000})
        EXPECT_EQ(stream->SetFormat(refused), E_INVALIDARG) << refused;
    ASSERT_EQ(stream->SetFormat(30000), S_OK);
    ComPtr<IStreamInfo> info;
    ASSERT_EQ(stream->GetStreamInfo(info.Put()), S_OK);
    EXPECT_DOUBLE_EQ(info->GetVideoInfo()->FrameRate, 30.0);
    EXPECT_EQ(info->GetVideoInfo()->TotalFrame, 30);
    // At 30 frames per second 0.5 s is exactly frame 15, so the seek returns the time asked for;
    // at 25 it would have moved to 0.52.
    EXPECT_DOUBLE_EQ(stream->Seek(0.5, 0), 0.5);
    EXPECT_DOUBLE_EQ(stream->Position(), 15.0);
    const MediaSample* sample = stream->GetSample();
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->time, 5000000);
}

// The stream is placed once, on frame 10 at 400 ms, and is never moved again. Each later GetSample
// asks for that same frame, so a difference can come only from the change made just before it.
TEST_F(RenderTest, OutputFormatAndModelChangesApplyAtTheNextSample) {
    ComPtr<ITimeline> timeline = Loaded(TrackOf(0, ColourClip(0, 2000, kRed)));
    ComPtr<IMediaStream> stream = VideoOf(timeline.Get());
    const MediaSample* sample = FrameAt(stream.Get(), 0.4);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->planar.width, kWidth);
    ASSERT_EQ(timeline->SetOutputFormat(1, 32, 18), S_OK);
    // The sample is fetched again because the size belongs to the frame as it was rendered.
    sample = stream->GetSample();
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->planar.width, 32);
    EXPECT_EQ(sample->planar.height, 18);
    EXPECT_EQ(sample->planar.yStride, 32);

    ComPtr<IClip> clip = ClipsOf(Track(timeline.Get(), 0).Get()).at(0);
    // The timeline is now 200 ms long, five frames, so frame 10 has nothing to show.
    ASSERT_EQ(clip->SetTrimOut(200), S_OK);
    EXPECT_EQ(stream->GetSample(), nullptr) << "frame 10 now lies past the end";
    ASSERT_EQ(clip->SetTrimOut(2000), S_OK);
    // The clip now runs from 1000 to 3000 ms. Frame 10 lies inside the timeline again but before
    // the clip, so it is exactly black.
    ASSERT_EQ(Track(timeline.Get(), 0)->MoveClip(clip.Get(), 1000), S_OK);
    sample = stream->GetSample();
    ASSERT_TRUE(sample);
    ExpectNear(PixelAt(sample, 5, 5), YuvPixel{16, 128, 128}, 0, "moved away: black");
}

TEST_F(RenderTest, ACrossFadeIsNearTheMeanAtItsMiddle) {
    ComPtr<ITimeline> timeline =
        Loaded(TrackOf(0, ColourClip(0, 2000, kRed) + ColourClip(1000, 2000, kBlue)));
    ComPtr<IMediaStream> stream = VideoOf(timeline.Get());
    const YuvPixel red = Expected(kRed);
    const YuvPixel blue = Expected(kBlue);
    // The clips overlap from 1000 to 2000 ms. Seeking to 1.5 s is frame 37.5 and lands on 38, at
    // 1520 ms, slightly past the middle; the tolerance of 4 leaves room for that.
    const MediaSample* sample = FrameAt(stream.Get(), 1.5);
    ASSERT_TRUE(sample);
    const YuvPixel middle = PixelAt(sample, kWidth / 2, kHeight / 2);
    ExpectNear(middle, {(red.y + blue.y) / 2, (red.u + blue.u) / 2, (red.v + blue.v) / 2}, 4,
               "the middle of the overlap");
    // Frame 24, at 960 ms, is the last before the overlap, and frame 51, at 2040 ms, the first
    // wholly after it.
    ExpectNear(PixelAt(FrameAt(stream.Get(), 0.96), 3, 3), red, 1, "before the overlap");
    ExpectNear(PixelAt(FrameAt(stream.Get(), 2.04), 3, 3), blue, 1, "after the overlap");
    // Frame 30 is a fifth of the way in. The comparison uses v, where red and blue lie far apart.
    const YuvPixel early = PixelAt(FrameAt(stream.Get(), 1.2), 3, 3);
    EXPECT_LT(std::abs(early.v - red.v), std::abs(early.v - blue.v)) << "mostly the earlier";
}

TEST_F(RenderTest, ASolidPictureAtRatioOneFillsTheFrameAndACaptionDrawsOverIt) {
    ComPtr<ITimeline> timeline = Loaded(TrackOf(0, ColourClip(0, 4000, kGreen)));
    SolidPicture(timeline.Get(), 1, 0);
    ComPtr<IMediaStream> stream = VideoOf(timeline.Get());
    const MediaSample* sample = FrameAt(stream.Get(), 2.0);
    ASSERT_TRUE(sample);
    // A grid over the frame, short of its outermost pixels. The 4:3 picture must cover the 16:9
    // frame with no green left at the sides.
    for (int y = 1; y < kHeight - 1; y += 5)
        for (int x = 1; x < kWidth - 1; x += 7)
            ExpectNear(PixelAt(sample, x, y), SolidColour(), 3,
                       std::to_string(x) + "," + std::to_string(y));
    const std::vector<BYTE> plain = PlanesOf(sample);

    ComPtr<IClip> caption = CaptionClip(0);
    // The caption goes in while the stream is open, and the same time is read again, so nothing
    // else can account for a difference.
    ASSERT_EQ(Track(timeline.Get(), 4)->InsertClip(caption.Get(), 0), S_OK);
    sample = FrameAt(stream.Get(), 2.0);
    ASSERT_TRUE(sample);
    EXPECT_NE(PlanesOf(sample), plain) << "the caption draws over the picture";
}

// One stream steps through frames 0 to 99 while a second jumps to chosen ones. The two must agree
// byte for byte, whether a frame was rendered ahead or on request.
TEST_F(RenderTest, SeekingToAFrameGivesTheFrameSteppingReaches) {
    ComPtr<ITimeline> timeline =
        Loaded(TrackOf(0, ColourClip(0, 3000, kRed) + ColourClip(2000, 2000, kBlue)));
    SolidPicture(timeline.Get(), 1, 500);
    ASSERT_EQ(Track(timeline.Get(), 4)->InsertClip(CaptionClip(0).Get(), 200), S_OK);
    ComPtr<IMediaStream> stepping = VideoOf(timeline.Get());
    ComPtr<IMediaStream> seeking = VideoOf(timeline.Get());
    ASSERT_DOUBLE_EQ(stepping->Seek(0.0, 0), 0.0);
    int compared = 0;
    // Stepping in sequence, the stream renders the next frames ahead on the pool.
    for (int frame = 0; frame < 100; ++frame) {
        const MediaSample* stepped = stepping->GetSample();
        ASSERT_TRUE(stepped) << frame;
        // Picks frames 3, 10 and so on to 94, then the last five: 19 comparisons. The gaps of
        // seven make the second stream really jump, and the run at the end makes it read
        // neighbours too.
        if (frame % 7 == 3 || frame >= 95) {
            const std::vector<BYTE> expected = PlanesOf(stepped);
            const MediaSample* sought = FrameAt(seeking.Get(), frame / 25.0);
            ASSERT_TRUE(sought) << frame;
            EXPECT_EQ(PlanesOf(sought), expected) << "frame " << frame;
            EXPECT_EQ(sought->time, stepped->time);
            ++compared;
        }
        // The picture at 500 ms lasts until 4500, so a frame still follows frame 99.
        ASSERT_EQ(stepping->Next(), 1);
    }
    EXPECT_GT(compared, 10);
}

TEST_F(RenderTest, TwoStreamsOfOneTimelineRenderOnTwoThreadsAlike) {
    ComPtr<ITimeline> timeline =
        Loaded(TrackOf(0, ColourClip(0, 2000, kRed) + ColourClip(1000, 2000, kGreen)));
    SolidPicture(timeline.Get(), 1, 300);
    ASSERT_EQ(Track(timeline.Get(), 4)->InsertClip(CaptionClip(0).Get(), 0), S_OK);
    // Each thread fills its own slot and the slots are read only after both joins, so they need no
    // lock.
    std::vector<std::vector<BYTE>> frames[2];
    auto read = [&](int which) {
        ComPtr<IMediaStream> stream = VideoOf(timeline.Get());
        stream->Seek(0.0, 0);
        do {
            const MediaSample* sample = stream->GetSample();
            if (sample) frames[which].push_back(PlanesOf(sample));
        } while (stream->Next());
    };
    std::thread first(read, 0);
    std::thread second(read, 1);
    first.join();
    second.join();
    // 4300 ms at 25 frames per second is 107.5 frames, rounded up.
    EXPECT_EQ(frames[0].size(), 108u) << "the picture ends at 4300 ms";
    EXPECT_EQ(frames[0], frames[1]);
}

TEST_F(RenderTest, PicturesOnSeveralTracksDrawInTrackOrder) {
    ComPtr<ITimeline> timeline = Layered();
    ComPtr<IMediaStream> stream = VideoOf(timeline.Get());
    // The white picture covers the middle fifth (0.3), the yellow one the middle (0.6), the red
    // one the rest; each point is clear of the others' edges.
    const struct {
        // Centred in 64 pixels, the yellow picture spans about 13 to 51 and the white one about 22
        // to 42, so x = 17 meets yellow only and (2, 2) neither.
        int x, y;
        YuvPixel expected;
        const char* what;
    } points[] = {{2, 2, PictureColour(kRedPicture), "track 1 at the corner"},
                  {17, 18, PictureColour(kYellowPicture), "track 2 around the middle"},
                  {kWidth / 2, kHeight / 2, PictureColour(kWhitePicture), "track 3 in the middle"}};
    // All three times come before 1500 ms, where the blue picture begins to fade in, so track 1 is
    // plain red.
    for (double seconds : {0.0, 0.52, 1.2}) {
        const MediaSample* sample = FrameAt(stream.Get(), seconds);
        ASSERT_TRUE(sample) << seconds;
        for (const auto& point : points)
            ExpectNear(PixelAt(sample, point.x, point.y), point.expected, 3,
                       std::string(point.what) + " at " + std::to_string(seconds));
    }
}

// Saves the layered timeline and has the command line tool render it twice, each time in a new
// process, so the thread setting is in the environment before the program starts.
TEST_F(RenderTest, OneRenderThreadAndFourGiveTheSameFrames) {
    ComPtr<ITimeline> timeline = Layered();
    const std::string file = (m_scratch / "layered.xml").string();
    SavedBytes(timeline.Get(), "layered.xml");
    // Frames asked in sequence are also rendered ahead, sharing the clips' pictures.
    std::string rendered[2];
    const char* threads[2] = {"1", "4"};
    for (int run = 0; run < 2; ++run) {
        const std::string out =
            (m_scratch / ("layered-" + std::string(threads[run]) + ".y4m")).string();
        // The last argument overwrites the value left by the run before.
        ASSERT_EQ(setenv("QUELLARY_RENDER_THREADS", threads[run], 1), 0);
        EXPECT_EQ(
            testsupport::RunProgram(TIMELINE_TOOL, {"render", file, "--size", "96x54", "-o", out},
                                    m_scratch / "out"),
            0)
            << threads[run];
        rendered[run] = testsupport::ReadFileBytes(out);
    }
    unsetenv("QUELLARY_RENDER_THREADS");
    // A Y4M frame is the six bytes of its FRAME line, then 96 x 54 luma bytes and two 48 x 27
    // chroma planes: 7782 in all. The file must be larger than 75 of these because its header
    // comes on top.
    const std::size_t frameBytes = 6 + 96 * 54 + 2 * 48 * 27;
    EXPECT_GT(rendered[0].size(), 75 * frameBytes) << "3 s at 25 frames per second";
    // Comparing inside EXPECT_TRUE keeps a failure from printing two whole videos.
    EXPECT_TRUE(rendered[0] == rendered[1]) << "one render thread and four differ";
}

TEST_F(RenderTest, StreamsOfOneTimelineAndAClipStreamReadAtOnceGiveTheFramesOfOneStreamAlone) {
    ComPtr<ITimeline> timeline = Layered();
    const std::vector<std::vector<BYTE>> alone = AllFrames(VideoOf(timeline.Get()).Get());
    // Checked before any thread starts: a failed ASSERT returns from the test, and destroying a
    // thread that was not joined would end the process.
    ASSERT_EQ(alone.size(), 75u);
    // The clip stream keeps the yellow picture at its own size, so the picture kept for the
    // timeline's size is made again and again while the timeline's frames draw it.
    ComPtr<IClip> yellow = ClipsOf(Track(timeline.Get(), 2).Get()).front();
    std::vector<std::vector<BYTE>> frames[2];
    std::atomic<bool> reading{true};
    std::atomic<int> clipFrames{0};
    std::thread clipReader([&] {
        ComPtr<IMediaStream> own = QueryAs<IMediaStream>(yellow.Get(), IID_IMediaStream);
        // Repeats the clip's first frame until both timeline readers are done, so the competing
        // reads go on for as long as they do.
        while (reading) {
            own->Seek(0.0, 0);
            if (own->GetSample()) ++clipFrames;
        }
    });
    std::thread first([&] { frames[0] = AllFrames(VideoOf(timeline.Get()).Get()); });
    std::thread second([&] { frames[1] = AllFrames(VideoOf(timeline.Get()).Get()); });
    first.join();
    second.join();
    // Cleared only after both readers are joined, and before the third join, which would otherwise
    // wait for ever.
    reading = false;
    clipReader.join();
    // Shows that the clip's stream did produce frames, without which the comparison below would
    // say nothing about sharing.
    EXPECT_GT(clipFrames.load(), 0);
    for (int stream = 0; stream < 2; ++stream) {
        // The sizes are settled first, since the loop indexes both lists by the same frame.
        ASSERT_EQ(frames[stream].size(), alone.size()) << stream;
        for (std::size_t frame = 0; frame < alone.size(); ++frame)
            EXPECT_TRUE(frames[stream][frame] == alone[frame])
                << "stream " << stream << " frame " << frame;
    }
}

TEST_F(RenderTest, NoFrameIsInFlightAfterACallHandsOutAnObjectReachedThroughAClip) {
    // Declared first and so destroyed last, after the stream, clip and timeline that hold it
    // without counting.
    WatchingEffect effect;
    ComPtr<ITimeline> timeline = Loaded(TrackOf(0, ColourClip(0, 3000, kGreen)));
    // A video's picture is made for every frame, so the effect is applied in every frame.
    ComPtr<IClip> video = MediaClip(CLIP_VIDEO, VideoFile("numbered.mp4"));
    ASSERT_EQ(Track(timeline.Get(), 1)->InsertClip(video.Get(), 0), S_OK);
    ComPtr<IClipCaption> extras = QueryAs<IClipCaption>(video.Get(), IID_IClipCaption);
    ASSERT_EQ(extras->SetEffect(&effect), S_OK);
    ComPtr<IVideoClipProcessor> processor =
        QueryAs<IVideoClipProcessor>(video.Get(), IID_IVideoClipProcessor);
    ComPtr<IMoxResource> resource;
    ComPtr<IEffectResource> effectHeld;
    ComPtr<ICaptionResource> caption;
    // Each entry is one call whose return must mean that no render thread is still using the clip.
    const struct {
        const char* call;
        std::function<void()> handOut;
    } calls[] = {{"GetResource", [&] { video->GetResource(resource.Put()); }},
                 {"GetEffect", [&] { extras->GetEffect(effectHeld.Put()); }},
                 {"GetCaption", [&] { extras->GetCaption(caption.Put()); }},
                 {"Refresh", [&] { processor->Refresh(); }}};
    ComPtr<IMediaStream> stream = VideoOf(timeline.Get());
    for (const auto& call : calls) {
        // Stepping in sequence, the next frames are being rendered ahead.
        stream->Seek(0.0, 0);
        // Thirty frames read in order leave work ahead of the reader, which the next call then has
        // to stop.
        for (int frame = 0; frame < 30; ++frame) {
            ASSERT_TRUE(stream->GetSample()) << call.call;
            stream->Next();
        }
        call.handOut();
        // Closed only after the call has returned, so frames that finished during the call are not
        // held against it.
        effect.closed = true;
        // Zero straight after the return means that the call waited for running frames and did not
        // merely cancel queued ones.
        EXPECT_EQ(effect.applying.load(), 0) << call.call;
        // A frame left queued would start meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The pause is ten times as long as one Apply, enough for a queued frame to start and be
        // counted.
        EXPECT_EQ(effect.appliedWhileClosed.load(), 0) << call.call;
        effect.closed = false;
    }
    // Guards the zeros above: they would prove nothing had the effect not been applied at all.
    EXPECT_GE(effect.applied.load(), 4 * 30) << "the effect is applied in every frame";
}

TEST_F(RenderTest, APictureIsShapedBeforeItsFirstFrameAndOnceForItsFrames) {
    // Render tasks still queued when the test ends hold the clip and its effect: the effect,
    // counted by no reference, outlives them.
    static WatchingEffect effect;
    ComPtr<ITimeline> timeline = Loaded(TrackOf(0, ColourClip(0, 3000, kGreen)));
    // Starts at 1000 ms, frame 25, well past the ten frames read first, so any use of the effect
    // by then is preparation.
    ComPtr<IClip> picture = SolidPicture(timeline.Get(), 1, 1000);
    ASSERT_EQ(QueryAs<IClipCaption>(picture.Get(), IID_IClipCaption)->SetEffect(&effect), S_OK);
    ComPtr<IMediaStream> stream = VideoOf(timeline.Get());
    stream->Seek(0.0, 0);
    // Playing towards the picture's start makes its shaped picture, with its effect, ahead.
    for (int frame = 0; frame < 10; ++frame) {
        ASSERT_TRUE(stream->GetSample());
        stream->Next();
    }
    // The picture is made on another thread, so the test polls every 5 ms for up to 10 s. If time
    // runs out, the count is still 0 and the next check fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (effect.applied.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(effect.applied.load(), 1) << "made before the picture shows";
    // Frames 25 to 39 show the picture, fifteen in all, and none of them may apply the effect
    // again.
    for (int frame = 10; frame < 40; ++frame) {
        ASSERT_TRUE(stream->GetSample());
        stream->Next();
    }
    EXPECT_EQ(effect.applied.load(), 1) << "its frames draw the picture made ahead";
}

TEST_F(RenderTest, AChangeThroughAHandedOutSubPictureShowsInTheNextFrameReadInSequence) {
    ComPtr<ITimeline> timeline = Loaded(TrackOf(0, ColourClip(0, 4000, kGreen)));
    ComPtr<IClip> picture = SolidPicture(timeline.Get(), 1, 0);
    ComPtr<IMediaStream> stream = VideoOf(timeline.Get());
    stream->Seek(0.0, 0);
    // Reads frames 0 to 39 and leaves the stream on frame 40.
    for (int frame = 0; frame < 40; ++frame) {
        ASSERT_TRUE(stream->GetSample());
        stream->Next();
    }
    // Frames 41-43 are being rendered ahead now; handing out the sub-picture stops them.
    ComPtr<IMoxResource> resource;
    ASSERT_EQ(picture->GetResource(resource.Put()), S_OK);
    ComPtr<ISubPicResource> subPicture =
        QueryAs<ISubPicResource>(resource.Get(), IID_ISubPicResource);
    ASSERT_EQ(subPicture->SetSizeRatio(0.5, 0.5), S_OK);
    // Read without a seek, so a frame kept from before the change would still show the full-size
    // picture.
    const MediaSample* sample = stream->GetSample();
    ASSERT_TRUE(sample);
    // At half size the picture covers 16 to 48 across and 9 to 27 down, which leaves this corner
    // to the green clip.
    ExpectNear(PixelAt(sample, 1, 1), Expected(kGreen), 2, "the corner is no longer covered");
    ExpectNear(PixelAt(sample, kWidth / 2, kHeight / 2), SolidColour(), 3, "the centre is");
}

TEST_F(RenderTest, AClipStreamShowsThePictureAtItsFrameSizeAndFollowsTheCrop) {
    ComPtr<IClip> clip = MediaClip(CLIP_PICTURE, PictureFile("solid.png", 64, 48));
    ComPtr<IMediaStream> stream = QueryAs<IMediaStream>(clip.Get(), IID_IMediaStream);
    ASSERT_TRUE(stream);
    // COM identity: equal IUnknown pointers mean that the stream is the clip itself under another
    // interface, not an object of its own.
    EXPECT_EQ(QueryAs<IUnknown>(stream.Get(), IID_IUnknown).Get(),
              QueryAs<IUnknown>(clip.Get(), IID_IUnknown).Get());
    ComPtr<IStreamInfo> info;
    ASSERT_EQ(stream->GetStreamInfo(info.Put()), S_OK);
    EXPECT_EQ(info->GetVideoInfo()->Width, 64);
    EXPECT_EQ(info->GetVideoInfo()->Height, 48);
    EXPECT_DOUBLE_EQ(info->GetVideoInfo()->FrameRate, 25.0);
    EXPECT_EQ(info->GetVideoInfo()->TotalFrame, 100) << "4 s at 25";
    EXPECT_EQ(info->GetVideoInfo()->xratio, 0);
    EXPECT_DOUBLE_EQ(stream->Seek(0.0, 0), 0.0);
    const MediaSample* sample = stream->GetSample();
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->time, 0);
    ExpectNear(PixelAt(sample, 10, 10), SolidColour(), 2, "the picture");

    ComPtr<IVideoClipProcessor> processor =
        QueryAs<IVideoClipProcessor>(clip.Get(), IID_IVideoClipProcessor);
    // A crop of 32 x 16 turned by 90 degrees gives 16 x 32. The next sample must take on that size
    // without a new seek.
    ASSERT_EQ(processor->SetCropRect(0, 0, 32, 16), S_OK);
    ASSERT_EQ(processor->SetRotation(90, 0, 0), S_OK);
    sample = stream->GetSample();
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->planar.width, 16) << "the crop turned sideways";
    EXPECT_EQ(sample->planar.height, 32);
    ASSERT_EQ(clip->SetTrimOut(1000), S_OK);
    // The stream is now 1 s long, so 2 s lies beyond its end plus one frame.
    EXPECT_DOUBLE_EQ(stream->Seek(2.0, 0), -1.0) << "the trim shortened the stream";
}

TEST_F(RenderTest, AVideoShowsTheSourceFrameNearestItsTimeAndItsLastFramePastItsEnd) {
    ComPtr<ITimeline> timeline = NewTimeline();
    ASSERT_EQ(timeline->SetOutputFormat(1, 160, 120), S_OK);
    // The source lasts 3 s, with frames 0 to 74. The trim from 1000 to 5000 asks for 4 s starting
    // at frame 25, so the clip outlasts its video.
    ComPtr<IClip> video = MediaClip(CLIP_VIDEO, VideoFile("numbered.mp4"));  // 75 frames at 25
    ASSERT_EQ(video->SetTrimOut(5000), S_OK);
    ASSERT_EQ(video->SetTrimIn(1000), S_OK);
    ASSERT_EQ(Track(timeline.Get(), 1)->InsertClip(video.Get(), 400), S_OK);
    ComPtr<IMediaStream> stream = VideoOf(timeline.Get());
    // Returns the number drawn in the frame, or -2 when there is no sample, which matches no
    // expected frame.
    auto shownAt = [&](double seconds) {
        const MediaSample* sample = FrameAt(stream.Get(), seconds);
        if (!sample) return -2;
        return testmedia::ReadFrameNumber(sample->planar.y, sample->planar.yStride, 160, 120);
    };
    // The source frame is (time - 400 + 1000) / 40 in ms: 0.52 s gives 1120 / 40 = 28 and 2.36 s
    // gives 74. From 2.4 s on the result passes the end and 74 is repeated. Going from 1.0 back to
    // 0.8 covers a backward seek.
    const struct {
        double seconds;
        int frame;
    } cases[] = {{0.4, 25},  {0.52, 28}, {0.6, 30}, {1.0, 40}, {0.8, 35},
                 {1.96, 64}, {2.36, 74}, {2.4, 74}, {4.36, 74}};
    for (const auto& c : cases) EXPECT_EQ(shownAt(c.seconds), c.frame) << c.seconds;

    ComPtr<IMediaStream> own = QueryAs<IMediaStream>(video.Get(), IID_IMediaStream);
    ComPtr<IStreamInfo> info;
    ASSERT_EQ(own->GetStreamInfo(info.Put()), S_OK);
    EXPECT_DOUBLE_EQ(info->GetVideoInfo()->FrameRate, 25.0);
    EXPECT_EQ(info->GetVideoInfo()->TotalFrame, 100) << "4 s of trim at the video's rate";
    EXPECT_DOUBLE_EQ(own->Seek(0.0, 0), 0.0);
    // The clip's own stream counts time from the clip's start, so its first sample is stamped 0
    // while showing source frame 25.
    for (int frame = 0; frame < 30; ++frame) {
        const MediaSample* sample = own->GetSample();
        ASSERT_TRUE(sample) << frame;
        EXPECT_EQ(sample->time, frame * 400000LL);
        EXPECT_EQ(testmedia::ReadFrameNumber(sample->planar.y, sample->planar.yStride, 160, 120),
                  25 + frame);
        own->Next();
    }
}

TEST_F(RenderTest, ThumbnailsFitTheSourceOnBlackAtTheStoryboardSize) {
    ComPtr<IClip> clip = MediaClip(CLIP_PICTURE, PictureFile("solid.png", 64, 48));
    const BITMAPINFOHEADER* header = nullptr;
    const BYTE* bits = nullptr;
    ASSERT_EQ(clip->GetThumbnail(&header, &bits), S_OK);
    EXPECT_EQ(header->biWidth, 160);
    EXPECT_EQ(header->biHeight, 90);
    EXPECT_EQ(header->biBitCount, 32);
    // The rows are stored bottom up, so row y from the top is row 89 - y in memory, with four
    // bytes to a pixel.
    auto pixel = [&](int x, int y) { return bits + (std::size_t(89 - y) * 160 + x) * 4; };
    // A 4:3 picture 90 high is 120 wide, which leaves 20 black columns on either side; x = 5 lies
    // in one.
    EXPECT_EQ(pixel(5, 45)[1], 0) << "4:3 fitted into 16:9 leaves black sides";
    // The bytes run blue, green, red, so these three checks expect blue 200, green 100 and red 50.
    EXPECT_NEAR(pixel(80, 45)[0], 200, 2);
    EXPECT_NEAR(pixel(80, 45)[1], 100, 2);
    EXPECT_NEAR(pixel(80, 45)[2], 50, 2);

    ComPtr<IClip> caption = CaptionClip(0);
    ASSERT_EQ(caption->GetThumbnail(&header, &bits), S_OK);
    EXPECT_EQ(header->biWidth, 160);
    ComPtr<IClip> sound = MediaClip(CLIP_SOUND, SoundFile("tone.wav"));
    // A sound has no picture to show, so the call fails instead of giving a black image.
    EXPECT_EQ(sound->GetThumbnail(&header, &bits), E_FAIL);
}

// A picture made from settings copied before a change, as a thumbnail or a frame begun then is,
// is kept for those settings only: whatever reads the changed clip afterwards makes its own, so
// the last picture made always shows the clip as it is. Every change is tried: an edit through
// the processor, and an effect set.
TEST_F(RenderTest, APictureMadeFromSettingsCopiedBeforeAChangeIsNeverKeptForTheChangedClip) {
    // Red on the left, blue on the right.
    const fs::path file = m_scratch / "halves.png";
    // The pixel is written blue first, so the left half is red and the right half blue, and a
    // mirrored picture can be told from the original.
    mediarytest::WritePicture(file, 64, 48, [](int x, int) {
        return x < 32 ? mediarytest::Pixel{0, 0, 255, 255} : mediarytest::Pixel{255, 0, 0, 255};
    });
    static WatchingEffect effect;
    const std::function<void(IClip*)> changes[] = {
        [](IClip* clip) {
            QueryAs<IVideoClipProcessor>(clip, IID_IVideoClipProcessor)->SetFlip(3);
        },
        [](IClip* clip) { QueryAs<IClipCaption>(clip, IID_IClipCaption)->SetEffect(&effect); },
    };
    // Takes the settings and their revision in one call, so that the two belong together, and
    // holds a reference to the clip while the plan lives.
    const auto plan = [](IClip* clip) {
        CClipObj* object = CClipObj::FromInterface(clip);
        PlannedClip planned;
        planned.settings = object->CopySettings(&planned.revision);
        planned.length = planned.settings.trimOut - planned.settings.trimIn;
        planned.clip = ComPtr<IClip>(clip);
        planned.render = object->RenderState();
        return planned;
    };
    const PictureSize size{64, 48};
    for (std::size_t change = 0; change < std::size(changes); ++change) {
        // Each change gets a new clip, so one change cannot hide the effect of another.
        ComPtr<IClip> clip = MediaClip(CLIP_PICTURE, file);
        const PlannedClip before = plan(clip.Get());
        changes[change](clip.Get());
        // Made after the change but from the plan copied before it. This is the stale picture that
        // the next call must not pick up.
        const SourcePicture old = ClipPictureSource().Make(before, 0, size, {0, 1});
        ASSERT_TRUE(old.picture) << change;
        const SourcePicture now = ClipPictureSource().Make(plan(clip.Get()), 0, size, {0, 1});
        ASSERT_TRUE(now.picture) << change;
        // Another generation means another picture was made; an equal one would mean that the
        // stale picture had been reused.
        EXPECT_NE(now.generation, old.generation) << change << ": made again for the change";
        if (change == 0) {
            // The start of row 24, halfway down, where the flip must have brought the blue half to
            // the left.
            const BYTE* left = PixBits(now.picture) + PixStride(now.picture) * 24;
            EXPECT_GT(left[0], 200) << "the flip shows: blue on the left";
            EXPECT_LT(left[2], 50);
        }
    }
}

// A caption placed on a timeline stands in the storyboard as the timeline's stream shows it
// halfway through: its titles over what lies under it. Taken off the timeline it draws alone.
TEST_F(RenderTest, APlacedCaptionsThumbnailIsTheTimelinesFrameHalfwayThroughIt) {
    ComPtr<ITimeline> timeline = Loaded(TrackOf(0, ColourClip(0, 4000, kGreen)));
    // The thumbnail's size: the frame is drawn as it is, not scaled.
    ASSERT_EQ(timeline->SetOutputFormat(1, 160, 90), S_OK);
    ComPtr<IClip> caption = CaptionClip(0);
    ASSERT_EQ(caption->SetTrimOut(1200), S_OK);
    ComPtr<ITrack> track = Track(timeline.Get(), 4);
    ASSERT_EQ(track->InsertClip(caption.Get(), 1000), S_OK);
    const BITMAPINFOHEADER* header = nullptr;
    const BYTE* bits = nullptr;
    ASSERT_EQ(caption->GetThumbnail(&header, &bits), S_OK);
    ASSERT_EQ(header->biWidth, 160);
    ASSERT_EQ(header->biHeight, 90);
    // Converts a thumbnail pixel back to luma so that it can be set against the stream's frame. It
    // captures bits by reference, so it also follows the later thumbnail.
    auto lumaAt = [&](int x, int y) {
        const BYTE* pixel = bits + (std::size_t(89 - y) * 160 + x) * 4;
        return int(RgbToYuvPixel(pixel[2], pixel[1], pixel[0]).y);
    };
    ComPtr<IMediaStream> stream = VideoOf(timeline.Get());
    const MediaSample* frame = FrameAt(stream.Get(), 1.6);  // 1000 + 1200 / 2 ms
    ASSERT_TRUE(frame);
    const int green = Expected(kGreen).y;
    int differing = 0;
    int titles = 0;
    for (int y = 0; y < 90; ++y) {
        for (int x = 0; x < 160; ++x) {
            // The thumbnail went from YUV to RGB and is turned back here, so a difference of up to
            // 2 is taken as rounding.
            if (std::abs(lumaAt(x, y) - PixelAt(frame, x, y).y) > 2) ++differing;
            // Counts pixels far from the green's brightness, which only the caption's titles can
            // cause here.
            if (std::abs(lumaAt(x, y) - green) > 40) ++titles;
        }
    }
    EXPECT_EQ(differing, 0) << "the thumbnail is the frame the stream shows";
    EXPECT_NEAR(lumaAt(0, 0), green, 2) << "over the green under it";
    EXPECT_GT(titles, 20) << "with its titles";

    ASSERT_EQ(track->RemoveClip(caption.Get()), S_OK);
    // Off the track the caption has no frame to be taken from, so a new thumbnail is asked for,
    // and the corner that was green must be black, luma 16.
    ASSERT_EQ(caption->GetThumbnail(&header, &bits), S_OK);
    EXPECT_EQ(lumaAt(0, 0), 16) << "alone on black";
}

}  // namespace
}  // namespace enginortest
