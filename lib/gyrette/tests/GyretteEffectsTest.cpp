/*
 * Runs the plug-in's effects by record name and compares the frame they leave. Most expected
 * frames come from the shared copy and blend functions, called with angles and opacities worked
 * out by hand, so these tests pin the values Gyrette chooses rather than the blend's own rounding.
 * The soft edge is read pixel by pixel, and the blur is compared with a slow box mean. Run draws
 * into m_frame, so a test that needs another title or frame must replace it first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "CaptionFxFixtures.h"
#include "TitleBlur.h"
#include "captionfx/CaptionPlugin.h"
#include "captionfx/TitleBlend.h"
#include "captionfx/TitleCopy.h"

namespace {

using fxtest::Param;

// A 200 x 150 frame and a 40 x 10 title centred on it: centre (100, 75), upright corner (80, 80).
constexpr fxtest::Bgra kBackground{250, 240, 230, 255};

class GyretteTest : public fxtest::EffectTest {
protected:
    // The four background bytes all differ, so a mixed-up channel shows in the comparison.
    GyretteTest() : EffectTest(GYRETTE_MODULE, kBackground) {}

    // A frame as the effect should leave it, drawn with the shared blend: the picture centred at
    // (100, 75) with that opacity, over `base` (the untouched frame when null).
    std::vector<BYTE> Expected(PixImage* picture, INT opacity, PixImage* base = nullptr) {
        OwnedPicture frame = fxtest::SolidPicture(kW, kH, kBackground);
        if (base) {
            // Copied as one block, which needs the base to be kW x kH like the new frame.
            const auto bytes = fxtest::Bytes(base);
            std::copy(bytes.begin(), bytes.end(), fxtest::View(frame.get()).pixels);
        }
        const INT w = PixWidth(picture), h = PixHeight(picture);
        // The halves are cut as in the renderer, so copies of odd size land on the same pixels.
        BlendTitle(fxtest::View(frame.get()), fxtest::View(picture), 100 - w / 2, 75 + h / 2,
                   opacity);
        return fxtest::Bytes(frame.get());
    }
};

constexpr fxtest::ExpectedRecord kRecords[] = {{u"Clockwise rotate", 13, 1},
                                               {u"Clockwise phantom", 14, 1},
                                               {u"AntiClockwise rotate", 15, 1},
                                               {u"AntiClockwise phantom", 16, 1},
                                               {u"Fade", 16, 1},
                                               {u"FadeEx", 16, 1},
                                               {u"Blurring", 16, 1},
                                               {u"SoftenEdge", 16, 1},
                                               {u"None", 16, 1}};

TEST_F(GyretteTest, PublishesNineRotateRecords) {
    fxtest::ExpectRecordTable(m_plugin, "rotate type", kRecords);
}

TEST_F(GyretteTest, ClockwiseRotateStartsInvisibleAndEndsUpright) {
    // Ratio 0 has to run first: its opacity is 0, which leaves m_frame clean for the run at ratio
    // 1.
    const auto untouched = fxtest::Bytes(m_frame.get());
    EXPECT_EQ(Run(u"Clockwise rotate", Param(0)), untouched);
    EXPECT_EQ(Run(u"Clockwise rotate", Param(1)), TitleAt(80, 80));
}

TEST_F(GyretteTest, ClockwiseRotateTurnsTheCopyOnTheWay) {
    // r = 0.5: turned by 45 degrees, drawn with opacity trunc(127.5 + 0.5) = 128.
    OwnedPicture turned = MakeWorkingCopy(m_title.get(), 45);
    EXPECT_EQ(Run(u"Clockwise rotate", Param(0.5)), Expected(turned.get(), 128));
}

TEST_F(GyretteTest, ClockwisePhantomIsOneOpaqueCopyInTheMiddle) {
    // The turn is 90 * (1 - 2 * 0.5) = 0 and the opacity 510 * 0.5 = 255, so the turning copy
    // alone looks like the plain title.
    EXPECT_EQ(Run(u"Clockwise phantom", Param(0.5)), TitleAt(80, 80));
}

TEST_F(GyretteTest, ClockwisePhantomPastTheMiddleShowsTheStandingTitleAndAGhost) {
    // r = 0.75: the standing title, then a copy turned by -45 (315) with opacity 127.
    OwnedPicture standing = fxtest::SolidPicture(kW, kH, kBackground);
    // The layers are built in drawing order, the opaque title first; the other way round it would
    // hide the ghost where they overlap.
    const auto withTitle = TitleAt(80, 80);
    std::copy(withTitle.begin(), withTitle.end(), fxtest::View(standing.get()).pixels);
    OwnedPicture ghost = MakeWorkingCopy(m_title.get(), 315);
    EXPECT_EQ(Run(u"Clockwise phantom", Param(0.75)), Expected(ghost.get(), 127, standing.get()));
}

TEST_F(GyretteTest, FadeDrawsWithTheEnteringOpacity) {
    // A quarter of the span is half of a 50 % share, and 255 * 0.5 = 127.5 is cut to 127, without
    // the half that the rotate effects add.
    EXPECT_EQ(Run(u"Fade", Param(0.25, 50, 0)), Expected(m_title.get(), 127));
}

TEST_F(GyretteTest, FadeExAlsoDarkensTheWholeFrame) {
    fxtest::SetPixel(m_frame.get(), 3, 3, {200, 200, 200, 0});  // transparent: kept
    // 250 * 127 / 255 is 124.5, cut to 124; 240 gives 119 and 230 gives 114 in the same way.
    OwnedPicture darkened = fxtest::SolidPicture(kW, kH, {124, 119, 114, 255});  // x 127 / 255
    fxtest::SetPixel(darkened.get(), 3, 3, {200, 200, 200, 0});
    EXPECT_EQ(Run(u"FadeEx", Param(0.25, 50, 0)), Expected(m_title.get(), 127, darkened.get()));
}

TEST_F(GyretteTest, FadeExAtRestLeavesTheFrame) {
    // Ratio 0.5 lies between the two shares, so the opacity is 255 and DarkenFrame returns at
    // once.
    EXPECT_EQ(Run(u"FadeEx", Param(0.5, 30, 30)), TitleAt(80, 80));
}

TEST_F(GyretteTest, SoftenEdgeWipesInFromTheLeft) {
    // Entering at g = 0.5 on a 100 pixel wide white title: columns 0-49, soft from 35 on.
    m_title = fxtest::SolidPicture(100, 10, {255, 255, 255, 255});
    // On a black frame an opaque white title leaves its coverage times 255 in each colour byte, so
    // the ramp can be read directly.
    m_frame = fxtest::SolidPicture(kW, kH, {0, 0, 0, 255});
    Run(u"SoftenEdge", Param(0.25, 50, 0));
    // The title's corner is (50, 80); its top row is frame row 80.
    EXPECT_EQ(fxtest::PixelAt(m_frame.get(), 50, 80).r, 255);
    // Title column 35 opens the band with the full ramp, 15 / 15; column 36 has 14 / 15, and 255 *
    // 14 / 15 = 238.
    EXPECT_EQ(fxtest::PixelAt(m_frame.get(), 85, 80).r, 255);
    EXPECT_EQ(fxtest::PixelAt(m_frame.get(), 86, 80).r, 238);
    // Row 71 is the title's bottom row, and column 49 is the last one shown, with 1 / 15 of 255.
    EXPECT_EQ(fxtest::PixelAt(m_frame.get(), 99, 71).r, 17);
    EXPECT_EQ(fxtest::PixelAt(m_frame.get(), 100, 80).r, 0);
    // This column is shown, so the 0 comes from the row, one above the title.
    EXPECT_EQ(fxtest::PixelAt(m_frame.get(), 86, 81).r, 0);
}

TEST_F(GyretteTest, SoftenEdgeAtRestDrawsTheWholeTitle) {
    EXPECT_EQ(Run(u"SoftenEdge", Param(0.5, 30, 30)), TitleAt(80, 80));
}

// Every byte the truncated mean over the (2 radius + 1)^2 square clipped to the picture, summed
// pixel by pixel.
OwnedPicture BoxMean(PixImage* picture, INT radius) {
    const PictureView from = fxtest::View(picture);
    // The means go into a separate picture, so later windows still read unblurred bytes.
    OwnedPicture result = fxtest::SolidPicture(from.width, from.height, {});
    for (INT row = 0; row < from.height; ++row)
        for (INT x = 0; x < from.width; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0, count = 0;
                // The window shrinks at the borders: with radius 1 a corner pixel averages 4
                // pixels, not 9.
                for (INT j = std::max(row - radius, 0);
                     j <= std::min(row + radius, from.height - 1); ++j)
                    for (INT i = std::max(x - radius, 0); i <= std::min(x + radius, from.width - 1);
                         ++i, ++count)
                        sum += from.Row(j)[4 * i + c];
                fxtest::View(result.get()).Row(row)[4 * x + c] = static_cast<BYTE>(sum / count);
            }
    return result;
}

TEST_F(GyretteTest, BlurringSharpensWhileEntering) {
    // r = 0.25 of a 50 % entering share: radius 14, opacity 127.
    m_title = fxtest::PatternPicture(60, 40);
    OwnedPicture blurred = BoxMean(m_title.get(), 14);
    EXPECT_EQ(Run(u"Blurring", Param(0.25, 50, 0)), Expected(blurred.get(), 127));
}

TEST(TitleBlur, RadiusIsHeldBelowTheTitlesSize) {
    // A 15 pixel wide title blurs with radius 14 when asked for 20 (its first frame).
    OwnedPicture title = fxtest::PatternPicture(15, 30);
    // BlurRadius knows nothing of the title's size; the limit min(15, 30) - 1 = 14 is applied in
    // the blur.
    EXPECT_EQ(BlurRadius(Param(0, 30, 30)), 20);
    OwnedPicture blurred = BlurredTitle(title.get(), 20);
    ASSERT_TRUE(blurred);
    EXPECT_EQ(fxtest::Bytes(blurred.get()), fxtest::Bytes(BoxMean(title.get(), 14).get()));
}

TEST_F(GyretteTest, NoneIgnoresTheShares) {
    // With its shares kept, ratio 0.05 would have weight 0.1 and an opacity of only 25.
    EXPECT_EQ(Run(u"None", Param(0.05, 50, 50)), TitleAt(80, 80));
}

TEST_F(GyretteTest, ImageAngleTurnsTheStandingTitle) {
    OwnedPicture turned = MakeWorkingCopy(m_title.get(), 30);
    // Without shares the look is at rest, so the angle of 30 passes through unchanged at full
    // opacity.
    EXPECT_EQ(Run(u"None", Param(0.5, 0, 0, 30)), Expected(turned.get(), 255));
}

TEST_F(GyretteTest, MissingPicturesOrParametersDrawNothing) {
    // At ratio 0.75 no effect has opacity 0, and the phantom modes also reach the standing title.
    const EffectParam param = Param(0.75, 50, 50);
    OwnedPicture empty(PixCreate());
    const auto before = fxtest::Bytes(m_frame.get());
    for (const CaptionEffectInfo& record : m_plugin.Records()) {
        record.Effect(m_frame.get(), m_title.get(), nullptr);
        record.Effect(m_frame.get(), nullptr, &param);
        record.Effect(m_frame.get(), empty.get(), &param);
        record.Effect(nullptr, m_title.get(), &param);
        record.Effect(empty.get(), m_title.get(), &param);
    }
    // Nothing restores the frame between calls, so one comparison at the end covers all the
    // records.
    EXPECT_EQ(fxtest::Bytes(m_frame.get()), before);
}

TEST_F(GyretteTest, EveryEffectDrawsHostileParametersSafely) {
    // Only the sizes are checked afterwards; what such parameters draw is not pinned.
    fxtest::DrawHostileParams(m_plugin, m_frame.get(), m_title.get());
    EXPECT_EQ(PixWidth(m_frame.get()), kW);
    EXPECT_EQ(PixHeight(m_frame.get()), kH);
    EXPECT_EQ(PixWidth(m_title.get()), 40);
}

}  // namespace
