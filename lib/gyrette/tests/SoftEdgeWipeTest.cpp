#include <gtest/gtest.h>

#include <ostream>

#include "CaptionFxFixtures.h"
#include "SoftEdgeWipe.h"

namespace {

struct BandCase {
    const char* name;
    INT width;
    EffectPhase phase;
    long double g;
    INT from, to, start, end;
};

// Test names show the case's name, not its bytes.
void PrintTo(const BandCase& c, std::ostream* os) {
    *os << c.name;
}

class SoftEdgeBands : public testing::TestWithParam<BandCase> {};

TEST_P(SoftEdgeBands, ShowColumnsWithASoftBand) {
    const BandCase& c = GetParam();
    const SoftEdgeBand band = FindSoftEdgeBand(c.width, c.phase, c.g);
    EXPECT_EQ(band.from, c.from);
    EXPECT_EQ(band.to, c.to);
    EXPECT_EQ(band.start, c.start);
    EXPECT_EQ(band.end, c.end);
}

constexpr auto kIn = EffectPhase::Entering, kOut = EffectPhase::Leaving;

INSTANTIATE_TEST_SUITE_P(
    Weights, SoftEdgeBands,
    testing::Values(
        // Half uncovered: columns 0-49 shown, the last 15 of them fading out (e = 30).
        BandCase{"EnteringHalf", 100, kIn, 0.5L, 0, 50, 35, 50},
        BandCase{"EnteringMostly", 100, kIn, 0.8L, 0, 80, 74, 80},
        BandCase{"EnteringNothingYet", 100, kIn, 0.0L, 0, 0, 0, 0},
        BandCase{"EnteringDone", 100, kIn, 1.0L, 0, 100, 100, 100},
        // Half covered: columns 50-99 shown, the first 30 of them fading in.
        BandCase{"LeavingHalf", 100, kOut, 0.5L, 50, 100, 50, 80},
        BandCase{"LeavingStart", 100, kOut, 0.0L, 0, 100, 0, 30},
        BandCase{"LeavingDone", 100, kOut, 1.0L, 100, 100, 100, 100},
        // Too narrow for a band.
        BandCase{"Narrow", 3, kIn, 0.5L, 0, 1, 1, 1}),
    [](const testing::TestParamInfo<BandCase>& info) { return info.param.name; });

// A 100 x 2 white title wiped onto a 100 x 2 frame at (0, 1): frame row 1 is title row 0.
class WipePixels : public testing::Test {
protected:
    std::vector<BYTE> Wipe(fxtest::Bgra background, EffectPhase phase, long double g) {
        m_frame = fxtest::SolidPicture(100, 2, background);
        WipeTitle(fxtest::View(m_frame.get()), fxtest::View(m_title.get()), 0, 1,
                  FindSoftEdgeBand(100, phase, g), phase);
        std::vector<BYTE> row;
        for (INT x = 0; x < 100; ++x) {
            const fxtest::Bgra pixel = fxtest::PixelAt(m_frame.get(), x, 1);
            row.push_back(pixel.r);
        }
        return row;
    }

    OwnedPicture m_title = fxtest::SolidPicture(100, 2, {255, 255, 255, 255});
    OwnedPicture m_frame;
};

TEST_F(WipePixels, EnteringFadesTheLeadingEdgeOut) {
    const auto row = Wipe({0, 0, 0, 255}, EffectPhase::Entering, 0.5L);
    for (INT k = 0; k <= 35; ++k) EXPECT_EQ(row[k], 255) << k;
    EXPECT_EQ(row[36], 238);  // 255 x 14 / 15
    EXPECT_EQ(row[42], 136);  // 255 x 8 / 15
    EXPECT_EQ(row[49], 17);   // 255 x 1 / 15
    for (INT k = 50; k < 100; ++k) EXPECT_EQ(row[k], 0) << k;
}

TEST_F(WipePixels, LeavingFadesTheTrailingEdgeIn) {
    const auto row = Wipe({0, 0, 0, 255}, EffectPhase::Leaving, 0.5L);
    for (INT k = 0; k <= 50; ++k) EXPECT_EQ(row[k], 0) << k;
    EXPECT_EQ(row[51], 8);    // 255 x 1 / 30
    EXPECT_EQ(row[79], 246);  // 255 x 29 / 30
    for (INT k = 80; k < 100; ++k) EXPECT_EQ(row[k], 255) << k;
}

TEST_F(WipePixels, TransparentFramePixelsTakeTheCoverageAsAlpha) {
    Wipe({0, 0, 0, 0}, EffectPhase::Entering, 0.5L);
    EXPECT_EQ(fxtest::PixelAt(m_frame.get(), 10, 1).a, 255);
    EXPECT_EQ(fxtest::PixelAt(m_frame.get(), 36, 1).a, 238);
    EXPECT_EQ(fxtest::PixelAt(m_frame.get(), 60, 1).a, 0);
    // Frame pixels with alpha keep it, whatever the coverage.
    Wipe({0, 0, 0, 100}, EffectPhase::Entering, 0.5L);
    EXPECT_EQ(fxtest::PixelAt(m_frame.get(), 36, 1).a, 100);
}

TEST_F(WipePixels, TransparentTitlePixelsChangeNothing) {
    m_title = fxtest::SolidPicture(100, 2, {255, 255, 255, 0});
    const auto row = Wipe({9, 9, 9, 0}, EffectPhase::Entering, 0.5L);
    for (INT k = 0; k < 100; ++k) EXPECT_EQ(row[k], 9) << k;
    EXPECT_EQ(fxtest::PixelAt(m_frame.get(), 10, 1).a, 0);
}

TEST_F(WipePixels, ClipsLikeTheTitleBlend) {
    // Half the title hangs off the frame's left edge: the visible half is title columns 50-99.
    m_frame = fxtest::SolidPicture(100, 2, {0, 0, 0, 255});
    WipeTitle(fxtest::View(m_frame.get()), fxtest::View(m_title.get()), -50, 0,
              FindSoftEdgeBand(100, EffectPhase::Leaving, 0.5L), EffectPhase::Leaving);
    EXPECT_EQ(fxtest::PixelAt(m_frame.get(), 0, 0).r, 0);     // title column 50
    EXPECT_EQ(fxtest::PixelAt(m_frame.get(), 1, 0).r, 8);     // title column 51
    EXPECT_EQ(fxtest::PixelAt(m_frame.get(), 49, 0).r, 255);  // title column 99
    EXPECT_EQ(fxtest::PixelAt(m_frame.get(), 50, 0).r, 0);    // beyond the title
    EXPECT_EQ(fxtest::PixelAt(m_frame.get(), 1, 1).r, 0);     // above the title's top row
}

}  // namespace
