// The disc gauge: its scale worked out by hand for a 200-pixel gauge, the bars past the
// capacity, the narrow gauges, the labels, and its painted pixels with and without the skin.
#include "output/ui/GaugeBar.h"

#include <gtest/gtest.h>

#include <QString>
#include <climits>
#include <vector>

#include "AppFixture.h"
#include "StockTestSupport.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinItems.h"

namespace {

using stocktest::TPixels;
using stocktest::TTestForm;

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kGreen = 0x008000;
constexpr COLORREF kRed = 0x0000FF;

std::vector<std::int32_t> Positions(const TGaugeScale& scale, bool longOnly) {
    std::vector<std::int32_t> positions;
    for (const TGaugeTick& tick : scale.Ticks)
        if (!longOnly || tick.Long) positions.push_back(tick.X);
    return positions;
}

TEST(GaugeScaleTest, EmptyD5GaugeOf200PixelsSpreadsTheTwoExtraPixelsOverTheSecondAndThirdTick) {
    const TGaugeScale scale = GaugeScale(200, gmD5, 0);
    EXPECT_EQ(scale.FullScale, 4700);
    EXPECT_EQ(scale.Step, 500);
    EXPECT_EQ(scale.Steps, 9);
    EXPECT_EQ(scale.Spacing, 21);
    EXPECT_EQ(Positions(scale, false),
              (std::vector<std::int32_t>{0, 22, 44, 65, 86, 107, 128, 149, 170, 191}));
    EXPECT_EQ(Positions(scale, true), (std::vector<std::int32_t>{0, 44, 86, 128, 170}));
    for (std::size_t i = 0; i < scale.Ticks.size(); ++i)
        EXPECT_EQ(scale.Ticks[i].Value, std::int32_t(i) * 500);
    EXPECT_EQ(scale.BarEnd, 1);
    EXPECT_EQ(scale.OutSizeEnd, scale.BarEnd);
}

struct BarCase {
    std::int32_t width;
    TGaugeMode mode;
    std::int32_t videoSize;
    std::int32_t fullScale;
    std::int32_t barEnd;
    std::int32_t outSizeEnd;  // equal to barEnd: no out-of-size bar
};

TEST(GaugeScaleTest, BarsEndAtTheSizeOrTheCapacityAndTheRestIsOutOfSize) {
    const BarCase cases[] = {
        // ceil(4700 x 200 / 5000) + 1 = 188 + 1
        {200, gmD5, 5000, 5000, 189, 200},
        // ceil(200 x 5000 / 8500) + 1 = 118 + 1
        {200, gmD9, 5000, 8500, 119, 119},
        // exactly full: ceil(200) + 1
        {200, gmD5, 4700, 4700, 201, 201},
        // ceil(300 x 2350 / 4700) + 1
        {300, gmD5, 2350, 4700, 151, 151},
        // ceil(4700 x 200 / 9400) + 1
        {200, gmD5, 9400, 9400, 101, 200},
    };
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.videoSize);
        const TGaugeScale scale = GaugeScale(c.width, c.mode, c.videoSize);
        EXPECT_EQ(scale.FullScale, c.fullScale);
        EXPECT_EQ(scale.BarEnd, c.barEnd);
        EXPECT_EQ(scale.OutSizeEnd, c.outSizeEnd);
    }
}

TEST(GaugeScaleTest, D9GaugeOf200PixelsDoublesTheStepOnce) {
    // 500 MB steps would be 11 pixels apart: 1000 MB steps, 8 of them, 23 pixels, 4 extra.
    const TGaugeScale scale = GaugeScale(200, gmD9, 0);
    EXPECT_EQ(scale.Step, 1000);
    EXPECT_EQ(scale.Steps, 8);
    EXPECT_EQ(scale.Spacing, 23);
    EXPECT_EQ(Positions(scale, false),
              (std::vector<std::int32_t>{0, 24, 48, 72, 96, 119, 142, 165, 188}));
    EXPECT_EQ(Positions(scale, true), (std::vector<std::int32_t>{0, 48, 96, 142, 188}));
}

TEST(GaugeScaleTest, NarrowGaugesStopDoublingPastTheFullScale) {
    // 40 pixels: 2000 MB steps are 17 pixels apart; 10 pixels: even 4000 MB steps are 8 apart,
    // 8000 MB is past the full scale, and only the tick at 0 is left.
    const TGaugeScale forty = GaugeScale(40, gmD5, 0);
    EXPECT_EQ(forty.Step, 2000);
    EXPECT_EQ(forty.Spacing, 17);
    EXPECT_EQ(Positions(forty, false), (std::vector<std::int32_t>{0, 17, 34}));

    const TGaugeScale ten = GaugeScale(10, gmD5, 0);
    EXPECT_EQ(ten.Steps, 0);
    EXPECT_GT(ten.Step, ten.FullScale);
    ASSERT_EQ(ten.Ticks.size(), 1u);
    EXPECT_EQ(ten.Ticks[0], (TGaugeTick{0, 0, true}));

    const TGaugeScale none = GaugeScale(0, gmD9, 20000);
    EXPECT_TRUE(none.Ticks.empty());
    EXPECT_EQ(none.BarEnd, 1);
    EXPECT_EQ(GaugeScale(-5, gmD5, 0).Ticks.size(), 0u);
}

TEST(GaugeScaleTest, HugeSizesAndWidthsStayInRange) {
    // width x full scale passes 32 bits many times over.
    const TGaugeScale scale = GaugeScale(100000, gmD5, INT_MAX);
    EXPECT_EQ(scale.FullScale, INT_MAX);
    EXPECT_GE(scale.Spacing, 12);
    ASSERT_FALSE(scale.Ticks.empty());
    EXPECT_LT(scale.Ticks.back().X, 100000);
    EXPECT_GE(scale.Ticks.back().X, 100000 - scale.Spacing - 1);
    EXPECT_EQ(scale.OutSizeEnd, 100000);
    EXPECT_EQ(scale.BarEnd, 2);
    EXPECT_EQ(GaugeScale(200, gmD5, -30).BarEnd, 1);
}

TEST(GaugeScaleTest, LabelsReadMegabytesBelowAGigabyteAndTwoDecimalGigabytesFromIt) {
    EXPECT_EQ(GaugeLabel(500), QStringLiteral("500MB"));
    EXPECT_EQ(GaugeLabel(1000), QStringLiteral("1.00GB"));
    EXPECT_EQ(GaugeLabel(1500), QStringLiteral("1.50GB"));
    EXPECT_EQ(GaugeLabel(8000), QStringLiteral("8.00GB"));
    EXPECT_EQ(GaugeLabel(12500), QStringLiteral("12.50GB"));
}

class GaugeBarTest : public vcltest::AppTest {
protected:
    GaugeBarTest() {
        form.SetBounds(0, 0, 200, 24);
        gauge = new TGaugeBar(nullptr);
        gauge->SetParent(&form);
    }
    ~GaugeBarTest() override { SkinEngine()->SetSkinFolder(QString()); }

    void Paint() { form.PaintTo(pixels.DC(), 0, 0); }
    // Label text (antialiased: any light pixel) in the label band of columns left..right.
    bool TextIn(int left, int right) const {
        for (int y = 9; y < 22; ++y)
            for (int x = left; x < right; ++x)
                if (const COLORREF c = pixels.At(x, y);
                    GetRValue(c) > 0x80 && GetGValue(c) > 0x80 && GetBValue(c) > 0x80)
                    return true;
        return false;
    }

    TTestForm form{200, 24};
    TGaugeBar* gauge = nullptr;
    TPixels pixels{200, 24};
};

TEST_F(GaugeBarTest, DefaultsAndTheStoredSkinName) {
    EXPECT_EQ(gauge->Width(), 200);
    EXPECT_EQ(gauge->Height(), 24);
    EXPECT_EQ(gauge->GaugeMode(), gmD5);
    EXPECT_EQ(gauge->VideoSize(), 0);
    EXPECT_EQ(gauge->SkinName(), QStringLiteral("GaugeBar"));
    EXPECT_FALSE(gauge->IsSkinNameStored());
    gauge->SetSkinName(QStringLiteral("GaugeBar(3)"));
    EXPECT_TRUE(gauge->IsSkinNameStored());
    EXPECT_EQ(gauge->LineColor(), TColor(0xFFFFFF));
    EXPECT_EQ(gauge->TextColor(), TColor(0xFFFFFF));
    EXPECT_EQ(gauge->BackColor(), TColor(0));
    EXPECT_EQ(gauge->BarColor(), TColor(32768));
    EXPECT_EQ(gauge->OutSizeColor(), TColor(255));
}

TEST_F(GaugeBarTest, WithoutSkinTicksBarsAndLabelsArePaintedInTheColours) {
    SkinEngine()->SetSkinFolder(QString());
    SkinEngine()->Reload();
    Paint();
    // Ticks: the one at 0 long, 22 short (4 pixels), 44 long (9 pixels).
    EXPECT_EQ(pixels.At(0, 8), kWhite);
    EXPECT_EQ(pixels.At(22, 3), kWhite);
    EXPECT_NE(pixels.At(22, 4), kWhite);
    EXPECT_EQ(pixels.At(44, 8), kWhite);
    EXPECT_NE(pixels.At(44, 9), kWhite);
    // The first tick has no label; the one at 44 has.
    EXPECT_FALSE(TextIn(1, 12));
    EXPECT_TRUE(TextIn(34, 55));
    // A bar one pixel wide.
    EXPECT_EQ(pixels.At(0, 23), kGreen);
    EXPECT_EQ(pixels.At(1, 23), kBlack);

    gauge->SetVideoSize(5000);
    Paint();
    // The bottom row is below every label: bar up to 189, out-of-size after it.
    EXPECT_EQ(pixels.At(0, 23), kGreen);
    EXPECT_EQ(pixels.At(188, 23), kGreen);
    EXPECT_EQ(pixels.At(189, 23), kRed);
    EXPECT_EQ(pixels.At(199, 23), kRed);

    gauge->SetVideoSize(0);
    gauge->SetGaugeMode(gmD9);
    Paint();
    EXPECT_EQ(gauge->Scale().FullScale, 8500);
    EXPECT_EQ(pixels.At(1, 23), kBlack);
    gauge->SetVideoSize(5000);
    EXPECT_EQ(gauge->Scale().Ticks, GaugeScale(200, gmD9, 0).Ticks);
    Paint();
    EXPECT_EQ(pixels.At(118, 23), kGreen);
    EXPECT_EQ(pixels.At(119, 23), kBlack);
    EXPECT_EQ(pixels.At(199, 23), kBlack);
    // The label of the tick at 188 would cross the right edge: not drawn; 142's is.
    EXPECT_TRUE(TextIn(130, 155));
    EXPECT_FALSE(TextIn(170, 200));
}

TEST_F(GaugeBarTest, ResizingRecomputesTheTicksAndANarrowGaugeKeepsOnlyTheFirst) {
    gauge->SetBounds(0, 0, 10, 24);
    ASSERT_EQ(gauge->Scale().Ticks.size(), 1u);
    gauge->SetBounds(0, 0, 0, 24);
    EXPECT_TRUE(gauge->Scale().Ticks.empty());
    gauge->SetBounds(0, 0, 200, 24);
    EXPECT_EQ(gauge->Scale().Spacing, 21);
}

TEST_F(GaugeBarTest, TheSkinPartsPaintBackgroundBarAndOutOfSize) {
    SkinEngine()->SetPreloadList({QStringLiteral("Controls.xml"), QStringLiteral("Output.xml")});
    SkinEngine()->SetSkinFolder(QStringLiteral(SKIN_FOLDER));
    SkinEngine()->Reload();
    gauge->Perform(CM_SKINCHANGED, 0, 0, mfToolkit);
    gauge->SetVideoSize(9400);
    Paint();
    std::vector<COLORREF> expected;
    for (int part = 0; part < 3; ++part) {
        TSkinItemPart* skinPart = SkinEngine()->FindPart(QStringLiteral("GaugeBar"), part);
        ASSERT_NE(skinPart, nullptr);
        TPixels one(4, 4);
        ASSERT_TRUE(skinPart->GetState(0)->Draw(one.DC(), TRect{0, 0, 4, 4}));
        expected.push_back(one.At(1, 1));
    }
    EXPECT_NE(expected[1], expected[2]);
    // Bar to ceil(4700 x 200 / 9400) + 1 = 101, out-of-size after it, background nowhere below.
    EXPECT_EQ(pixels.At(50, 23), expected[1]);
    EXPECT_EQ(pixels.At(100, 23), expected[1]);
    EXPECT_EQ(pixels.At(101, 23), expected[2]);
    gauge->SetVideoSize(0);
    Paint();
    EXPECT_EQ(pixels.At(101, 23), expected[0]);
}

}  // namespace
