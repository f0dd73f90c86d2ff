// Drawing and blending, the box blur, growing and outlining, masking by a video frame, and the
// conversion preview's names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "PictureFixtures.h"
#include "base/media/StreamRecords.h"

using namespace fixtures;

namespace {

// With a single pixel there are no neighbours and no row order to consider, so a blend can be
// checked as plain arithmetic.
Picture OnePixel(Rgba colour) {
    TestImage image(1, 1, colour);
    return ToPicture(image);
}

}  // namespace

TEST(PixDraw, TransparentPixelsOntoBlackLeaveBlack) {
    // How a picture is flattened on an opaque black canvas of its size.
    TestImage picture(4, 4, {255, 255, 255, 255});
    // Full red under alpha 0: any red in the result would mean the colour was added without regard
    // to its alpha.
    picture.At(1, 1) = {255, 0, 0, 0};
    // Alpha 128 of full green over black gives 255 x 128 / 255 = 128, and the canvas stays opaque.
    picture.At(2, 2) = {0, 255, 0, 128};
    Picture canvas = SolidPicture(4, 4, 0xFF000000);
    Picture source = ToPicture(picture);
    // A size of -1, -1 takes the whole source, and the last argument is the scale in percent.
    ASSERT_TRUE(PixDraw(canvas.get(), source.get(), 0, 0, -1, -1, 0, 0, 100, 100));
    EXPECT_EQ(PixelAt(canvas.get(), 1, 1), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(PixelAt(canvas.get(), 2, 2), (Rgba{0, 128, 0, 255}));
    EXPECT_EQ(PixelAt(canvas.get(), 0, 0), (Rgba{255, 255, 255, 255}));
}

// Colours are stored unmultiplied, so the result is divided by its own alpha. For red at 128 over
// blue at 128 the alpha is 128 + 128 x 127 / 255, about 192; red is 255 x 128 / 192 = 170 and blue
// the remaining 85. Over a clear target the source keeps its colour and only its alpha follows the
// opacity. A clear source, or opacity 0, must leave even the odd target 1, 2, 3, 4 as it was.
TEST(PixBlend, ComposesSourceOverTargetWithTheOpacity) {
    struct Case {
        Rgba source, target;
        INT opacity;
        Rgba expected;
    };
    for (const Case& c :
         std::vector<Case>{{{200, 100, 0, 255}, {0, 0, 255, 255}, 100, {200, 100, 0, 255}},
                           {{200, 100, 0, 255}, {0, 0, 200, 255}, 50, {100, 50, 100, 255}},
                           {{200, 100, 0, 128}, {0, 0, 0, 0}, 100, {200, 100, 0, 128}},
                           {{200, 100, 0, 255}, {0, 0, 0, 0}, 50, {200, 100, 0, 128}},
                           {{255, 0, 0, 128}, {0, 0, 255, 128}, 100, {170, 0, 85, 192}},
                           {{255, 0, 0, 0}, {1, 2, 3, 4}, 100, {1, 2, 3, 4}},
                           {{255, 0, 0, 255}, {1, 2, 3, 4}, 0, {1, 2, 3, 4}}}) {
        Picture target = OnePixel(c.target);
        Picture source = OnePixel(c.source);
        // The target is both the lower layer and the place of the result, so each case builds both
        // pictures afresh.
        ASSERT_TRUE(PixBlend(target.get(), source.get(), c.opacity));
        // One level of tolerance leaves room for rounding in the division by alpha.
        EXPECT_TRUE(IsNear(MemoryPixel(target.get(), 0, 0), c.expected, 1))
            << int(c.source.a) << " over " << int(c.target.a) << " at " << c.opacity;
    }
}

TEST(PixDraw, DrawsPartsAtPositionsClippedToTheTarget) {
    // Positions here count rows from the bottom, as MemoryPixel does, whereas PixelAt counts them
    // from the top.
    Picture canvas = SolidPicture(8, 8, 0xFF000000);
    Picture source = ToPicture(Quarters(4, 4));
    // The whole source half off the left edge: only its right half lands.
    ASSERT_TRUE(PixDrawOver(canvas.get(), source.get(), -2, 0));
    EXPECT_EQ(MemoryPixel(canvas.get(), 0, 0), (Rgba{255, 255, 255, 255}));  // bottom-right quarter
    // Columns 2 and 3 of the source land at columns 0 and 1, so column 2 is the first one left
    // black.
    EXPECT_EQ(MemoryPixel(canvas.get(), 2, 0), (Rgba{0, 0, 0, 255}));
    // A 2 x 2 part starting at source (2, 2), drawn at (5, 6): it lands at columns 5-6, rows 6-7.
    ASSERT_TRUE(PixDraw(canvas.get(), source.get(), 5, 6, 2, 2, 2, 2, 100, 100));
    // Target (6, 7) is one right of and one above the drawing position, hence source (2 + 1, 2 +
    // 1).
    EXPECT_EQ(MemoryPixel(canvas.get(), 6, 7), MemoryPixel(source.get(), 3, 3));
    // The part is two columns wide and ends at column 6, although the source has no more columns
    // to offer beyond it.
    EXPECT_EQ(MemoryPixel(canvas.get(), 7, 7), (Rgba{0, 0, 0, 255}));
    // Drawn at twice the size from (0, 4): four target pixels per source pixel.
    Picture big = SolidPicture(8, 8, 0xFF000000);
    ASSERT_TRUE(PixDraw(big.get(), source.get(), 0, 0, -1, -1, 0, 0, 100, 200));
    EXPECT_EQ(MemoryPixel(big.get(), 0, 0), MemoryPixel(source.get(), 0, 0));
    // At 200 percent target column 7 comes from source column 7 / 2 = 3, the last one.
    EXPECT_EQ(MemoryPixel(big.get(), 7, 7), MemoryPixel(source.get(), 3, 3));
    // Far outside the target nothing is touched.
    ASSERT_TRUE(PixDrawOver(big.get(), source.get(), -2000000000, 5));
    // Drawing wholly outside the target still counts as success. The positions lie near the ends
    // of the INT range, so clipping must not overflow when it adds sizes to them or subtracts
    // them.
    ASSERT_TRUE(PixDrawOver(big.get(), source.get(), 2000000000, 2000000000));
    EXPECT_EQ(MemoryPixel(big.get(), 0, 0), MemoryPixel(source.get(), 0, 0));
    // Column 4 is just past the source's columns 0 to 3. Unlike a position outside the target, a
    // part outside the source is refused, and so is a scale of 0 below.
    EXPECT_EQ(PixDraw(big.get(), source.get(), 0, 0, -1, -1, 4, 0, 100, 100), 0);
    EXPECT_EQ(PixDraw(big.get(), source.get(), 0, 0, -1, -1, 0, 0, 100, 0), 0);
}

TEST(PixCompose, PutsTopOverBottomIntoTheOutput) {
    Picture bottom = SolidPicture(4, 4, 0xFF0000FF);
    TestImage topImage(2, 2, {255, 0, 0, 255});
    // Row 0 of a TestImage is the top one, so in this picture of two rows the clear pixel is at
    // (0, 1) for MemoryPixel.
    topImage.At(0, 0).a = 0;
    Picture top = ToPicture(topImage);
    Picture output(PixCreate());
    // The output starts empty and takes the size of the bottom picture, not of the smaller top
    // one, which lies at the bottom left.
    ASSERT_TRUE(PixCompose(output.get(), top.get(), bottom.get()));
    EXPECT_EQ(PixWidth(output.get()), 4);
    EXPECT_EQ(MemoryPixel(output.get(), 0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(MemoryPixel(output.get(), 0, 1), (Rgba{0, 0, 255, 255}));  // transparent top pixel
    // Outside the 2 x 2 top picture the bottom one shows through unchanged.
    EXPECT_EQ(MemoryPixel(output.get(), 3, 3), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(MemoryPixel(bottom.get(), 0, 0), (Rgba{0, 0, 255, 255}));  // bottom untouched
    // Output and bottom may be the same picture, so the bottom's pixels must not be cleared before
    // they are read.
    ASSERT_TRUE(PixCompose(bottom.get(), top.get(), bottom.get()));      // in place
    EXPECT_EQ(MemoryPixel(bottom.get(), 1, 1), (Rgba{255, 0, 0, 255}));
}

// The sum is divided by the number of pixels that lie inside the picture, not by the full window:
// at radius 1 that is 9 in the middle, 6 at an edge and 4 in a corner. Alpha is averaged like any
// colour byte, without weighting the colours by it.
TEST(PixBlur, AveragesEachByteOverTheClippedSquare) {
    // A white pixel in the middle of a transparent 3 x 3 picture.
    TestImage image(3, 3, {0, 0, 0, 0});
    image.At(1, 1) = {255, 255, 255, 255};
    Picture source = ToPicture(image);
    Picture blurred(PixCreate());
    ASSERT_TRUE(PixBlur(blurred.get(), source.get(), 1));
    EXPECT_EQ(PixelAt(blurred.get(), 1, 1), (Rgba{28, 28, 28, 28}));  // 255 / 9
    // 63.75 gives 63, so the quotient is cut and not rounded.
    EXPECT_EQ(PixelAt(blurred.get(), 0, 0), (Rgba{63, 63, 63, 63}));  // 255 / 4
    EXPECT_EQ(PixelAt(blurred.get(), 1, 0), (Rgba{42, 42, 42, 42}));  // 255 / 6
    // A radius beyond the picture becomes min(width, height) - 1 = 2, whose window covers the
    // whole picture from every pixel; in place works.
    ASSERT_TRUE(PixBlur(source.get(), source.get(), 50));
    EXPECT_EQ(PixelAt(source.get(), 0, 0), (Rgba{28, 28, 28, 28}));
    EXPECT_EQ(PixelAt(source.get(), 2, 1), (Rgba{28, 28, 28, 28}));
    // Radius 0 copies, a negative one is refused.
    ASSERT_TRUE(PixBlur(source.get(), blurred.get(), 0));
    // `blurred` still holds the result for radius 1, whose corner is 63, and the copy replaces the
    // even 28 in `source`.
    EXPECT_EQ(PixelAt(source.get(), 0, 0), (Rgba{63, 63, 63, 63}));
    EXPECT_EQ(PixBlur(blurred.get(), source.get(), -1), 0);
}

TEST(PixBlur, BlursInPlaceAsIntoAnotherPicture) {
    // Odd sides and a different step per channel, wrapping at 256, make a mixed-up channel or a
    // shifted row show in the bytes.
    TestImage image(31, 17);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = {static_cast<BYTE>(i * 37), static_cast<BYTE>(i * 11),
                           static_cast<BYTE>(i * 5), static_cast<BYTE>(i * 3)};
    // Radii inside the picture, and one cut to its size (16).
    for (const INT radius : {1, 8, 40}) {
        Picture source = ToPicture(image);
        Picture blurred(PixCreate());
        // This blur has to come first, because the next one overwrites the source.
        ASSERT_TRUE(PixBlur(blurred.get(), source.get(), radius));
        ASSERT_TRUE(PixBlur(source.get(), source.get(), radius));
        // Asserted before the comparison, which reads that many bytes from both pictures.
        ASSERT_EQ(PixByteSize(source.get()), PixByteSize(blurred.get()));
        EXPECT_EQ(std::memcmp(PixBits(source.get()), PixBits(blurred.get()),
                              static_cast<std::size_t>(PixByteSize(source.get()))),
                  0)
            << "radius " << radius;
    }
}

TEST(PixGrow, GrowsTheCoveredAreaByADiscAndKeepsColours) {
    // Clear pixels carry the same colour as the covered one, so only alphas can change when the
    // area grows.
    TestImage image(9, 9, {10, 20, 30, 0});
    image.At(4, 4) = {10, 20, 30, 200};
    Picture picture = ToPicture(image);
    // A pixel is reached when its distance from the covered one is at most 2: (6, 4) at exactly 2
    // is in, (7, 4) at 3 is out.
    ASSERT_TRUE(PixGrow(picture.get(), 2));
    EXPECT_EQ(PixelAt(picture.get(), 6, 4).a, 200);  // two to the right
    EXPECT_EQ(PixelAt(picture.get(), 5, 5).a, 200);  // diagonal, 1.4 away
    EXPECT_EQ(PixelAt(picture.get(), 6, 6).a, 0);    // diagonal, 2.8 away
    EXPECT_EQ(PixelAt(picture.get(), 7, 4).a, 0);
    EXPECT_EQ(PixelAt(picture.get(), 6, 4).r, 10);
    // The picture keeps its size, so growth stops at its edges; PixOutline adds a margin instead.
    EXPECT_EQ(PixWidth(picture.get()), 9);
    EXPECT_TRUE(PixGrow(picture.get(), 0));
    EXPECT_EQ(PixGrow(picture.get(), -1), 0);
}

TEST(PixOutline, GivesTheGrownShapeInOneColourOnALargerPicture) {
    // The source is blue even where it is clear, so any blue in the outline would come from the
    // source and not from the colour asked for.
    TestImage image(4, 2, {0, 0, 255, 0});
    image.At(0, 0) = {0, 0, 255, 255};
    Picture source = ToPicture(image);
    Picture outline(PixCreate());
    ASSERT_TRUE(PixOutline(outline.get(), source.get(), 255, 255, 255, 255, 3));
    // A margin of 3 on each side makes 4 + 6 = 10 columns and 2 + 6 = 8 rows, and moves the
    // source's pixel (0, 0) to (3, 3).
    EXPECT_EQ(PixWidth(outline.get()), 10);
    EXPECT_EQ(PixHeight(outline.get()), 8);
    EXPECT_EQ(PixelAt(outline.get(), 3, 3), (Rgba{255, 255, 255, 255}));  // the source pixel
    EXPECT_EQ(PixelAt(outline.get(), 0, 3), (Rgba{255, 255, 255, 255}));  // grown by 3
    EXPECT_EQ(PixelAt(outline.get(), 9, 3).a, 0);
    // Without growth there is no margin, so the covered pixel is back at (0, 0), and its full
    // alpha takes the 128 of the colour.
    ASSERT_TRUE(PixOutline(outline.get(), source.get(), 255, 0, 0, 128, 0));
    EXPECT_EQ(PixelAt(outline.get(), 0, 0), (Rgba{255, 0, 0, 128}));
    EXPECT_EQ(PixOutline(outline.get(), source.get(), 255, 0, 0, 128, -1), 0);
}

namespace {

// Planes of alphas: a soft-edged oval of one value with a hole, and noise with empty rows.
std::vector<std::vector<BYTE>> TestPlanes(int width, int height) {
    // `noise` takes its size from `oval`, so `oval` has to be declared first.
    std::vector<BYTE> oval(std::size_t(width) * height, 0), noise(oval.size(), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Distances from the centre in units of the half axes, which are 40 percent of the
            // sides; the oval therefore leaves a clear border.
            const double dx = (x - width / 2.0) / (width * 0.4),
                         dy = (y - height / 2.0) / (height * 0.4);
            // The factor 8 keeps the soft edge narrow: the clamped value is already 1 where dx *
            // dx + dy * dy is 7/8, and falls to 0 where it is 1.
            const double inside = (1 - dx * dx - dy * dy) * 8;
            // At 97 columns the middle is 48, so the hole covers columns 54 to 56 and rows 11 to
            // 19, inside the full part of the oval.
            const bool hole = x > width / 2 + 5 && x < width / 2 + 9 && y > 10 && y < 20;
            oval[std::size_t(y) * width + x] =
                hole ? 40 : static_cast<BYTE>(std::clamp(inside, 0.0, 1.0) * 153);
            // Rows 0 to 4 stay empty; below them the cast keeps the low byte of the pattern.
            if (y > 4)
                noise[std::size_t(y) * width + x] = static_cast<BYTE>((x * 73 + y * 151) ^ (x * y));
        }
    return {oval, noise};
}

// A picture of one colour whose alphas are the plane's.
Picture PlanePicture(const std::vector<BYTE>& plane, int width, int height) {
    TestImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.At(x, y) = {20, 40, 60, plane[std::size_t(y) * width + x]};
    return ToPicture(image);
}

}  // namespace

// The picture functions serve as the reference: each plane goes through both, and the alphas must
// agree exactly.
TEST(PixPlanes, GrowAndBlurAsThePicturesAlphaAndRefuseBadArguments) {
    // 97 is odd, so rows end in a remainder for any even group width. Planes have no padding: row
    // y starts at y * kWidth.
    constexpr int kWidth = 97, kHeight = 61;
    for (const std::vector<BYTE>& plane : TestPlanes(kWidth, kHeight)) {
        for (const INT n : {0, 3}) {
            std::vector<BYTE> grown = plane;
            Picture picture = PlanePicture(plane, kWidth, kHeight);
            // PixGrowPlane works in the buffer it is given, so it gets a copy and the plane stays
            // intact for the next round.
            ASSERT_TRUE(PixGrowPlane(grown.data(), kWidth, kHeight, n));
            ASSERT_TRUE(PixGrow(picture.get(), n));
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    ASSERT_EQ(grown[std::size_t(y) * kWidth + x], PixelAt(picture.get(), x, y).a)
                        << "grown by " << n << " at " << x << ", " << y;
        }
        // Radii of every path: small windows, wide ones, and one cut to the picture's size.
        for (const INT radius : {0, 1, 6, 45, 70, 500}) {
            // A plane blur needs a buffer of its own, while the picture beside it is blurred in
            // place. Radius 500 is cut to min(97, 61) - 1 = 60.
            std::vector<BYTE> blurred(plane.size());
            Picture picture = PlanePicture(plane, kWidth, kHeight);
            ASSERT_TRUE(PixBlurPlane(blurred.data(), plane.data(), kWidth, kHeight, radius));
            ASSERT_TRUE(PixBlur(picture.get(), picture.get(), radius));
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    ASSERT_EQ(blurred[std::size_t(y) * kWidth + x], PixelAt(picture.get(), x, y).a)
                        << "radius " << radius << " at " << x << ", " << y;
        }
    }
    std::vector<BYTE> plane(16, 1), other(16, 0);
    EXPECT_EQ(PixGrowPlane(nullptr, 4, 4, 1), 0);
    EXPECT_EQ(PixGrowPlane(plane.data(), 4, 4, -1), 0);
    // Target and source being the same buffer is refused here, unlike in PixBlur.
    EXPECT_EQ(PixBlurPlane(plane.data(), plane.data(), 4, 4, 1), 0);
    EXPECT_EQ(PixBlurPlane(other.data(), nullptr, 4, 4, 1), 0);
    EXPECT_EQ(PixBlurPlane(other.data(), plane.data(), 0, 4, 1), 0);
    EXPECT_EQ(PixBlurPlane(other.data(), plane.data(), 4, 4, -1), 0);
}

TEST(PixBlendRow, BlendsAsPixDrawDraws) {
    // 67 = 64 + 3, so groups of 4, 8 or 16 pixels leave three over for a one-by-one tail.
    constexpr int kCount = 67;
    TestImage under(kCount, 1), over(kCount, 1);
    for (int x = 0; x < kCount; ++x) {
        // Opaque, clear and translucent pixels on both sides, in runs and alone.
        const BYTE underAlpha = x < 20 ? 255 : x < 30 ? 0 : static_cast<BYTE>(x * 37);
        // Every ninth pixel is clear, which breaks up the opaque run from column 40 on; before it
        // the alphas vary.
        const BYTE overAlpha = x % 9 == 0 ? 0 : x < 40 ? static_cast<BYTE>(x * 29) : 255;
        under.At(x, 0) = {static_cast<BYTE>(x * 3), static_cast<BYTE>(x * 5), 77, underAlpha};
        over.At(x, 0) = {200, static_cast<BYTE>(x * 7), static_cast<BYTE>(x * 11), overAlpha};
    }
    // `drawn` and `row` start as the same picture, one for each way of blending.
    Picture drawn = ToPicture(under), source = ToPicture(over), row = ToPicture(under);
    ASSERT_TRUE(PixDraw(drawn.get(), source.get(), 0, 0, -1, -1, 0, 0, 100, 100));
    ASSERT_TRUE(PixBlendRow(PixBits(row.get()), PixBits(source.get()), kCount));
    // No tolerance: both ways must round alike in every byte. With a single row the order of rows
    // does not matter.
    EXPECT_EQ(std::memcmp(PixBits(row.get()), PixBits(drawn.get()), 4 * kCount), 0);
    EXPECT_EQ(PixBlendRow(nullptr, PixBits(source.get()), kCount), 0);
    EXPECT_EQ(PixBlendRow(PixBits(row.get()), PixBits(source.get()), -1), 0);
}

TEST(PixMaskFrame, MasksByLumaOrByTheAlphaPlane) {
    // A 4 x 4 frame: its top half white, its bottom half black.
    std::vector<BYTE> y(16, 16), u(4, 128), v(4, 128), alpha(16, 255);
    // The first eight samples are two rows of four, and the plane starts at the top.
    for (int i = 0; i < 8; ++i) y[i] = 235;
    MediaSample frame{};
    frame.kind = SAMPLE_KIND_VIDEO;
    // The initialisers go by position, so they must follow the order of the struct's fields. There
    // is no alpha plane yet, so luma decides.
    frame.planar = {SAMPLE_LAYOUT_PLANAR,
                    SAMPLE_PLANAR_FORMAT,
                    y.data(),
                    u.data(),
                    v.data(),
                    nullptr,
                    4,
                    4,
                    4,
                    2,
                    2,
                    0};
    // The pictures are twice the frame's size, so the mask is stretched. The checks look at rows 0
    // and 7, far from the change in the middle.
    Picture source = SolidPicture(8, 8, 0xFFFF0000);
    Picture base = SolidPicture(8, 8, 0xFF0000FF);
    Picture target(PixCreate());
    ASSERT_TRUE(PixMaskFrame(target.get(), base.get(), source.get(), &frame));
    EXPECT_EQ(PixelAt(target.get(), 4, 0), (Rgba{255, 0, 0, 255}));  // top: the source
    EXPECT_EQ(PixelAt(target.get(), 4, 7), (Rgba{0, 0, 255, 255}));  // bottom: the base
    // With an alpha plane the luma does not matter.
    frame.planar.alpha = alpha.data();
    // Writes into the base itself. An alpha of 255 everywhere selects the source even at the
    // bottom, where the black luma kept the base before.
    ASSERT_TRUE(PixMaskFrame(base.get(), base.get(), source.get(), &frame));
    EXPECT_EQ(PixelAt(base.get(), 4, 7), (Rgba{255, 0, 0, 255}));
    // A frame marked as a bitmap is refused even though its plane pointers are still set.
    frame.planar.layout = SAMPLE_LAYOUT_BITMAP;
    EXPECT_EQ(PixMaskFrame(target.get(), base.get(), source.get(), &frame), 0);
    EXPECT_EQ(PixMaskFrame(target.get(), base.get(), source.get(), nullptr), 0);
}

TEST(DibPreview, NamesTheSameOperations) {
    // A plain pointer, not a Picture, so DIDestroy has to free it at the end.
    PixImage* preview = DICreate();
    ASSERT_TRUE(DISetContent(preview, 6, 4, 32));
    EXPECT_EQ(DIGetWidth(preview), 6);
    EXPECT_EQ(DIGetHeight(preview), 4);
    Picture frame = SolidPicture(12, 8, 0xFF00FF00);
    // Takes the source first and the target second, the other way round from PixDraw and PixBlend.
    // The target keeps the size it was given, and one solid colour makes the result independent of
    // how pixels are averaged.
    ASSERT_TRUE(ippResize(frame.get(), preview, 1));
    EXPECT_EQ(MemoryPixel(preview, 5, 3), (Rgba{0, 255, 0, 255}));
    DIDestroy(preview);
}
