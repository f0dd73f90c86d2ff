#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include "CaptionFxFixtures.h"
#include "RollPath.h"
#include "captionfx/CaptionPlugin.h"
#include "captionfx/TitleBlend.h"
#include "captionfx/TitleCopy.h"

namespace {

using fxtest::Param;

// A 200 x 150 frame and a 40 x 10 opaque title centred on it: resting corner (80, 80); the title
// lies just above the frame from row 159 on.
constexpr fxtest::Bgra kBackground{250, 250, 250, 255};

class TumblaTest : public fxtest::EffectTest {
protected:
    TumblaTest() : EffectTest(TUMBLA_MODULE, kBackground) {}
};

constexpr fxtest::ExpectedRecord kRecords[] = {
    {u"Up Roll", 1, 0},         {u"Down Roll", 2, 0},        {u"Right Roll", 3, 0},
    {u"Left Roll", 4, 0},       {u"Up Insert", 5, 1},        {u"Down Insert", 6, 1},
    {u"Right Insert", 7, 1},    {u"Left Insert", 8, 1},      {u"Up Phantom", 9, 1},
    {u"Down Phantom", 10, 1},   {u"Right Phantom", 11, 1},   {u"Left Phantom", 12, 1},
    {u"Up Accelerate", 13, 1},  {u"Down Accelerate", 14, 1}, {u"Right Accelerate", 15, 1},
    {u"Left Accelerate", 16, 1}};

TEST_F(TumblaTest, PublishesSixteenRollRecords) {
    fxtest::ExpectRecordTable(m_plugin, "roll type", kRecords);
}

struct PlacementCase {
    const char* name;
    const char16_t* effect;
    EffectParam param;
    std::optional<FramePoint> corner;  // none: the frame is left as it was
};

// Test names show the case's name, not its bytes.
void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

class TumblaPlacement : public TumblaTest, public testing::WithParamInterface<PlacementCase> {};

TEST_P(TumblaPlacement, DrawsTheTitleWhereItsPathIs) {
    const PlacementCase& c = GetParam();
    const auto expected =
        c.corner ? TitleAt(c.corner->x, c.corner->y) : fxtest::Bytes(m_frame.get());
    EXPECT_EQ(Run(c.effect, c.param), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, TumblaPlacement,
    testing::Values(
        // Right Roll: just off the left edge, the middle of -w .. W, just off the right edge.
        PlacementCase{"RightRollStart", u"Right Roll", Param(0), std::nullopt},
        PlacementCase{"RightRollMiddle", u"Right Roll", Param(0.5), FramePoint{80, 80}},
        PlacementCase{"RightRollEnd", u"Right Roll", Param(1), std::nullopt},
        PlacementCase{"LeftRollMiddle", u"Left Roll", Param(0.5), FramePoint{80, 80}},
        // Up Roll runs up column 80 from (80, 0), its top line on the bottom row, to (80, 159).
        PlacementCase{"UpRollStart", u"Up Roll", Param(0), FramePoint{80, 0}},
        PlacementCase{"UpRollMiddle", u"Up Roll", Param(0.5), FramePoint{80, 79}},
        PlacementCase{"UpRollEnd", u"Up Roll", Param(1), std::nullopt},
        PlacementCase{"DownRollStart", u"Down Roll", Param(0), std::nullopt},
        PlacementCase{"DownRollEnd", u"Down Roll", Param(1), FramePoint{80, 0}},
        // Up Insert 20/20: half way in, at rest from 0.2 to 0.8, half way out, gone.
        PlacementCase{"UpInsertEntering", u"Up Insert", Param(0.1, 20, 20), FramePoint{80, 40}},
        PlacementCase{"UpInsertArrived", u"Up Insert", Param(0.2, 20, 20), FramePoint{80, 80}},
        PlacementCase{"UpInsertResting", u"Up Insert", Param(0.5, 20, 20), FramePoint{80, 80}},
        PlacementCase{"UpInsertStillResting", u"Up Insert", Param(0.8, 20, 20), FramePoint{80, 80}},
        PlacementCase{"UpInsertLeaving", u"Up Insert", Param(0.9, 20, 20), FramePoint{80, 119}},
        PlacementCase{"UpInsertGone", u"Up Insert", Param(1, 20, 20), std::nullopt},
        PlacementCase{"RightInsertResting", u"Right Insert", Param(0.5, 20, 20),
                      FramePoint{80, 80}},
        // 30 % of 200 is 60 exactly (not 59.999...): corner (60 - 20, 45 + 5).
        PlacementCase{"RestingPlaceIsExact", u"Right Insert", Param(0.5, 20, 20, 0, 30, 70),
                      FramePoint{40, 50}},
        // Up Accelerate: at its start point, slow half way in (20 rows, not 40), at its target.
        PlacementCase{"UpAccelerateStart", u"Up Accelerate", Param(0, 30, 30), FramePoint{80, 0}},
        PlacementCase{"UpAccelerateSlow", u"Up Accelerate", Param(0.15, 30, 30),
                      FramePoint{80, 20}},
        PlacementCase{"UpAccelerateArrived", u"Up Accelerate", Param(0.3, 30, 30),
                      FramePoint{80, 80}},
        PlacementCase{"DownAccelerateGone", u"Down Accelerate", Param(1, 30, 30),
                      FramePoint{80, 0}},
        // The ghost reaches the resting place in the middle of the span.
        PlacementCase{"UpPhantomMiddle", u"Up Phantom", Param(0.5), FramePoint{80, 80}},
        PlacementCase{"UpPhantomQuarter", u"Up Phantom", Param(0.25), FramePoint{80, 40}},
        // Resting below or above the frame, horizontal paths stay off it (no division by 0).
        PlacementCase{"RightRollBelowFrame", u"Right Roll", Param(0.5, 0, 0, 0, 50, 120),
                      std::nullopt},
        PlacementCase{"LeftRollAboveFrame", u"Left Roll", Param(0.5, 0, 0, 0, 50, -20),
                      std::nullopt},
        // -720 + 360 is a whole turn: its remainder 0 moves right like angle 0.
        PlacementCase{"WholeNegativeTurns", u"Right Roll", Param(0.5, 0, 0, -720),
                      FramePoint{80, 80}}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

TEST_F(TumblaTest, UpPhantomPastTheMiddleShowsTheTitleAndAFadingGhost) {
    // At 0.75 the ghost is at S + 1.5 (R - S) = (80, 120), opacity trunc(0.25 x 255) = 63.
    std::vector<BYTE> expected = TitleAt(80, 80);
    OwnedPicture reference = fxtest::SolidPicture(kW, kH, kBackground);
    std::copy(expected.begin(), expected.end(), fxtest::View(reference.get()).pixels);
    BlendTitle(fxtest::View(reference.get()), fxtest::View(m_title.get()), 80, 120, 63);

    EXPECT_EQ(Run(u"Up Phantom", Param(0.75)), fxtest::Bytes(reference.get()));
    // The ghost's first pixel: title blue 1 over 250 at 63 / 255 gives 188 (62: 189, 64: 187).
    EXPECT_EQ(fxtest::PixelAt(m_frame.get(), 80, 120).b, 188);
}

TEST_F(TumblaTest, ImageAngleTurnsTheCopyAtItsRestingPlace) {
    OwnedPicture turned = MakeWorkingCopy(m_title.get(), 30);
    ASSERT_TRUE(turned);
    const INT w = PixWidth(turned.get()), h = PixHeight(turned.get());
    OwnedPicture reference = fxtest::SolidPicture(kW, kH, kBackground);
    BlendTitle(fxtest::View(reference.get()), fxtest::View(turned.get()), 100 - w / 2, 75 + h / 2,
               255);
    EXPECT_EQ(Run(u"Right Insert", Param(0.5, 20, 20, 30)), fxtest::Bytes(reference.get()));
}

TEST_F(TumblaTest, DirectionStillNegativeAfterOneTurnDrawsAtTheOrigin) {
    // -800 + 360 = -440: no sector, so the copy (turned by -800) stays at (0, 0) at any ratio.
    OwnedPicture turned = MakeWorkingCopy(m_title.get(), -800);
    ASSERT_TRUE(turned);
    OwnedPicture reference = fxtest::SolidPicture(kW, kH, kBackground);
    BlendTitle(fxtest::View(reference.get()), fxtest::View(turned.get()), 0, 0, 255);
    EXPECT_EQ(Run(u"Right Roll", Param(0.3, 0, 0, -800)), fxtest::Bytes(reference.get()));
}

TEST_F(TumblaTest, ImageAngleTiltsTheDirection) {
    const auto before = fxtest::Bytes(m_frame.get());
    auto centreAt = [&](double ratio) {
        OwnedPicture frame = fxtest::SolidPicture(kW, kH, kBackground);
        const EffectParam param = Param(ratio, 0, 0, 30);
        m_plugin.Find(u"Right Roll")->Effect(frame.get(), m_title.get(), &param);
        const auto area = fxtest::FindChanges(before, fxtest::Bytes(frame.get()), kW);
        EXPECT_GT(area.count, 0);
        return std::pair{(area.left + area.right) / 2.0, (area.bottom + area.top) / 2.0};
    };
    const auto [x1, y1] = centreAt(0.4);
    const auto [x2, y2] = centreAt(0.6);
    EXPECT_GT(x2, x1);
    EXPECT_NEAR(std::atan2(y2 - y1, x2 - x1) * 180 / std::numbers::pi, 30.0, 3.0);
}

TEST_F(TumblaTest, MissingPicturesOrParametersDrawNothing) {
    const CaptionEffectInfo* record = m_plugin.Find(u"Up Phantom");
    ASSERT_NE(record, nullptr);
    const EffectParam param = Param(0.75);
    OwnedPicture empty(PixCreate());
    const auto before = fxtest::Bytes(m_frame.get());
    record->Effect(m_frame.get(), m_title.get(), nullptr);
    record->Effect(m_frame.get(), nullptr, &param);
    record->Effect(m_frame.get(), empty.get(), &param);
    record->Effect(nullptr, m_title.get(), &param);
    record->Effect(empty.get(), m_title.get(), &param);
    EXPECT_EQ(fxtest::Bytes(m_frame.get()), before);
}

TEST_F(TumblaTest, EveryEffectDrawsHostileParametersSafely) {
    fxtest::DrawHostileParams(m_plugin, m_frame.get(), m_title.get());
    EXPECT_EQ(PixWidth(m_frame.get()), kW);
    EXPECT_EQ(PixHeight(m_frame.get()), kH);
    EXPECT_EQ(PixWidth(m_title.get()), 40);
}

}  // namespace
