// Margin shrinking with halves rounded to even, the three-zone map, and region data rescaling.
#include "kqcontrols/BmpUtils.h"
#include "kqcontrols/SkinGeometry.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(SkinGeometry, NarrowTargetsShrinkTheMarginsRoundingHalvesToEven) {
    struct Case {
        const char* name;
        int sourceExtent, sourceFirst, sourceLast, target, targetFirst, targetLast;
        // Both halves run first, middle, last, source before target. In the two rows that shrink,
        // the source middle grows by the deficit: 4 + 2 = 6 and 4 + 1 = 5.
        TSkinAxis expected;
    } cases[] = {
        // Deficit 2 of 8: a quarter; 3 x 0.25 rounds to 1, 4 x 0.25 is 1; 6 - 4 > 0 grows both
        // first margins by one.
        {"quarter", 10, 3, 3, 6, 4, 4, {3, 6, 2, 4, 0, 3}},
        // Deficit 1 of 4: 6 x 0.25 = 1.5 rounds to 2, 2 x 0.25 = 0.5 rounds to 0.
        {"halves to even", 12, 6, 2, 3, 2, 2, {4, 5, 2, 2, 0, 2}},
        {"wide enough", 10, 3, 3, 20, 4, 4, {3, 4, 3, 4, 12, 4}},
        {"no target margins", 10, 3, 3, -2, 0, 0, {3, 4, 3, 0, -2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the first row the margins leave 6 - 4 - 4 = -2 for the target middle, the shortfall
        // that the shrinking has to take up.
        TSkinAxis axis = SkinAxis(c.sourceExtent, c.sourceFirst, c.sourceLast, c.target,
                                  c.targetFirst, c.targetLast);
        ShrinkSkinAxis(axis, c.target);
        EXPECT_EQ(axis.sourceFirst, c.expected.sourceFirst);
        EXPECT_EQ(axis.sourceMiddle, c.expected.sourceMiddle);
        EXPECT_EQ(axis.sourceLast, c.expected.sourceLast);
        EXPECT_EQ(axis.targetFirst, c.expected.targetFirst);
        EXPECT_EQ(axis.targetMiddle, c.expected.targetMiddle);
        EXPECT_EQ(axis.targetLast, c.expected.targetLast);
    }
}

TEST(SkinGeometry, ThreeZoneMap) {
    // Source 2 | 4 | 2 onto target 4 | 8 | 4.
    const TSkinAxis axis = SkinAxis(8, 2, 2, 16, 4, 4);
    // A coordinate is scaled from the start of its own zone: 3 gives 4 + 1 x 8/4 = 6, and 7 gives
    // 12 + 1 x 4/2 = 14.
    const int expected[][2] = {{0, 0}, {1, 2}, {2, 4}, {3, 6}, {5, 10}, {6, 12}, {7, 14}, {8, 16}};
    for (const auto& [from, to] : expected) EXPECT_EQ(MapSkinCoordinate(axis, from), to) << from;
    // A zone of width 0 maps with ratio 1.
    const TSkinAxis noFirst = SkinAxis(8, 0, 2, 16, 0, 4);
    // The middle zone has ratio 12/6 = 2 here, so -1 would become -2 if it were mapped with that
    // zone.
    EXPECT_EQ(MapSkinCoordinate(noFirst, -1), -1);
}

TEST(StretchRegionData, OwnSizeKeepsEveryRectangleAndSmallerSizesRescale) {
    TBitmap picture;
    picture.SetPixelFormat(pf32bit);
    picture.SetSize(8, 4);
    for (int y = 0; y < 4; ++y) {
        auto* row = static_cast<std::uint32_t*>(picture.ScanLine(y));
        // The zero pixels run diagonally and break up the rows: row 0 has them at x = 0, 3 and 6.
        for (int x = 0; x < 8; ++x) row[x] = (x + y) % 3 == 0 ? 0 : 0xFF000000;
    }
    RGNDATA* data = CreateRegionDataFromBitmap(&picture, TRect{0, 0, 8, 4}, clNone);
    ASSERT_NE(data, nullptr);
    const DWORD size = RegionDataSize(data);
    // A 32-byte header and 16 bytes per RECT; the copies and casts below rely on this layout.
    ASSERT_EQ(size, 32 + data->rdh.nCount * 16);
    // Stretching rewrites the block in place, so the original bytes are kept for comparison.
    std::vector<char> before(reinterpret_cast<char*>(data), reinterpret_cast<char*>(data) + size);
    const TSkinMargins margins{2, 2, 1, 1};
    EXPECT_TRUE(StretchRegionData(data, TRect{0, 0, 8, 4}, margins, margins, 8, 4));
    EXPECT_EQ(
        std::vector<char>(reinterpret_cast<char*>(data), reinterpret_cast<char*>(data) + size),
        before);

    // Only the width changes. The middle zone goes from 4 to 12, so an edge at 3 moves to 2 + 1 x
    // 3 = 5, while the tops stay.
    EXPECT_TRUE(StretchRegionData(data, TRect{0, 0, 8, 4}, margins, margins, 16, 4));
    const TSkinAxis across = SkinAxis(8, 2, 2, 16, 2, 2);
    const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
    const auto* original = reinterpret_cast<const RECT*>(before.data() + 32);
    for (DWORD index = 0; index < data->rdh.nCount; ++index) {
        EXPECT_EQ(rects[index].left, MapSkinCoordinate(across, original[index].left));
        EXPECT_EQ(rects[index].right, MapSkinCoordinate(across, original[index].right));
        EXPECT_EQ(rects[index].top, original[index].top);
    }
    EXPECT_EQ(std::memcmp(data, before.data(), 32), 0) << "the header stays";
    // The block belongs to the caller and is released with free, not delete.
    std::free(data);
}
