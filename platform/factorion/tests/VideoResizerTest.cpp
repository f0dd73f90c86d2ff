// The resizer over generated frames: sizes, styles, layouts and what passes through.
#include <gtest/gtest.h>

#include <vector>

#include "StageFixture.h"
#include "TestStream.h"

namespace {

// The Y, U and V values all differ here, so an output that mixed up two planes would fail the
// pixel checks.
constexpr Yuv kFlat{81, 90, 240};
constexpr Yuv kBright{200, 100, 150};
constexpr Yuv kDark{50, 160, 110};
// Black in video range: luma 16 with neutral chroma at 128. Chroma of 0 would tint the bars
// instead of leaving them grey-free.
constexpr Yuv kBlack{16, 128, 128};

// Four luma pixels in a 2 x 2 block share one chroma sample, so both coordinates are halved with
// integer division: pixel (5, 3) reads column 2 of row 1 in the U and V planes. Each plane is
// stepped by its own stride. Nothing is checked against the frame's size, so callers must stay
// inside it.
Yuv PixelOf(const PlanarFrame& frame, INT x, INT y) {
    return {frame.y[y * frame.yStride + x], frame.u[y / 2 * frame.uStride + x / 2],
            frame.v[y / 2 * frame.vStride + x / 2]};
}

// The default tolerance of 0 asks for exact values. Pass a tolerance only where filtering or
// colour conversion may round.
void ExpectPixel(const PlanarFrame& frame, INT x, INT y, Yuv expected, int tolerance = 0) {
    const Yuv actual = PixelOf(frame, x, y);
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(actual.u, expected.u, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(actual.v, expected.v, tolerance) << "at " << x << "," << y;
}

ComPtr<CTestStream> FlatStream(INT width, INT height) {
    return CTestStream::Planar(width, height, 2, 25.0, [](INT, INT, INT) { return kFlat; });
}

// Rows above `split` dark, the rest bright.
ComPtr<CTestStream> BandedStream(INT width, INT height, INT split) {
    return CTestStream::Planar(width, height, 1, 25.0,
                               [split](INT, INT, INT y) { return y < split ? kDark : kBright; });
}

// Sets input, size and style on a resizer and pulls one sample. It checks with EXPECT because a
// gtest ASSERT returns without a value and cannot be used in a function that returns one. The
// frame belongs to the resizer's sample, so keep the resizer alive while using the reference.
const PlanarFrame& Resized(Resizer& resizer, IMediaStream* stream, INT width, INT height,
                           INT style = RESIZE_STYLE_STRETCH) {
    EXPECT_EQ(resizer.input->SetInput(stream), S_OK);
    EXPECT_EQ(resizer.settings->SetSize(width, height), S_OK);
    EXPECT_EQ(resizer.settings->SetResizeStyle(style), S_OK);
    // Static, so that the reference returned for a null sample still points at a living, empty
    // frame. The failure has already been recorded by then.
    static const MediaSample none{};
    const MediaSample* sample = resizer.output->GetSample();
    EXPECT_NE(sample, nullptr);
    return sample ? sample->planar : none.planar;
}

}  // namespace

TEST(VideoResizer, APlanarInputOfTheOutputSizePassesThrough) {
    ComPtr<CTestStream> stream = FlatStream(320, 240);
    Resizer resizer;
    ASSERT_EQ(resizer.input->SetInput(stream.Get()), S_OK);
    // The samples are compared by pointer: passing through means handing out the input's own
    // sample, not an equal copy.
    EXPECT_EQ(resizer.output->GetSample(), stream->GetSample());  // 0 x 0: the input's size
    ASSERT_EQ(resizer.settings->SetSize(320, 240), S_OK);
    EXPECT_EQ(resizer.output->GetSample(), stream->GetSample());
}

TEST(VideoResizer, ReducingKeepsAFlatColourAndTheInputUntouched) {
    ComPtr<CTestStream> stream = FlatStream(854, 484);
    // A copy of the first frame's bytes, taken before any resizing so that the last check can show
    // the resizer wrote only to its own buffers.
    const std::vector<BYTE> before = stream->Data(0);
    Resizer resizer;
    const PlanarFrame& frame = Resized(resizer, stream.Get(), 720, 480);
    ASSERT_EQ(frame.width, 720);
    ASSERT_EQ(frame.height, 480);
    // Steps of 7 and 5 visit odd and even rows and columns, and so different positions within the
    // chroma blocks. The match must be exact: scaling by uneven ratios (854 to 720, 484 to 480)
    // may not drift a constant colour by even one level.
    for (INT y = 0; y < 480; y += 7)
        for (INT x = 0; x < 720; x += 5) ExpectPixel(frame, x, y, kFlat);
    EXPECT_EQ(stream->Data(0), before);
}

TEST(VideoResizer, FitLeavesBlackBarsBesideThePicture) {
    ComPtr<CTestStream> stream = FlatStream(640, 480);
    Resizer resizer;
    const PlanarFrame& frame = Resized(resizer, stream.Get(), 1280, 720, RESIZE_STYLE_FIT);
    // The height limits the scale: 720 / 480 = 1.5 against 1280 / 640 = 2. The picture becomes 960
    // x 720, which leaves (1280 - 960) / 2 = 160 columns on each side, so it covers columns 160 to
    // 1119. The checks sit on both sides of each edge.
    for (INT y = 0; y < 720; y += 9) {
        ExpectPixel(frame, 0, y, kBlack);
        ExpectPixel(frame, 159, y, kBlack);
        ExpectPixel(frame, 160, y, kFlat);
        ExpectPixel(frame, 1119, y, kFlat);
        ExpectPixel(frame, 1120, y, kBlack);
    }
}

TEST(VideoResizer, FitKeepsTheStatedDisplayAspect) {
    // 720x576 shown at 16:9 fits 640x480 as 640x360, with bars of 60 rows above and below.
    ComPtr<CTestStream> stream = FlatStream(720, 576);
    // Going by pixels alone, 720x576 would fit as 600x480 with bars at the sides. The stated 16:9
    // has to win for the bars to lie above and below, with the picture in rows 60 to 419.
    stream->Description().VideoInfo.xratio = 16;
    stream->Description().VideoInfo.yratio = 9;
    Resizer resizer;
    const PlanarFrame& frame = Resized(resizer, stream.Get(), 640, 480, RESIZE_STYLE_FIT);
    for (INT x = 0; x < 640; x += 13) {
        ExpectPixel(frame, x, 59, kBlack);
        ExpectPixel(frame, x, 60, kFlat);
        ExpectPixel(frame, x, 419, kFlat);
        ExpectPixel(frame, x, 420, kBlack);
    }
}

TEST(VideoResizer, FillCropsWhereStretchSqueezes) {
    // A dark band over the top 60 rows: fill crops exactly that much off the top, stretch keeps it.
    ComPtr<CTestStream> stream = BandedStream(640, 480, 60);
    Resizer stretch;
    const PlanarFrame& squeezed = Resized(stretch, stream.Get(), 1280, 720);
    // Stretch scales the height by 720 / 480 = 1.5, which puts the band's lower edge at row 90.
    // Rows 80 and 100 lie far enough from it that blending across the edge does not reach them.
    ExpectPixel(squeezed, 640, 0, kDark);
    ExpectPixel(squeezed, 640, 80, kDark);
    ExpectPixel(squeezed, 640, 100, kBright);
    Resizer fill;
    const PlanarFrame& cropped = Resized(fill, stream.Get(), 1280, 720, RESIZE_STYLE_FILL);
    // Fill takes the larger factor, 2, giving 1280 x 960. Of the 240 surplus rows 120 go from the
    // top, which are the 60 dark source rows. Output row 0 therefore lies right at the colour
    // edge, and one level of difference is allowed there.
    for (INT x = 0; x < 1280; x += 11) ExpectPixel(cropped, x, 0, kBright, 1);
}

TEST(VideoResizer, ABottomUpBitmapComesOutUpright) {
    // Red above, blue below, painted from the top.
    ComPtr<CTestStream> stream = CTestStream::Bitmap(
        64, 48, 1, 25.0, [](INT, INT, INT y) { return y < 24 ? 0xFFFF0000u : 0xFF0000FFu; });
    Resizer resizer;
    const PlanarFrame& frame = Resized(resizer, stream.Get(), 32, 24);
    // The colours meet at output row 12, so rows 2 and 21 lie well inside their halves. A flipped
    // picture would swap the two lumas.
    const Yuv top = PixelOf(frame, 16, 2);
    const Yuv bottom = PixelOf(frame, 16, 21);
    // In video-range BT.601, full red has a luma of about 81.5 and V 240, and full blue a luma of
    // about 41 and U 240. The tolerance of 2 covers rounding in the conversion and the scaling.
    EXPECT_NEAR(top.y, 82, 2);
    EXPECT_NEAR(top.v, 240, 2);
    EXPECT_NEAR(bottom.y, 41, 2);
    EXPECT_NEAR(bottom.u, 240, 2);
}

TEST(VideoResizer, OddSizesHaveTheirOwnStridesAndFullPlanes) {
    struct Case {
        INT inputWidth, inputHeight, outputWidth, outputHeight;
    };
    // The cases cover even to odd, odd to even, and an odd width kept while only the height
    // changes.
    for (const Case c :
         {Case{640, 480, 321, 241}, Case{321, 241, 640, 480}, Case{321, 241, 321, 240}}) {
        SCOPED_TRACE(testing::Message() << c.inputWidth << "x" << c.inputHeight << " -> "
                                        << c.outputWidth << "x" << c.outputHeight);
        ComPtr<CTestStream> stream = FlatStream(c.inputWidth, c.inputHeight);
        Resizer resizer;
        const PlanarFrame& frame = Resized(resizer, stream.Get(), c.outputWidth, c.outputHeight);
        EXPECT_EQ(frame.layout, SAMPLE_LAYOUT_PLANAR);
        EXPECT_EQ(frame.width, c.outputWidth);
        EXPECT_EQ(frame.height, c.outputHeight);
        EXPECT_EQ(frame.yStride, c.outputWidth);
        // Chroma widths round up, so 321 columns need (321 + 1) / 2 = 161 samples. Rounding down
        // would leave the last luma column without chroma.
        EXPECT_EQ(frame.uStride, (c.outputWidth + 1) / 2);
        EXPECT_EQ(frame.vStride, (c.outputWidth + 1) / 2);
        ExpectPixel(frame, 0, 0, kFlat);
        // The far corner reads the last chroma sample: for 321x241, pixel (320, 240) uses column
        // 160 of row 120. A plane one column or row short would show here.
        ExpectPixel(frame, c.outputWidth - 1, c.outputHeight - 1, kFlat);
    }
}

TEST(VideoResizer, StampsAndDescriptionFollowTheInput) {
    ComPtr<CTestStream> stream = FlatStream(640, 480);
    stream->Description().VideoInfo.xratio = 4;
    stream->Description().VideoInfo.yratio = 3;
    Resizer resizer;
    Resized(resizer, stream.Get(), 320, 180);
    // Stepping the output has to step the input too. The stamps below are compared with the
    // input's current sample, which is its second frame by now.
    ASSERT_EQ(resizer.output->Next(), 1);
    const MediaSample* sample = resizer.output->GetSample();
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->time, stream->GetSample()->time);
    EXPECT_EQ(sample->duration, stream->GetSample()->duration);
    EXPECT_EQ(resizer.output->Position(), 1.0);

    ComPtr<IStreamInfo> info;
    ASSERT_EQ(resizer.output->GetStreamInfo(info.Put()), S_OK);
    const VideoInfo* video = info->GetVideoInfo();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->Width, 320);
    EXPECT_EQ(video->Height, 180);
    // The four-character code YV12, first letter in the lowest byte. Its 12 bits per pixel are 8
    // of luma plus two chroma planes at a quarter of the size, 2 bits each.
    EXPECT_EQ(video->Compression, 'Y' | 'V' << 8 | '1' << 16 | '2' << 24);
    EXPECT_EQ(video->BitsDepth, 12);
    EXPECT_EQ(video->FrameRate, 25.0);
    // The display aspect is carried over from the input, not worked out from the new 320 x 180
    // size, which would give 16:9.
    EXPECT_EQ(video->xratio, 4);
}

TEST(VideoResizer, RefusesBadSettingsAndKeepsTheOldOnes) {
    ComPtr<CTestStream> stream = FlatStream(64, 48);
    Resizer resizer;
    ASSERT_EQ(resizer.input->SetInput(stream.Get()), S_OK);
    ASSERT_EQ(resizer.settings->SetSize(32, 24), S_OK);
    struct Size {
        INT width, height;
    };
    for (const Size bad : {Size{0, 24}, Size{32, 0}, Size{8193, 24}, Size{-1, 24}, Size{32, -5}})
        EXPECT_EQ(resizer.settings->SetSize(bad.width, bad.height), E_INVALIDARG);
    for (const INT bad : {-1, 3}) {
        EXPECT_EQ(resizer.settings->SetResizeStyle(bad), E_INVALIDARG);
        // Interpolation already refuses 2, where the resize style first refuses 3, so the upper
        // probe is swapped for this call.
        EXPECT_EQ(resizer.settings->SetInterpolation(bad == 3 ? 2 : bad), E_INVALIDARG);
    }
    EXPECT_EQ(resizer.settings->Unused4(), E_NOTIMPL);
    // The largest accepted width with the smallest accepted height; 8193 and 0 were refused above.
    EXPECT_EQ(resizer.settings->SetSize(8192, 1), S_OK);
    EXPECT_EQ(resizer.settings->SetSize(32, 24), S_OK);
    const MediaSample* sample = resizer.output->GetSample();
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->planar.width, 32);
    EXPECT_EQ(sample->planar.height, 24);
}

TEST(VideoResizer, AnotherSampleKindGivesNoSampleAndOneTraceLine) {
    // Created before the stages run, so that it is there to count the line traced by GetSample.
    TraceLines trace;
    ComPtr<CTestStream> sound = CTestStream::Sound(8000, 1, 100, 1, [](INT, INT) { return 5; });
    Resizer resizer;
    // Connecting a sound stream succeeds; the mismatch only shows when a sample is pulled.
    ASSERT_EQ(resizer.input->SetInput(sound.Get()), S_OK);
    EXPECT_EQ(resizer.output->GetSample(), nullptr);
    EXPECT_EQ(trace.Count(), 1);
}
