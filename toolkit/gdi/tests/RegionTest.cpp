// Regions: exclusive edges, combination, the region data block.
#include "GdiFixtures.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks how GDI regions treat their edges, combine, turn into data blocks and back, and fail on
// bad input. Two helpers make a region comparable: one unpacks its rectangles from the region data
// block, the other samples it point by point into rows of text. The tests free their regions with
// DeleteObject, and the stale-handle test does so first to see later calls refused.
std::vector<RECT> RectsOf(HRGN region) {
    // With no buffer the call only reports the size needed, which the second call must then return
    // as the number of bytes written.
    const DWORD size = GetRegionData(region, 0, nullptr);
    std::vector<char> block(size);
    auto* data = reinterpret_cast<RGNDATA*>(block.data());
    EXPECT_EQ(GetRegionData(region, size, data), size);
    std::vector<RECT> rects(data->rdh.nCount);
    std::memcpy(rects.data(), block.data() + sizeof(RGNDATAHEADER), rects.size() * sizeof(RECT));
    return rects;
}

bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(Regions, RightAndBottomEdgesAreOutside) {
    const HRGN region = CreateRectRgn(0, 0, 2, 2);
    EXPECT_TRUE(PtInRegion(region, 1, 1));
    EXPECT_FALSE(PtInRegion(region, 2, 1));
    EXPECT_FALSE(PtInRegion(region, 1, 2));
    RECT box{};
    EXPECT_EQ(GetRgnBox(region, &box), SIMPLEREGION);
    EXPECT_TRUE(Same(box, RECT{0, 0, 2, 2}));
    // Left equals right, so no column lies inside: the handle is still a real region, but its kind
    // is NULLREGION.
    const HRGN empty = CreateRectRgn(3, 3, 3, 5);
    EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
    DeleteObject(region);
    DeleteObject(empty);
}

TEST(Regions, CombineModesAndTheirKinds) {
    struct Case {
        int mode;
        int kind;
        std::vector<RECT> rects;
    };
    // First 0,0-4,2; second 2,0-6,2.
    const Case cases[] = {
        {RGN_AND, SIMPLEREGION, {{2, 0, 4, 2}}},
        {RGN_OR, SIMPLEREGION, {{0, 0, 6, 2}}},
        {RGN_XOR, COMPLEXREGION, {{0, 0, 2, 2}, {4, 0, 6, 2}}},
        {RGN_DIFF, SIMPLEREGION, {{0, 0, 2, 2}}},
        {RGN_COPY, SIMPLEREGION, {{0, 0, 4, 2}}},
    };
    const HRGN first = CreateRectRgn(0, 0, 4, 2);
    const HRGN second = CreateRectRgn(2, 0, 6, 2);
    for (const Case& item : cases) {
        // CombineRgn needs an existing region as its destination, so an empty one is made to be
        // overwritten.
        const HRGN result = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(result, first, second, item.mode), item.kind) << item.mode;
        const std::vector<RECT> rects = RectsOf(result);
        ASSERT_EQ(rects.size(), item.rects.size()) << item.mode;
        // Compared by position, so the expected lists must follow the region's own order: in the
        // XOR case the shared columns 2 and 3 drop out, and the left piece comes before the right.
        for (std::size_t index = 0; index < rects.size(); ++index)
            EXPECT_TRUE(Same(rects[index], item.rects[index]));
        DeleteObject(result);
    }
    // Only RGN_COPY does without a second source; the other modes fail on null.
    EXPECT_EQ(CombineRgn(first, first, nullptr, RGN_AND), RGN_ERROR);
    EXPECT_EQ(CombineRgn(first, first, second, 9), RGN_ERROR);
    DeleteObject(first);
    DeleteObject(second);
}

TEST(RegionData, TheBlockRoundTripsAndItsHeaderDescribesIt) {
    const HRGN region = CreateRectRgn(0, 0, 4, 4);
    const HRGN hole = CreateRectRgn(1, 1, 3, 3);
    // The destination may also be a source. What remains is a ring one pixel wide around a 2 x 2
    // hole.
    CombineRgn(region, region, hole, RGN_DIFF);
    const DWORD size = GetRegionData(region, 0, nullptr);
    // A 32-byte header and four 16-byte rectangles: the full top row, the left and right sides of
    // rows 1 and 2, and the full bottom row.
    ASSERT_EQ(size, 32u + 4u * 16u);
    std::vector<char> block(size);
    auto* data = reinterpret_cast<RGNDATA*>(block.data());
    // A buffer one byte too small makes the call return 0.
    EXPECT_EQ(GetRegionData(region, size - 1, data), 0u);
    ASSERT_EQ(GetRegionData(region, size, data), size);
    EXPECT_EQ(data->rdh.dwSize, 32u);
    EXPECT_EQ(data->rdh.iType, RDH_RECTANGLES);
    EXPECT_EQ(data->rdh.nCount, 4u);
    EXPECT_EQ(data->rdh.nRgnSize, 64u);
    EXPECT_TRUE(Same(data->rdh.rcBound, RECT{0, 0, 4, 4}));
    const HRGN copy = ExtCreateRegion(nullptr, size, data);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(EqualRgn(copy, region));
    EXPECT_FALSE(PtInRegion(copy, 2, 2));
    // EqualRgn compares position as well as shape, so the same ring moved 10 to the right is no
    // longer equal.
    OffsetRgn(copy, 10, 0);
    EXPECT_FALSE(EqualRgn(copy, region));
    for (const HRGN each : {region, hole, copy}) DeleteObject(each);
}

TEST(RegionData, BadBlocksMakeNoRegion) {
    std::vector<char> block(32 + 16);
    auto* data = reinterpret_cast<RGNDATA*>(block.data());
    // A valid block with one rectangle comes first, so that each later refusal can be put down to
    // the single thing changed from it.
    data->rdh = RGNDATAHEADER{32, RDH_RECTANGLES, 1, 16, {0, 0, 1, 1}};
    const RECT one{0, 0, 1, 1};
    std::memcpy(block.data() + 32, &one, sizeof(one));
    const HRGN fine = ExtCreateRegion(nullptr, DWORD(block.size()), data);
    EXPECT_NE(fine, nullptr);
    DeleteObject(fine);
    data->rdh.nCount = 2;  // more rectangles than the block holds
    EXPECT_EQ(ExtCreateRegion(nullptr, DWORD(block.size()), data), nullptr);
    // Times 16 this is 0x100000010, which cut to 32 bits is 16, exactly the bytes that follow the
    // header; a check done in 32 bits would accept it.
    data->rdh.nCount = 0x10000001u;  // a count whose byte size would wrap in 32 bits
    EXPECT_EQ(ExtCreateRegion(nullptr, DWORD(block.size()), data), nullptr);
    data->rdh.nCount = 1;
    data->rdh.iType = 2;
    EXPECT_EQ(ExtCreateRegion(nullptr, DWORD(block.size()), data), nullptr);
    data->rdh.iType = RDH_RECTANGLES;
    // One byte less than the header itself.
    EXPECT_EQ(ExtCreateRegion(nullptr, 31, data), nullptr);
    EXPECT_EQ(ExtCreateRegion(reinterpret_cast<void*>(1), DWORD(block.size()), data), nullptr);
}

TEST(Regions, StaleRegionsFail) {
    const HRGN region = CreateRectRgn(0, 0, 1, 1);
    DeleteObject(region);
    // No GDI object is created after the delete, so the old handle value cannot have been given to
    // a new region.
    RECT box{};
    EXPECT_EQ(GetRgnBox(region, &box), RGN_ERROR);
    EXPECT_EQ(OffsetRgn(region, 1, 1), RGN_ERROR);
    EXPECT_EQ(GetRegionData(region, 0, nullptr), 0u);
}

}  // namespace

// Rows of a region inside width x height as text: '#' inside, '.' outside.
std::vector<std::string> Picture(HRGN region, int width, int height) {
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
        std::string row;
        // Each character tests one pixel, so the text shows which pixels belong to the region,
        // however it is split into rectangles.
        for (int x = 0; x < width; ++x) row += PtInRegion(region, x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

TEST(Regions, RoundRectanglesLeaveOutTheLastColumnAndRowAndCutTheirCorners) {
    struct Case {
        int left, top, right, bottom, corner;
        std::vector<std::string> rows;
    };
    // With corner 4, the box 1,1 to 10,8 covers columns 1 to 8 and rows 1 to 6, and its rows are
    // inset by 2, 1, 0, 0, 1 and 2. The last case is one column wide, so leaving out the last
    // column leaves nothing, yet a region is still returned.
    const Case cases[] = {
        // Corner 0 is the plain rectangle, one column and row short of its edges.
        {0, 0, 5, 4, 0, {"####..", "####..", "####..", "......"}},
        {0, 0, 7, 5, 2, {".####.", "######", "######", ".####.", "......"}},
        {1,
         1,
         10,
         8,
         4,
         {"..........", "...####...", "..######..", ".########.", ".########.", "..######..",
          "...####..."}},
        // An inset of one on every side of a 6 x 5 area.
        {1, 1, 6, 5, 2, {"......", "..##..", ".####.", "..##..", "......"}},
        {0, 0, 1, 3, 2, {"..", "..", ".."}},
    };
    for (const Case& item : cases) {
        // The expected picture sets the area sampled, so all rows of a case must be as long as its
        // first.
        const int width = int(item.rows.front().size());
        const int height = int(item.rows.size());
        const HRGN region = CreateRoundRectRgn(item.left, item.top, item.right, item.bottom,
                                               item.corner, item.corner);
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(Picture(region, width, height), item.rows) << item.corner;
        DeleteObject(region);
    }
}
