/*
 * Checks the arithmetic behind the effects without a frame or the plug-in. One table sends modes
 * and parameters through LookOf and then StandsBehind, and a second one checks BlurRadius. The
 * expected numbers are cut, not rounded, so a changed rounding step shows up as a difference of
 * one.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "CaptionFxFixtures.h"
#include "TitleBlur.h"
#include "TurnLook.h"

namespace {

using fxtest::Param;

struct LookCase {
    const char* name;
    TurnMode mode;
    // Built by Param from the ratio, the entering and leaving shares in percent and the title's
    // angle.
    EffectParam param;
    INT angle, opacity;
    bool standsBehind;
};

// Test names show the case's name, not its bytes.
void PrintTo(const LookCase& c, std::ostream* os) {
    *os << c.name;
}

class TurnLooks : public testing::TestWithParam<LookCase> {};

TEST_P(TurnLooks, GiveAngleOpacityAndStandingTitle) {
    const LookCase& c = GetParam();
    const TurnLook look = LookOf(c.mode, c.param);
    EXPECT_EQ(look.angle, c.angle);
    EXPECT_EQ(look.opacity, c.opacity);
    // Uses the look just made, because the ratio it tests travels in that look's weight.
    EXPECT_EQ(StandsBehind(c.mode, look), c.standsBehind);
}

using enum TurnMode;

// In FadeLeaving a 40 % share starts at 0.6, so ratio 0.9 has weight 0.75 and opacity 255 * 0.25 =
// 63.75, cut to 63. In AntiPhantomPastMiddle the turn is -90 * (1 - 1.5) = 45, already positive,
// so no full turn is added.
INSTANTIATE_TEST_SUITE_P(
    Modes, TurnLooks,
    testing::Values(
        // Turned a quarter beyond the title and invisible at the start; upright (0 becomes 360,
        // a plain copy) and opaque at the end.
        LookCase{"ClockwiseStart", Clockwise, Param(0), 90, 0, false},
        LookCase{"ClockwiseEnd", Clockwise, Param(1), 360, 255, false},
        LookCase{"ClockwiseTilted", Clockwise, Param(1, 0, 0, -30), 330, 255, false},
        LookCase{"AntiClockwiseStart", AntiClockwise, Param(0), 270, 0, false},
        LookCase{"AntiClockwiseMiddle", AntiClockwise, Param(0.5), 315, 128, false},
        LookCase{"PhantomQuarter", ClockwisePhantom, Param(0.25), 45, 127, false},
        LookCase{"PhantomMiddle", ClockwisePhantom, Param(0.5), 360, 255, false},
        LookCase{"PhantomPastMiddle", ClockwisePhantom, Param(0.75), 315, 127, true},
        LookCase{"AntiPhantomPastMiddle", AntiClockwisePhantom, Param(0.75), 45, 127, true},
        LookCase{"FadeEntering", Fade, Param(0.25, 50, 0), 360, 127, false},
        LookCase{"FadeResting", Fade, Param(0.5, 50, 30, 30), 30, 255, false},
        LookCase{"FadeLeaving", Fade, Param(0.9, 0, 40), 360, 63, false},
        LookCase{"FadeFrameEntering", FadeFrame, Param(0.25, 50, 0), 360, 127, false},
        LookCase{"SoftEdgeLeaving", SoftEdge, Param(0.75, 0, 50), 360, 127, false}),
    [](const testing::TestParamInfo<LookCase>& info) { return info.param.name; });

struct RadiusCase {
    EffectParam param;
    INT radius;
};

TEST(BlurRadius, ShrinksWhileEnteringAndGrowsWhileLeaving) {
    // The failure message adds the ratio; the two rows at ratio 0 differ in their expected radius.
    // A leaving share of 30 % starts at 0.7, so 0.85 is half way through it.
    for (const RadiusCase& c : {
             RadiusCase{Param(0, 30, 30), 20},     // first frame
             RadiusCase{Param(0.25, 50, 0), 14},   // q = 0.5: 20 sqrt(0.5) = 14.14
             RadiusCase{Param(0.5, 30, 30), 0},    // at rest
             RadiusCase{Param(0.85, 30, 30), 14},  // leaving half way
             RadiusCase{Param(1, 30, 30), 20},     // last frame
             RadiusCase{Param(0, 0, 0), 0},        // no shares: always at rest
         })
        EXPECT_EQ(BlurRadius(c.param), c.radius) << c.param.Ratio;
}

}  // namespace
