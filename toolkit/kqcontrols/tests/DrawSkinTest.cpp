// DrawSkinBitmap against pictures computed here from the nine-slice cell table, the whole-image
// draws (opaque, keyed and alpha over a background) and the clip and origin rules.
#include "ImagingFixtures.h"

#include "kqcontrols/BmpUtils.h"
#include "kqcontrols/ColorBlend.h"

#include <algorithm>
#include <set>

using namespace imagingtest;

namespace {

// Its blue byte is 0x10 while SourceColour always gives 0x40, so a pixel that was left alone
// cannot be mistaken for one that was drawn.
constexpr std::uint32_t kBackground = 0xFF101010;

// A source whose every pixel says where it came from.
std::uint32_t SourceColour(int x, int y) {
    // Red carries the column and green the row: (2, 3) gives red 45 and green 65, so 0xFF2D4140.
    // Coordinates must stay at 12 or below, since 12 * 20 + 5 is 245 and 13 would overflow the
    // byte into its neighbour.
    return 0xFF000000u | std::uint32_t(x * 20 + 5) << 16 | std::uint32_t(y * 20 + 5) << 8 | 0x40;
}

// A destination box is relative to the target rectangle and a source box to the source rectangle;
// Expected adds both offsets.
struct Box {
    int x, y, w, h;
};
// One of the nine slices. codes lists the slice codes that draw it, and the other codes leave its
// area untouched.
struct Cell {
    const char* name;
    std::set<int> codes;
    Box dest;
    Box source;
};

// The cell table for destination width rw, height rh, margins dm, source margins sm and source
// middles sw, sh, by slice code (no shrinking: the destination is wide enough).
std::vector<Cell> CellTable(int code, int rw, int rh, const TSkinMargins& sm,
                            const TSkinMargins& dm, int sw, int sh) {
    int aLeft = 0, aTop = 0, aRight = rw, aBottom = rh;
    if (code == 3) aRight = dm.Left;
    if (code == 5) aLeft = rw - dm.Right;
    if (code == 6) aBottom = dm.Top;
    if (code == 8) aTop = rh - dm.Bottom;
    const auto in = [&](std::set<int> codes) { return codes.count(code) > 0; };
    // These flags say which corners the code draws. The margins reserved below follow from them.
    const bool tl = in({0, 1, 3, 6}), tr = in({0, 1, 5, 6}), bl = in({0, 1, 3, 8}),
               br = in({0, 1, 5, 8});
    // A side's margin is reserved when a corner on that side is drawn. Codes 7 and 4 draw no
    // corners but still need room, 7 for the left and right edges beside the centre and 4 for the
    // top and bottom edges. Code 2 reserves nothing, so its centre fills the whole rectangle.
    const int fl = (tl || bl || code == 7) ? dm.Left : 0;
    const int ft = (tl || tr || code == 4) ? dm.Top : 0;
    const int fr = (tr || br || code == 7) ? dm.Right : 0;
    const int fb = (bl || br || code == 4) ? dm.Bottom : 0;
    // What remains between the reserved margins. A width of 11 with margins 3 and 2 leaves 6.
    // Margins wider than the rectangle give 0 instead of a negative size, and Expected skips such
    // a cell.
    const int u = std::max(rw - fl - fr, 0);
    const int v = std::max(rh - ft - fb, 0);
    // Code 0 appears in all nine cells. Code 1 appears in all but the centre, so it draws a frame
    // with a hole. The position in the list does not matter for the result, because the cells
    // drawn by one code do not overlap.
    return {
        {"top-left", {0, 1, 3, 6}, {aLeft, aTop, dm.Left, dm.Top}, {0, 0, sm.Left, sm.Top}},
        {"top-right",
         {0, 1, 5, 6},
         {aRight - dm.Right, 0, dm.Right, dm.Top},
         {sm.Left + sw, 0, sm.Right, sm.Top}},
        {"bottom-left",
         {0, 1, 3, 8},
         {aLeft, aBottom - dm.Bottom, dm.Left, dm.Bottom},
         {0, sm.Top + sh, sm.Left, sm.Bottom}},
        {"bottom-right",
         {0, 1, 5, 8},
         {aRight - dm.Right, aBottom - dm.Bottom, dm.Right, dm.Bottom},
         {sm.Left + sw, sm.Top + sh, sm.Right, sm.Bottom}},
        {"centre", {0, 2, 4, 7}, {aLeft + fl, aTop + ft, u, v}, {sm.Left, sm.Top, sw, sh}},
        {"top", {0, 1, 4, 6}, {aLeft + fl, aTop, u, dm.Top}, {sm.Left, 0, sw, sm.Top}},
        {"left", {0, 1, 3, 7}, {aLeft, aTop + ft, dm.Left, v}, {0, sm.Top, sm.Left, sh}},
        {"right",
         {0, 1, 5, 7},
         {aRight - dm.Right, aTop + ft, dm.Right, v},
         {sm.Left + sw, sm.Top, sm.Right, sh}},
        {"bottom",
         {0, 1, 4, 8},
         {aLeft + fl, aBottom - dm.Bottom, u, dm.Bottom},
         {sm.Left, sm.Top + sh, sw, sm.Bottom}},
    };
}

// The picture: each drawn cell filled by colour-on-colour sampling of its source box.
std::vector<std::uint32_t> Expected(int code, int width, int height, const TRect& r,
                                    const TRect& sourceRect, const TSkinMargins& sm,
                                    const TSkinMargins& dm, int sw, int sh) {
    // Every pixel starts as background, so the comparison also fails when the draw touches
    // something outside its cells.
    std::vector<std::uint32_t> picture(std::size_t(width) * height, kBackground);
    for (const Cell& cell : CellTable(code, r.right - r.left, r.bottom - r.top, sm, dm, sw, sh)) {
        // Skipping empty cells leaves nothing to sample from them, and the divisions below have a
        // divisor above zero.
        if (!cell.codes.count(code) || cell.dest.w <= 0 || cell.dest.h <= 0) continue;
        for (int dy = 0; dy < cell.dest.h; ++dy) {
            for (int dx = 0; dx < cell.dest.w; ++dx) {
                // Takes the source pixel under the centre of the destination pixel, in whole
                // numbers. For 3 source pixels over 6, dx 0 to 5 gives 0, 0, 1, 1, 2, 2. For 3
                // over 4 it gives 0, 1, 1, 2, so the middle one is doubled.
                const int sx = cell.source.x + ((2 * dx + 1) * cell.source.w) / (2 * cell.dest.w);
                const int sy = cell.source.y + ((2 * dy + 1) * cell.source.h) / (2 * cell.dest.h);
                const int x = r.left + cell.dest.x + dx;
                const int y = r.top + cell.dest.y + dy;
                picture[std::size_t(y) * width + x] =
                    SourceColour(sourceRect.left + sx, sourceRect.top + sy);
            }
        }
    }
    return picture;
}

}  // namespace

TEST(DrawSkinBitmap, EverySliceCodeDrawsItsCellsOfTheTable) {
    Section source(7, -7);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 7; ++x) source.SetPixel(x, y, SourceColour(x, y));
    }
    // The source rectangle starts at (1, 0) of the source; the cells are relative to it.
    const TRect sourceRect{1, 0, 7, 6};
    // Source and destination margins differ on purpose of the check: the corners are stretched
    // too, so a draw that used one set for both would give other pixels.
    const TSkinMargins sm{2, 1, 1, 2};
    const TSkinMargins dm{3, 2, 2, 3};
    // The rectangle is 11 by 9 and leaves one pixel free at the left and top and two at the right
    // and bottom of the 14 by 12 picture, where overdrawing would show.
    const TRect rect{1, 1, 12, 10};
    for (int code = 0; code <= 8; ++code) {
        SCOPED_TRACE(code);
        Section dest(14, 12);
        dest.Fill(kBackground);
        ASSERT_TRUE(DrawSkinBitmap(dest.Dc(), rect, source.Dc(), sourceRect, sm, dm, kSkinOpaque,
                                   clNone, BYTE(code), nullptr));
        // The two 3s are the source middles: the source rectangle is 6 by 6, and its margins take
        // 2 + 1 in each direction.
        EXPECT_EQ(dest.Pixels(), Expected(code, 14, 12, rect, sourceRect, sm, dm, 3, 3));
        POINT origin{};
        GetWindowOrgEx(dest.Dc(), &origin);
        EXPECT_EQ(origin.x, 0);
        GetWindowOrgEx(source.Dc(), &origin);
        EXPECT_EQ(origin.x, 0) << "both origins are restored";
        // The draw leaves this mode set on the destination. It is also the sampling that Expected
        // imitates.
        EXPECT_EQ(GetStretchBltMode(dest.Dc()), COLORONCOLOR);
    }
}

TEST(DrawSkinBitmap, SliceCodeZeroWithoutMarginsStretchesTheWholeSourceAndIgnoresTheClip) {
    Section source(2, -2);
    source.SetPixel(0, 0, 0xFF0000FF);
    source.SetPixel(1, 0, 0xFF00FF00);
    source.SetPixel(0, 1, 0xFFFF0000);
    source.SetPixel(1, 1, 0xFFFFFFFF);
    Section dest(4, -4);
    dest.Fill(kBackground);
    // Covers just the top left pixel. The checks below read pixels outside it, so they pass only
    // if the clip has no effect for slice code 0.
    const TRect clip{0, 0, 1, 1};
    ASSERT_TRUE(DrawSkinBitmap(dest.Dc(), TRect{0, 0, 4, 4}, source.Dc(), TRect{0, 0, 2, 2}, {}, {},
                               kSkinOpaque, clNone, 0, &clip));
    EXPECT_EQ(dest.Pixel(3, 0), 0xFF00FF00u);
    EXPECT_EQ(dest.Pixel(0, 3), 0xFFFF0000u);
    EXPECT_EQ(dest.Pixel(3, 3), 0xFFFFFFFFu);
    EXPECT_FALSE(DrawSkinBitmap(dest.Dc(), TRect{2, 2, 2, 4}, source.Dc(), TRect{0, 0, 2, 2}, {},
                                {}, kSkinOpaque, clNone, 0, nullptr))
        << "an empty destination";
    EXPECT_FALSE(DrawSkinBitmap(dest.Dc(), TRect{0, 0, 4, 4}, source.Dc(), TRect{0, 0, 2, 2}, {},
                                {}, 3, clNone, 0, nullptr))
        << "an unknown transparency mode";
}

TEST(DrawSkinBitmap, AlphaWholeDrawBlendsOntoTheBackgroundInsteadOfReplacingIt) {
    Section source(1, -1);
    // The colour stays full red under an alpha of zero. Copying the pixel, or adding its colour
    // without scaling it by the alpha, would turn the blue destination into something else.
    source.SetPixel(0, 0, 0x00FF0000);  // fully transparent red
    Section dest(2, -2);
    dest.Fill(0xFF0000FF);
    ASSERT_TRUE(DrawSkinBitmap(dest.Dc(), TRect{0, 0, 2, 2}, source.Dc(), TRect{0, 0, 1, 1}, {}, {},
                               kSkinAlpha, clNone, 0, nullptr));
    EXPECT_EQ(dest.Pixels(), std::vector<std::uint32_t>(4, 0xFF0000FF));
    source.SetPixel(0, 0, 0x80FF0000);
    ASSERT_TRUE(DrawSkinBitmap(dest.Dc(), TRect{0, 0, 2, 2}, source.Dc(), TRect{0, 0, 1, 1}, {}, {},
                               kSkinAlpha, clNone, 0, nullptr));
    // The expected value comes from BlendPixelRow, so the rounding of a half blend is not written
    // out here; the whole-image draw has to agree with the row blend to the last bit.
    std::uint32_t blended = 0xFF0000FF;
    const std::uint32_t half = 0x80FF0000;
    BlendPixelRow(&half, &blended, 1);
    EXPECT_EQ(dest.Pixels(), std::vector<std::uint32_t>(4, blended));
}

TEST(DrawSkinBitmap, KeyedDrawsLeaveKeyPixelsOut) {
    Section source(2, -1);
    source.SetPixel(0, 0, 0x00FF00FF);  // the key, magenta
    source.SetPixel(1, 0, 0x0000FF00);
    Section dest(4, -1);
    dest.Fill(0x00123456);
    // Two source pixels over four: columns 0 and 1 sample the key and keep the old colour, columns
    // 2 and 3 take the green. The masks in the checks drop the top byte.
    ASSERT_TRUE(
        KeyedStretchBlt(dest.Dc(), 0, 0, 4, 1, source.Dc(), 0, 0, 2, 1, TColor(RGB(255, 0, 255))));
    EXPECT_EQ(dest.Pixel(0, 0) & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(dest.Pixel(1, 0) & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(dest.Pixel(2, 0) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(dest.Pixel(3, 0) & 0xFFFFFF, 0x00FF00u);
    EXPECT_FALSE(KeyedStretchBlt(dest.Dc(), 0, 0, 0, 1, source.Dc(), 0, 0, 2, 1, 0));
}

// Sections are drawn on pixel by pixel, other bitmaps through masks: both give the same pixels,
// at either depth, with origins, clips of one or more rectangles, stretches, shrinks and source
// rectangles reaching outside.
TEST(DrawSkinBitmap, KeyedStretchesOfSectionsGiveWhatTheMaskBlitsGive) {
    // The seed is fixed, so the round number in a failure message is enough to find the same case
    // again.
    Sequence random(7);
    const auto below = [&](int limit) { return int(random.Next() % std::uint32_t(limit)); };
    const COLORREF key = RGB(255, 0, 255);
    for (int round = 0; round < 600; ++round) {
        // Four rounds run through the depth pairs, source then destination: 24 to 24, 32 to 24, 24
        // to 32, 32 to 32.
        const int sourceDepth = round % 2 == 0 ? 24 : 32;
        const int destDepth = round / 2 % 2 == 0 ? 24 : 32;
        const int sourceWidth = 1 + below(8);
        const int sourceHeight = 1 + below(8);
        const int destWidth = 1 + below(14);
        const int destHeight = 1 + below(14);
        Section source(sourceWidth, below(2) == 0 ? sourceHeight : -sourceHeight, sourceDepth);
        for (int y = 0; y < sourceHeight; ++y)
            for (int x = 0; x < sourceWidth; ++x)
                source.SetPixel(x, y,
                                below(3) == 0 ? 0x00FF00FFu | random.Next() << 24 : random.Next());
        // The same picture in a bitmap that is not a section, which sends the second draw through
        // the masks.
        DeviceBitmap plainSource(sourceWidth, sourceHeight);
        ASSERT_TRUE(
            BitBlt(plainSource.Dc(), 0, 0, sourceWidth, sourceHeight, source.Dc(), 0, 0, SRCCOPY));
        Section fast(destWidth, -destHeight, destDepth);
        Section masked(destWidth, destHeight, destDepth);
        for (int y = 0; y < destHeight; ++y) {
            for (int x = 0; x < destWidth; ++x) {
                // One value is drawn and stored twice. Calling the generator for each bitmap would
                // give them different backgrounds and make the comparison meaningless.
                const std::uint32_t value = random.Next();
                fast.SetPixel(x, y, value);
                masked.SetPixel(x, y, value);
            }
        }
        const int sw = 1 + below(sourceWidth);
        const int sh = 1 + below(sourceHeight);
        // Some rounds shrink both axes or one (the masks then sample other pixels than the
        // colour, which ANDs a run of them).
        const int width = round % 5 <= 1 ? 1 + below(sw) : sw + below(2 * destWidth);
        // With the width above, round % 5 picks the shrink: 0 shrinks both axes, 1 the width, 2
        // the height, 3 and 4 neither.
        const int height =
            round % 5 == 0 || round % 5 == 2 ? 1 + below(sh) : sh + below(2 * destHeight);
        const int x = below(destWidth + 2) - 2;
        const int y = below(destHeight + 2) - 2;
        // Every seventh round moves the source one pixel left, which can put its edge at -1. The
        // next line does the same upwards every eleventh round.
        const int sx = below(sourceWidth - sw + 1) - (round % 7 == 0 ? 1 : 0);
        const int sy = below(sourceHeight - sh + 1) - (round % 11 == 0 ? 1 : 0);
        const POINT origin{below(5) - 2, below(5) - 2};
        const RECT clip{below(destWidth), below(destHeight), destWidth, destHeight};
        for (const HDC dc : {fast.Dc(), masked.Dc()}) {
            // The origin is set before the clip calls because these take logical coordinates; in
            // the other order the clip would lie elsewhere on the bitmap.
            SetWindowOrgEx(dc, origin.x, origin.y, nullptr);
            if (round % 3 == 0) IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
            // A hole makes the visible part several rectangles.
            if (round % 4 == 0)
                ExcludeClipRect(dc, clip.left, clip.top, clip.left + 2, clip.top + 2);
        }
        EXPECT_EQ(KeyedStretchBlt(fast.Dc(), x, y, width, height, source.Dc(), sx, sy, sw, sh,
                                  TColor(key)),
                  KeyedStretchBlt(masked.Dc(), x, y, width, height, plainSource.Dc(), sx, sy, sw,
                                  sh, TColor(key)));
        // Stops at the first round that differs.
        ASSERT_EQ(fast.Pixels(), masked.Pixels()) << "round " << round;
    }
}

// Stretched blends between sections gather their samples row by row; from other bitmaps they go
// through a stretched scratch copy: both give the same pixels.
TEST(DrawSkinBitmap, StretchedBlendsOfSectionsGiveWhatTheScratchCopyGives) {
    Sequence random(11);
    const auto below = [&](int limit) { return int(random.Next() % std::uint32_t(limit)); };
    const DWORD functions[] = {BlendFunction(255, AC_SRC_ALPHA), BlendFunction(140, AC_SRC_ALPHA),
                               BlendFunction(90, 0)};
    for (int round = 0; round < 300; ++round) {
        const int sourceWidth = 1 + below(8);
        const int sourceHeight = 1 + below(8);
        const int destWidth = 1 + below(14);
        const int destHeight = 1 + below(14);
        Section source(sourceWidth, below(2) == 0 ? sourceHeight : -sourceHeight);
        for (int y = 0; y < sourceHeight; ++y) {
            for (int x = 0; x < sourceWidth; ++x) {
                // Fully clear and fully opaque pixels are made common, as a random byte would
                // seldom give them. The colour is not scaled by the alpha, so a channel may be
                // larger than its alpha, and both ways must treat that alike.
                const std::uint32_t alpha[] = {0, 255, random.Next() >> 24};
                source.SetPixel(x, y, (random.Next() & 0xFFFFFF) | alpha[below(3)] << 24);
            }
        }
        DeviceBitmap plainSource(sourceWidth, sourceHeight);
        ASSERT_TRUE(
            BitBlt(plainSource.Dc(), 0, 0, sourceWidth, sourceHeight, source.Dc(), 0, 0, SRCCOPY));
        Section fast(destWidth, -destHeight);
        Section scratch(destWidth, destHeight);
        for (int y = 0; y < destHeight; ++y) {
            for (int x = 0; x < destWidth; ++x) {
                const std::uint32_t value = random.Next();
                fast.SetPixel(x, y, value);
                scratch.SetPixel(x, y, value);
            }
        }
        const int width = 1 + below(2 * destWidth);
        const int height = 1 + below(2 * destHeight);
        const int x = below(destWidth + 2) - 2;
        const int y = below(destHeight + 2) - 2;
        // Ranges from -1 to sourceWidth, so the source rectangle may lie partly or wholly beyond
        // the bitmap before the origin shifts it further.
        const int sx = below(sourceWidth + 2) - 1;
        const int sy = below(sourceHeight + 2) - 1;
        const int sw = 1 + below(sourceWidth + 1);
        const int sh = 1 + below(sourceHeight + 1);
        const POINT origin{below(5) - 2, below(5) - 2};
        for (const HDC dc : {fast.Dc(), scratch.Dc()})
            SetWindowOrgEx(dc, origin.x, origin.y, nullptr);
        // The sources get the origin with x and y swapped. A draw that applied the destination's
        // origin to the source would then read from the wrong place whenever the two values
        // differ.
        SetWindowOrgEx(source.Dc(), origin.y, origin.x, nullptr);
        SetWindowOrgEx(plainSource.Dc(), origin.y, origin.x, nullptr);
        const DWORD function = functions[below(3)];
        EXPECT_EQ(AlphaBlendViaBitmaps(fast.Dc(), x, y, width, height, source.Dc(), sx, sy, sw, sh,
                                       function),
                  AlphaBlendViaBitmaps(scratch.Dc(), x, y, width, height, plainSource.Dc(), sx, sy,
                                       sw, sh, function));
        ASSERT_EQ(fast.Pixels(), scratch.Pixels()) << "round " << round;
    }
}

TEST(DrawSkinBitmap, AlphaSlicesComposeEveryCellOverTheDestination) {
    Section source(3, -3);
    source.Fill(0x00000000);
    source.SetPixel(1, 1, 0xFFFFFFFF);  // only the centre is opaque
    Section dest(5, -5);
    dest.Fill(kBackground);
    // All margins are 1, so the single opaque centre pixel is stretched over columns and rows 1 to
    // 3. The eight clear cells round it must leave the background; copying them would write zeros.
    ASSERT_TRUE(DrawSkinBitmap(dest.Dc(), TRect{0, 0, 5, 5}, source.Dc(), TRect{0, 0, 3, 3},
                               {1, 1, 1, 1}, {1, 1, 1, 1}, kSkinAlpha, clNone, 0, nullptr));
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            const bool centre = x >= 1 && x <= 3 && y >= 1 && y <= 3;
            EXPECT_EQ(dest.Pixel(x, y), centre ? 0xFFFFFFFFu : kBackground) << x << "," << y;
        }
    }
}
