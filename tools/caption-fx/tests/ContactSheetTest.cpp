#include <gtest/gtest.h>

#include <cstring>

#include "CaptionFxFixtures.h"
#include "ContactSheet.h"
#include "captionfx/CaptionPlugin.h"

namespace {

constexpr SheetLayout kLayout{64, 48, 4, 8};

// The frame of cell `index`, cut out of the sheet (its rows bottom-up, as the sheet's).
std::vector<BYTE> CellBytes(PixImage* sheet, INT index) {
    const PictureView view = fxtest::View(sheet);
    const SheetCell cell = CellOf(kLayout, index);
    std::vector<BYTE> bytes;
    for (INT row = 0; row < kLayout.frameHeight; ++row) {
        const BYTE* from = view.Row(view.height - cell.y - kLayout.frameHeight + row) + 4 * cell.x;
        bytes.insert(bytes.end(), from, from + 4 * kLayout.frameWidth);
    }
    return bytes;
}

TEST(ContactSheet, LaysOutOneFramePerRatioFourToARow) {
    CCaptionPlugin plugin;
    ASSERT_TRUE(plugin.Open(TUMBLA_MODULE)) << plugin.Error();
    const CaptionEffectInfo* roll = plugin.Find(u"Right Roll");
    ASSERT_NE(roll, nullptr);
    OwnedPicture title = fxtest::PatternPicture(16, 8);
    const EffectParam base = fxtest::Param(0);

    OwnedPicture sheet =
        RenderContactSheet(*roll, title.get(), kLayout, base, {0.5, 1.0, 0.0, 0.25, 0.5});
    ASSERT_TRUE(sheet);
    EXPECT_EQ(PixWidth(sheet.get()), 8 + 4 * (64 + 8));
    EXPECT_EQ(PixHeight(sheet.get()), 8 + 2 * (48 + 8));

    // Off the frame at ratios 1 and 0: the bare background, alike in both cells.
    const auto empty = CellBytes(sheet.get(), 1);
    EXPECT_EQ(CellBytes(sheet.get(), 2), empty);
    // Ratio 0.5 draws the title, the same in the first and the fifth cell (second row).
    const auto middle = CellBytes(sheet.get(), 0);
    EXPECT_NE(middle, empty);
    EXPECT_EQ(CellBytes(sheet.get(), 4), middle);
    EXPECT_NE(CellBytes(sheet.get(), 3), middle);
    // Between the cells the sheet stays dark.
    EXPECT_EQ(fxtest::PixelAt(sheet.get(), 4, 4), (fxtest::Bgra{0x20, 0x20, 0x20, 0xFF}));
}

TEST(ContactSheet, NothingToDrawGivesNoSheet) {
    const CaptionEffectInfo none{};
    OwnedPicture title = fxtest::PatternPicture(16, 8);
    EXPECT_FALSE(RenderContactSheet(none, title.get(), kLayout, fxtest::Param(0), {0.5}));
}

}  // namespace
