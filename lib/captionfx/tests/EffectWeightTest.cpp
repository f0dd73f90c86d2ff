#include <gtest/gtest.h>

#include <ostream>

#include "CaptionFxFixtures.h"
#include "captionfx/EffectWeight.h"

namespace {

struct WeightCase {
    double ratio, effectIn, effectOut;
    ShareEnd shareEnd;
    EffectPhase phase;
    double weight;
};

// Test names show the case's numbers, not its bytes.
void PrintTo(const WeightCase& c, std::ostream* os) {
    *os << "ratio " << c.ratio << " in " << c.effectIn << " out " << c.effectOut;
}

class WeightRule : public testing::TestWithParam<WeightCase> {};

TEST_P(WeightRule, GivesPhaseAndWeight) {
    const WeightCase& c = GetParam();
    const EffectWeight result =
        WeighEffect(fxtest::Param(c.ratio, c.effectIn, c.effectOut), c.shareEnd);
    EXPECT_EQ(result.phase, c.phase);
    EXPECT_DOUBLE_EQ(result.weight, c.weight);
}

constexpr auto kIn = EffectPhase::Entering, kRest = EffectPhase::Resting,
               kOut = EffectPhase::Leaving;
constexpr auto kRoll = ShareEnd::Entering, kTurn = ShareEnd::Resting;

INSTANTIATE_TEST_SUITE_P(
    Shares, WeightRule,
    testing::Values(
        // Shares 30/30: half way into each share, and at rest between them.
        WeightCase{0.15, 30, 30, kRoll, kIn, 0.5}, WeightCase{0.15, 30, 30, kTurn, kIn, 0.5},
        WeightCase{0.5, 30, 30, kRoll, kRest, 1.0}, WeightCase{0.85, 30, 30, kRoll, kOut, 0.5},
        WeightCase{0.85, 30, 30, kTurn, kOut, 0.5}, WeightCase{0.0, 30, 30, kRoll, kIn, 0.0},
        WeightCase{1.0, 30, 30, kRoll, kOut, 1.0},
        // The end of the entering share: the last entering moment for the rolling effects,
        // the first moment at rest for the others.
        WeightCase{0.5, 50, 0, kRoll, kIn, 1.0}, WeightCase{0.5, 50, 0, kTurn, kRest, 1.0},
        // A share of 0 never gives its phase.
        WeightCase{0.0, 0, 30, kRoll, kRest, 1.0}, WeightCase{0.0, 0, 0, kTurn, kRest, 1.0},
        WeightCase{1.0, 30, 0, kRoll, kRest, 1.0},
        // Overlapping shares: entering wins.
        WeightCase{0.5, 60, 60, kTurn, kIn, 0.5 / 0.6}));

}  // namespace

namespace {

// A title that arrives or leaves on a frame whose Ratio is the share itself stands exactly at the
// end of its path: no rounding leaves it a pixel short.
TEST(WeightRule, EndsOfSharesWeighExactlyOne) {
    for (int percent = 1; percent <= 100; ++percent) {
        const EffectWeight arriving =
            WeighEffect(fxtest::Param(percent / 100.0, percent, 0), ShareEnd::Entering);
        EXPECT_EQ(arriving.phase, EffectPhase::Entering) << percent;
        EXPECT_EQ(arriving.weight, 1.0L) << percent;
        const EffectWeight gone = WeighEffect(fxtest::Param(1.0, 0, percent), ShareEnd::Resting);
        EXPECT_EQ(gone.phase, EffectPhase::Leaving) << percent;
        EXPECT_EQ(gone.weight, 1.0L) << percent;
    }
}

TEST(WeightRule, WeightsStayWithinZeroToOne) {
    EXPECT_EQ(WeighEffect(fxtest::Param(1.5, 0, 30), ShareEnd::Resting).weight, 1.0L);
    EXPECT_EQ(WeighEffect(fxtest::Param(-0.5, 30, 0), ShareEnd::Resting).weight, 0.0L);
}

}  // namespace
