// Skin state drawing against pictures computed here: centred, stretched and tiled images, the
// grey copy of the automatic disabled state, shapes with frames and shadows, the progress bar,
// window regions and slices. Images are made in code and put into the engine's image cache;
// states are drawn into 32-bit bitmaps whose pixels are read back.
#include "kqcontrols/KQSkinDraw.h"

#include "kqcontrols/BmpUtils.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinItems.h"
#include "testsupport/OffscreenGui.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

using Colour = std::uint32_t;  // B, G, R, A from the low byte
using ColourAt = std::function<Colour(int x, int y)>;

// The green byte is even (0x30), while Source always gives an odd one (y * 8 + 5), so a background
// pixel can never pass for an image pixel copied unblended.
constexpr Colour kBack = 0xFF203040;
// Red and blue are equal, so the value stays the same when its bytes are read in COLORREF order;
// that is why it can be cast to TColor without swapping.
constexpr Colour kKey = 0xFFFF00FF;  // fuchsia
// Mask that drops alpha before comparing, because GDI calls do not keep the fourth byte of a
// 32-bit pixel meaningful.
constexpr Colour kRgb = 0xFFFFFF;

// An opaque colour that tells where in the image it came from.
Colour Source(int x, int y) {
    // Source(3, 2) has red 3 * 7 + 3 = 24 and green 2 * 8 + 5 = 21, so it is 0xFF181540. Red stays
    // distinct per column up to x = 36 and green per row up to y = 31; a larger image would repeat
    // colours or carry into the next byte, and a misplaced pixel could go unnoticed.
    return 0xFF000000u | Colour(x * 7 + 3) << 16 | Colour(y * 8 + 5) << 8 | 0x40;
}

// Calls `colour` exactly once per pixel, row by row from the top. Callbacks that draw random
// numbers rely on this, since a second call for the same pixel would give another colour.
std::unique_ptr<TBitmap> MakeBitmap(int width, int height, TPixelFormat format,
                                    const ColourAt& colour) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(format);
    bitmap->SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        // The row address is fetched anew for every y, so the code does not depend on row padding
        // or on whether rows are stored bottom-up.
        auto* row = static_cast<std::uint8_t*>(bitmap->ScanLine(y));
        for (int x = 0; x < width; ++x) {
            const Colour value = colour(x, y);
            const int bytes = format == pf32bit ? 4 : 3;
            // Low byte first: 0xFF181540 is stored as 40 15 18 FF in a 32-bit row and as 40 15 18
            // in a 24-bit one, where alpha is lost.
            for (int b = 0; b < bytes; ++b) row[x * bytes + b] = std::uint8_t(value >> (8 * b));
        }
    }
    return bitmap;
}

// Puts a new image under a name no other test uses into the engine's cache.
QString AddImage(const QString& name, int width, int height, const ColourAt& colour,
                 TPixelFormat format = pf24bit) {
    // The bitmap's ownership moves to the engine; the name is handed back so that the call can
    // stand directly as the image argument of a SkinPart.
    SkinEngine()->AddImage(name, MakeBitmap(width, height, format, colour));
    return name;
}

// The pixel's bytes (a 24-bit pixel's three, with alpha 0).
Colour PixelOf(TBitmap& bitmap, int x, int y) {
    // Only three bytes are copied from a 24-bit row, so `value` has to start at zero for the alpha
    // to be defined. The copy goes through memcpy because such pixels lie at multiples of three
    // and are not aligned for a 32-bit read.
    const int bytes = bitmap.PixelFormat() == pf32bit ? 4 : 3;
    Colour value = 0;
    std::memcpy(&value, static_cast<std::uint8_t*>(bitmap.ScanLine(y)) + x * bytes, bytes);
    return value;
}

// A 32-bit picture to draw into, filled with one colour.
struct Target {
    // The fill colour includes alpha, so tests that compare whole pixels know the starting value
    // of the fourth byte as well.
    Target(int width, int height, Colour fill = kBack)
        : bitmap(MakeBitmap(width, height, pf32bit, [fill](int, int) { return fill; })) {}
    TCanvas* Canvas() { return bitmap->Canvas(); }
    // Returns alpha too; callers mask with kRgb when only the colour counts.
    Colour At(int x, int y) { return PixelOf(*bitmap, x, y); }
    // The colours (without alpha) row by row.
    std::vector<Colour> Rgb() {
        // Pixel (x, y) lands at index y * width + x, the same order Expected uses, so the two
        // vectors can be compared directly.
        std::vector<Colour> pixels;
        for (int y = 0; y < bitmap->Height(); ++y)
            for (int x = 0; x < bitmap->Width(); ++x) pixels.push_back(At(x, y) & kRgb);
        return pixels;
    }
    std::unique_ptr<TBitmap> bitmap;
};

// The colours a picture should show: the background, and where `inside` holds, `colour`.
std::vector<Colour> Expected(int width, int height, const std::function<bool(int, int)>& inside,
                             const ColourAt& colour, Colour back = kBack) {
    // `colour` is called only where `inside` holds, so callers may subtract an offset in it, such
    // as Source(x - 12, y - 2), without caring about coordinates that would turn negative outside
    // the picture.
    std::vector<Colour> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back((inside(x, y) ? colour(x, y) : back) & kRgb);
    return pixels;
}

// An item with one part whose image is `image`.
struct SkinPart {
    // The part and its states are built with the address of `item`, so a SkinPart has to stay
    // where it was constructed and must outlive the state pointers that Add returns.
    explicit SkinPart(const QString& image, std::uint8_t mode = kSkinOpaque) {
        // `item` owns the part through its Parts list; `part` is only a borrowed pointer, taken
        // before the unique_ptr is moved away.
        auto owned = std::make_unique<TSkinItemPart>(&item);
        part = owned.get();
        item.Parts.push_back(std::move(owned));
        part->Graphic.Name = image;
        part->Graphic.Engine = SkinEngine();
        part->TransparentMode = mode;
    }
    // Shape states pass their own type and an empty rectangle. The order of calls matters to the
    // progress bar tests, where the first state added is the empty side and the second the filled
    // side.
    TSkinItemState* Add(const TRect& imageRect, std::uint8_t type = kStateImage) {
        auto state = std::make_unique<TSkinItemState>(&item, part);
        state->ImageRect = imageRect;
        state->Type = type;
        // The raw pointer has to be read before the move, which leaves `state` null.
        TSkinItemState* added = state.get();
        part->AddState(std::move(state));
        return added;
    }
    TSkinItem item{SkinEngine(), nullptr};
    TSkinItemPart* part = nullptr;
};

// The order is left, top, right, bottom, as in the braces of a TBorderMargins; TSkinMargins, used
// further down, takes left, right, top, bottom.
void SetMargins(TBorderMargins& margins, int left, int top, int right, int bottom) {
    margins.Left = left;
    margins.Top = top;
    margins.Right = right;
    margins.Bottom = bottom;
}

// An image of 16 x 16 goes into rectangles that are larger, smaller in both directions, or smaller
// in one. If one direction is too small, both give up the image's size: the target becomes the
// rectangle less one pixel on each side, so a rectangle of 40 x 10 gives 1 to 39 across instead of
// 16 pixels.
TEST(SkinPlacement, CentringRoundsHalvesToEvenAndShrinksOrSkipsWhenTooSmall) {
    struct Case {
        TRect rect;
        bool noShrink;
        std::optional<TRect> target;
    };
    // In the first case (40 - 16) / 2 = 12 and (20 - 16) / 2 = 2 give the top-left corner. In the
    // second the spare width is 21 - 16 = 5, so half of it is 2.5 and the left edge is 5 + 2 = 7.
    const Case cases[] = {
        {{0, 0, 40, 20}, false, TRect{12, 2, 28, 18}},
        {{5, 5, 26, 21}, false, TRect{7, 5, 23, 21}},  // 2.5 rounds to 2
        {{0, 0, 23, 16}, false, TRect{4, 0, 20, 16}},  // 3.5 rounds to 4
        {{0, 0, 10, 10}, false, TRect{1, 1, 9, 9}},
        {{0, 0, 40, 10}, false, TRect{1, 1, 39, 9}},
        {{0, 0, 10, 10}, true, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<TRect> target = SkinCentredTarget(c.rect, 16, 16, c.noShrink);
        // An ASSERT, because both optionals are dereferenced below; past this line either both
        // hold a rectangle or neither does.
        ASSERT_EQ(target.has_value(), c.target.has_value());
        if (!target) continue;
        EXPECT_EQ(target->left, c.target->left);
        EXPECT_EQ(target->top, c.target->top);
        EXPECT_EQ(target->right, c.target->right);
        EXPECT_EQ(target->bottom, c.target->bottom);
    }
}

// Middle tiles are laid from the first margin at the tile size, and the extra one covers the
// remainder that whole tiles leave. It can reach into the second margin, so the outer column or
// row has to be drawn after the tiles.
TEST(SkinPlacement, MiddleTilesStartAfterTheFirstMarginAndOneMoreThanFit) {
    const std::vector<TRect> across = SkinMiddleTileRects(TRect{4, 1, 99, 9}, true, 10, 10, 10);
    ASSERT_EQ(across.size(), 8u);  // (95 - 20) div 10 = 7, and one more
    for (std::size_t i = 0; i < across.size(); ++i) {
        // The first tile starts at 4 + 10 = 14 and the eighth at 84, so it ends at 94, although
        // the right margin already begins at 99 - 10 = 89.
        EXPECT_EQ(across[i].left, 14 + int(i) * 10);
        EXPECT_EQ(across[i].right - across[i].left, 10);
        EXPECT_EQ(across[i].top, 1);
        EXPECT_EQ(across[i].bottom, 9);
    }
    // Downwards the middle is 47 - 8 - 12 = 27 pixels high, which gives 27 div 10 = 2 tiles and
    // one more; the third runs from 8 + 20 = 28 to 38, past the bottom margin's start at 35.
    const std::vector<TRect> down = SkinMiddleTileRects(TRect{0, 0, 5, 47}, false, 10, 8, 12);
    ASSERT_EQ(down.size(), 3u);
    EXPECT_EQ(down[2].top, 28);
    EXPECT_EQ(down[2].bottom, 38);
    // A tile size of zero gives no tiles at all, where a division by it would fail.
    EXPECT_TRUE(SkinMiddleTileRects(TRect{0, 0, 50, 5}, true, 0, 10, 10).empty());
    EXPECT_EQ(SkinTileRects(TRect{0, 0, 40, 20}, 16, 16).size(), 6u);  // 3 columns, 2 rows
    EXPECT_TRUE(SkinTileRects(TRect{0, 0, 40, 20}, 0, 16).empty());
}

// A position outside the range counts as its nearer end, and a range that is empty or reversed
// counts as full, so the arithmetic never divides by zero.
TEST(SkinProgressArithmetic, PositionsAreClampedAndProductsDoNotOverflow) {
    struct Case {
        int position, minimum, maximum;
        int percent;
        std::int64_t filled;  // of 100 pixels, rounded
    };
    // The two results round halves differently. Position 1 of 200 is 0.5, which Percent turns into
    // 1 and ScaledRounded(100) into 0; position 3 is 1.5 and both give 2. So the percentage rounds
    // halves up and the pixel count rounds them to even. In the last case the range is 2^32 - 1,
    // which no longer fits an int, so the differences need 64 bits.
    const Case cases[] = {
        {0, 0, 0, 100, 100},
        {5, 0, 0, 100, 100},
        {50, 0, 100, 50, 50},
        {150, 0, 100, 100, 100},
        {-5, 0, 100, 0, 0},
        {7, 10, 3, 100, 100},
        {3600000, 0, 7200000, 50, 50},
        {7199999, 0, 7200000, 100, 100},
        {1, 0, 200, 1, 0},
        {3, 0, 200, 2, 2},
        {2147483647, -2147483647 - 1, 2147483647, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        const TSkinProgress progress = SkinProgress(c.position, c.minimum, c.maximum);
        EXPECT_EQ(progress.Percent(), c.percent);
        EXPECT_EQ(progress.ScaledRounded(100), c.filled);
    }
}

// Three draws of one state: a rectangle with room, one too small that shrinks the image, and the
// same small one with shrinking forbidden.
TEST(SkinStateImages, CentredImagesAreDrawnOneToOneOrStretchedIntoTheInnerRectangle) {
    SkinPart skin(AddImage(u"centre16.bmp"_qs, 16, 16, Source));
    skin.part->FillMode = kFillCenter;
    TSkinItemState* state = skin.Add(TRect{0, 0, 16, 16});
    {
        Target target(40, 20);
        EXPECT_TRUE(state->Draw(target.Canvas(), TRect{0, 0, 40, 20}));
        EXPECT_EQ(target.Rgb(),
                  Expected(
                      40, 20, [](int x, int y) { return x >= 12 && x < 28 && y >= 2 && y < 18; },
                      [](int x, int y) { return Source(x - 12, y - 2); }));
    }
    {
        // Colour on colour: destination column d of 8 samples source ((2d + 1) * 16) div 16.
        Target target(10, 10);
        // The target is the inner 8 x 8 pixels, so every second source pixel is shown: column x =
        // 1 is d = 0 and samples source column 1, x = 2 samples column 3.
        EXPECT_TRUE(state->Draw(target.Canvas(), TRect{0, 0, 10, 10}));
        EXPECT_EQ(target.Rgb(),
                  Expected(
                      10, 10, [](int x, int y) { return x >= 1 && x < 9 && y >= 1 && y < 9; },
                      [](int x, int y) { return Source(2 * (x - 1) + 1, 2 * (y - 1) + 1); }));
    }
    Target target(10, 10);
    // The third argument forbids shrinking, so nothing is drawn, the call returns false and the
    // background must be intact.
    EXPECT_FALSE(state->Draw(target.Canvas(), TRect{0, 0, 10, 10}, true));
    EXPECT_EQ(target.Rgb(), Expected(
                                10, 10, [](int, int) { return false; }, Source));
}

// The three modes must give identical pictures. Only corner pixels are checked against Source; the
// stretched middle is merely compared between the modes.
TEST(SkinStateImages, FillModesUnsetNoneAndStretchAllStretchWithMargins) {
    const QString image = AddImage(u"stretch16.bmp"_qs, 16, 16, Source);
    std::vector<std::vector<Colour>> pictures;
    for (const std::uint8_t mode : {kFillUnset, kFillNone, kFillStretch}) {
        SkinPart skin(image);
        skin.part->FillMode = mode;
        TSkinItemState* state = skin.Add(TRect{0, 0, 16, 16});
        // Source and destination margins are equal, which is what keeps the corners unscaled. The
        // right margin starts at 37 - 4 = 33 and shows source column 12, so column 36 shows 15;
        // the bottom one starts at 19, so row 22 shows 15 too.
        SetMargins(state->SourceMargins, 4, 4, 4, 4);
        SetMargins(state->DestMargins, 4, 4, 4, 4);
        Target target(37, 23);
        EXPECT_TRUE(state->Draw(target.Canvas(), TRect{0, 0, 37, 23}));
        EXPECT_EQ(target.At(3, 3) & kRgb, Source(3, 3) & kRgb);  // corners stay 1:1
        EXPECT_EQ(target.At(36, 22) & kRgb, Source(15, 15) & kRgb);
        EXPECT_EQ(target.At(33, 0) & kRgb, Source(12, 0) & kRgb);
        pictures.push_back(target.Rgb());
    }
    EXPECT_EQ(pictures[0], pictures[1]);
    EXPECT_EQ(pictures[0], pictures[2]);
}

// A state that says it covers its rectangle opaquely leaves nothing of what lay under it (a
// panel then skips its colour fill); centred and keyed or blended pictures do not claim it.
TEST(SkinStateImages, AStateCoveringItsRectangleLeavesNothingOfTheBackground) {
    // A keyed corner and a half-transparent pixel, so keyed and blended draws show the background.
    const auto colour = [](int x, int y) {
        if (x == 0 && y == 0) return kKey;
        // Without its alpha the half-transparent pixel is 0x102030, which also differs from kBack,
        // so an opaque copy of it passes the check below.
        return x == 1 && y == 1 ? 0x80102030u : Source(x, y);
    };
    const QString image = AddImage(u"covers12.bmp"_qs, 12, 10, colour, pf32bit);
    int covering = 0;
    for (const std::uint8_t mode : {kSkinOpaque, kSkinKeyed, kSkinAlpha}) {
        for (const std::uint8_t fill : {kFillUnset, kFillNone, kFillStretch, kFillTile, kFillCenter,
                                        kFillHCenterTile, kFillVCenterTile}) {
            // The part's Opaque flag overrides the keyed and alpha modes, so with it set those
            // modes claim full cover as well.
            for (const bool opaque : {false, true}) {
                SkinPart skin(image, mode);
                skin.part->FillMode = fill;
                skin.part->Opaque = opaque;
                skin.part->TransparentColor = TColor(kKey & kRgb);
                TSkinItemState* state = skin.Add(TRect{0, 0, 12, 10});
                const bool covers = state->CoversOpaquely();
                // The claim needs an opaque draw and a fill other than the centred and partly
                // tiled ones. That holds for four fills with four pairs of mode and flag, 16 of
                // the 42 combinations.
                EXPECT_EQ(covers, (opaque || mode == kSkinOpaque) && fill != kFillCenter &&
                                      fill != kFillHCenterTile && fill != kFillVCenterTile)
                    << int(mode) << " " << int(fill) << " " << opaque;
                // A state that makes no claim may still happen to cover everything, so its picture
                // is not examined.
                if (!covers) continue;
                ++covering;
                // 31 x 17 is no multiple of the 12 x 10 image, so tiling needs cut-off tiles at
                // the right and bottom and stretching has to scale unevenly.
                Target target(31, 17);
                ASSERT_TRUE(state->Draw(target.Canvas(), TRect{0, 0, 31, 17}));
                for (int y = 0; y < 17; ++y)
                    for (int x = 0; x < 31; ++x)
                        ASSERT_NE(target.At(x, y) & kRgb, kBack & kRgb) << x << "," << y;
            }
        }
    }
    // Guards the loop itself: if CoversOpaquely never returned true, the pixel checks would never
    // run.
    EXPECT_GT(covering, 0);
}

// Each case describes one direction through `from`; the other direction is as long as the image
// and is therefore shown one to one.
TEST(SkinStateImages, PartlyTiledFillsRepeatTheMiddleBetweenTheOuterColumnsOrRows) {
    struct Case {
        std::uint8_t mode;
        int width, height;
        TBorderMargins margins;
        // The source column (row) each target column (row) shows.
        std::function<int(int)> from;
    };
    const Case cases[] = {
        // 30-pixel image, 95 pixels: eight middle tiles from 10; the right column covers 85-94.
        {kFillHCenterTile,
         95,
         30,
         {10, 0, 10, 0},
         [](int x) { return x < 10    ? x
                            : x >= 85 ? x - 65
                                      : 10 + (x - 10) % 10; }},
        // 30-pixel image, middle 10 high, 47 pixels: tiles at 8, 18, 28; bottom row 35-46.
        {kFillVCenterTile,
         30,
         47,
         {0, 8, 0, 12},
         [](int y) { return y < 8     ? y
                            : y >= 35 ? y - 17
                                      : 8 + (y - 8) % 10; }},
    };
    const QString image = AddImage(u"tile30.bmp"_qs, 30, 30, Source);
    for (const Case& c : cases) {
        SkinPart skin(image);
        skin.part->FillMode = c.mode;
        TSkinItemState* state = skin.Add(TRect{0, 0, 30, 30});
        // With a 30-pixel image the margins 10 and 10 leave a middle of 10 columns, and 8 and 12
        // leave a middle of 10 rows. Using the same margins for the destination keeps the outer
        // strips unscaled.
        state->SourceMargins = c.margins;
        state->DestMargins = c.margins;
        // The target is one pixel larger on every side than the rectangle drawn, so drawing past
        // an edge shows up in the rim.
        Target target(c.width + 2, c.height + 2);
        state->Draw(target.Canvas(), TRect{1, 1, 1 + c.width, 1 + c.height});
        const bool across = c.mode == kFillHCenterTile;
        EXPECT_EQ(
            target.Rgb(),
            Expected(
                c.width + 2, c.height + 2,
                [&](int x, int y) { return x >= 1 && y >= 1 && x <= c.width && y <= c.height; },
                [&](int x, int y) {
                    // Subtracting 1 undoes the rectangle's offset. For 95 pixels, column 84 still
                    // shows the last middle tile, source 10 + 74 % 10 = 14, and column 85 is the
                    // first of the right margin, source 20.
                    return across ? Source(c.from(x - 1), y - 1) : Source(x - 1, c.from(y - 1));
                }))
            << int(c.mode);
    }
}

// Without a clip whole tiles are drawn, so the picture grows past the rectangle; callers who need
// the exact rectangle have to pass it as the clip.
TEST(SkinStateImages, TilesRepeatPastTheRectangleUnlessClipped) {
    SkinPart skin(AddImage(u"tile16.bmp"_qs, 16, 16, Source));
    skin.part->FillMode = kFillTile;
    TSkinItemState* state = skin.Add(TRect{0, 0, 16, 16});
    const TRect rect{2, 2, 42, 22};
    for (const bool clipped : {false, true}) {
        Target target(60, 40);
        EXPECT_TRUE(state->Draw(target.Canvas(), rect, false, false, clipped ? &rect : nullptr));
        // The rectangle is 40 x 20, so three tiles across reach 2 + 48 = 50 and two down reach 2 +
        // 32 = 34.
        const int right = clipped ? 42 : 50;  // three columns and two rows of tiles
        const int bottom = clipped ? 22 : 34;
        EXPECT_EQ(
            target.Rgb(),
            Expected(
                60, 40, [&](int x, int y) { return x >= 2 && y >= 2 && x < right && y < bottom; },
                [](int x, int y) { return Source((x - 2) % 16, (y - 2) % 16); }))
            << clipped;
        // The clip is the call's own: the context is unclipped again afterwards.
        RECT box{};
        // The box is as wide as the whole target again; a clip left behind would report 42.
        GetClipBox(target.Canvas()->Handle(), &box);
        EXPECT_EQ(box.right, 60);
    }
}

// A tiled fill drawn the plain way: every tile (and the outer columns or rows) with its own call
// of the bitmap helper, clipped to `clip`.
bool DrawEveryTile(HDC dc, TSkinItemState& state, const TRect& rect, const TRect* clip,
                   int pieces) {
    // Reads the same fields of the state and its part that the state's own Draw has to honour, so
    // this function serves as the reference for the random test.
    const TSkinItemPart& part = *state.Part;
    const TRect source = state.GetFrameRect(0);
    // Reorders the fields: TSkinMargins is filled as left, right, top, bottom, whereas
    // TBorderMargins lists left, top, right, bottom.
    const auto margins = [](const TBorderMargins& m) {
        return TSkinMargins{m.Left, m.Right, m.Top, m.Bottom};
    };
    // `selector` names the piece of the image to draw. Full tiling passes the caller's `pieces`
    // through; the partly tiled fills use 3, 4, 5 for left, middle and right and 6, 7, 8 for top,
    // middle and bottom.
    const auto draw = [&](const TRect& target, int selector) {
        return DrawSkinBitmapHandle(dc, target, state.GetBitmap()->Handle(), source,
                                    margins(state.SourceMargins), margins(state.DestMargins),
                                    part.Opaque ? kSkinOpaque : part.TransparentMode,
                                    part.TransparentColor, BYTE(selector), clip);
    };
    // The saved state brings back the caller's clipping at the end. IntersectClipRect can only
    // narrow what is already selected, so a clip region set by the caller stays in force too.
    const int level = SaveDC(dc);
    if (clip != nullptr) IntersectClipRect(dc, clip->left, clip->top, clip->right, clip->bottom);
    const int width = source.right - source.left;
    const int height = source.bottom - source.top;
    bool result = false;
    if (part.FillMode == kFillTile) {
        const std::vector<TRect> tiles = SkinTileRects(rect, width, height);
        // No tiles means nothing was drawn, which counts as failure.
        result = !tiles.empty();
        // The call stands before the `&&`, so the remaining tiles are still drawn after one has
        // failed.
        for (const TRect& tile : tiles) result = draw(tile, pieces) && result;
    } else {
        const bool across = part.FillMode == kFillHCenterTile;
        const TBorderMargins& s = state.SourceMargins;
        const TBorderMargins& d = state.DestMargins;
        // The first outer column or row goes down first, and its result is ignored, as are those
        // of the middle tiles.
        draw(rect, across ? 3 : 6);
        // The tile size comes from the source margins, but the tiles' positions come from the
        // destination margins; the two differ when the outer strips are scaled.
        for (const TRect& tile : SkinMiddleTileRects(
                 rect, across, across ? width - s.Left - s.Right : height - s.Top - s.Bottom,
                 across ? d.Left : d.Top, across ? d.Right : d.Bottom))
            draw(tile, across ? 4 : 7);
        // Drawn last so that it covers the part of the extra middle tile that reaches into the
        // second margin. Its result alone is the result of a partly tiled fill.
        result = draw(rect, across ? 5 : 8);
    }
    RestoreDC(dc, level);
    return result;
}

// Random tiled fills (sizes, margins, pieces, transparency, image and target depths, rectangles
// partly outside the target, clip rectangles, clip regions of several rectangles, window
// origins) drawn by the state and tile by tile give the same bytes and the same result.
TEST(SkinStateImages, TiledFillsGiveWhatDrawingEveryTileGives) {
    // The fixed seed makes a failing round repeatable with the same compiler and library. Each
    // pick advances the one generator, so adding or moving a pick changes all the rounds after it.
    std::mt19937 random(20261214);
    const auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const std::uint8_t fills[] = {kFillTile, kFillHCenterTile, kFillVCenterTile};
    for (int round = 0; round < 1000; ++round) {
        const int imageWidth = pick(1, 18);
        const int imageHeight = pick(1, 18);
        // The state's rectangle starts at this offset inside a larger image, so source coordinates
        // do not simply begin at zero.
        const int offsetX = pick(0, 3);
        const int offsetY = pick(0, 3);
        // One round in four on average takes mode 1 or 2; the others are opaque.
        const std::uint8_t mode = pick(0, 3) == 0 ? pick(1, 2) : kSkinOpaque;
        // Alpha mode needs the fourth byte, so it forces a 32-bit image; the other modes try both
        // depths.
        const TPixelFormat imageFormat = mode == kSkinAlpha || pick(0, 1) == 0 ? pf32bit : pf24bit;
        const ColourAt pixel = [&](int, int) {
            // About one pixel in five gets the key colour in keyed rounds, so that tiles have
            // holes the background shows through.
            if (mode == kSkinKeyed && pick(0, 4) == 0) return kKey;
            // Alpha stays random only in alpha mode; elsewhere it is set to 255.
            return Colour(random()) | (mode == kSkinAlpha ? 0 : 0xFF000000u);
        };
        // The cache is shared, so the round number in the name gives every round an image of its
        // own.
        SkinPart skin(AddImage(QStringLiteral("random%1.bmp").arg(round), imageWidth + offsetX,
                               imageHeight + offsetY, pixel, imageFormat),
                      mode);
        skin.part->FillMode = fills[pick(0, 2)];
        skin.part->Opaque = mode != kSkinOpaque && pick(0, 3) == 0;
        TSkinItemState* state =
            skin.Add(TRect{offsetX, offsetY, offsetX + imageWidth, offsetY + imageHeight});
        // Each margin can be one more than half the image, so two together may exceed it: a width
        // of 4 allows 3 + 3. The middle is then zero or negative and both ways of drawing must
        // still agree.
        SetMargins(state->SourceMargins, pick(0, imageWidth / 2 + 1), pick(0, imageHeight / 2 + 1),
                   pick(0, imageWidth / 2 + 1), pick(0, imageHeight / 2 + 1));
        // Equal margins leave the outer strips unscaled; independent ones make them stretch or
        // shrink.
        if (pick(0, 1) == 0) {
            state->DestMargins = state->SourceMargins;
        } else {
            SetMargins(state->DestMargins, pick(0, imageWidth), pick(0, imageHeight),
                       pick(0, imageWidth), pick(0, imageHeight));
        }
        // Zero, the value for a draw without a chosen piece, is used in about three rounds of
        // four; the others ask for one of the pieces 1 to 8.
        const int pieces = pick(0, 3) == 0 ? pick(1, 8) : 0;
        const int targetWidth = pick(1, 90);
        const int targetHeight = pick(1, 60);
        const TPixelFormat targetFormat = pick(0, 3) == 0 ? pf24bit : pf32bit;
        const auto background = [&random](int, int) { return Colour(random()); };
        const std::unique_ptr<TBitmap> first =
            MakeBitmap(targetWidth, targetHeight, targetFormat, background);
        // Copied pixel by pixel from the first bitmap, because calling `background` again would
        // give different random colours.
        const std::unique_ptr<TBitmap> second =
            MakeBitmap(targetWidth, targetHeight, targetFormat,
                       [&](int x, int y) { return PixelOf(*first, x, y); });
        // The start ranges from twelve pixels before the target to just past its end, so some
        // rectangles lie partly or wholly outside.
        const int left = pick(-12, targetWidth);
        const int top = pick(-12, targetHeight);
        const TRect rect{left, top, left + pick(1, 100), top + pick(1, 70)};
        const int clipLeft = pick(-5, targetWidth);
        const int clipTop = pick(-5, targetHeight);
        // Width and height may be zero, so an empty clip is among the cases.
        const TRect clipRect{clipLeft, clipTop, clipLeft + pick(0, 80), clipTop + pick(0, 60)};
        const TRect* clip = pick(0, 2) == 0 ? &clipRect : nullptr;
        const bool region = pick(0, 4) == 0;
        const POINT origin{pick(0, 3) == 0 ? pick(-20, 20) : 0,
                           pick(0, 3) == 0 ? pick(-20, 20) : 0};
        bool results[2] = {};
        // The same state draws into the first bitmap by itself and into the second through
        // DrawEveryTile, under the same origin and clip region.
        for (TBitmap* bitmap : {first.get(), second.get()}) {
            const HDC dc = bitmap->Canvas()->Handle();
            // The origin moves `rect` and `clip`, which are in logical coordinates. The region
            // below is in device units and stays where it is, so the two kinds of clipping shift
            // against each other.
            SetWindowOrgEx(dc, origin.x, origin.y, nullptr);
            if (region) {
                // Two separate rectangles of pixels: a clip of several rectangles.
                const HRGN clipRegion = CreateRectRgn(0, 0, targetWidth / 2, targetHeight);
                // Leaves a gap of two columns between the halves and starts one row lower, so the
                // combined region cannot collapse into a single rectangle when both halves have
                // pixels.
                const HRGN other = CreateRectRgn(targetWidth / 2 + 2, 1, targetWidth, targetHeight);
                CombineRgn(clipRegion, clipRegion, other, RGN_OR);
                // SelectClipRgn works with a copy, so both handles can be deleted right away.
                SelectClipRgn(dc, clipRegion);
                DeleteObject(other);
                DeleteObject(clipRegion);
            }
            // The comparison yields 0 for the first bitmap and 1 for the second, which serves as
            // the index.
            results[bitmap == second.get()] =
                bitmap == first.get()
                    ? state->Draw(bitmap->Canvas(), rect, false, false, clip, pieces)
                    : DrawEveryTile(dc, *state, rect, clip, pieces);
            // Clip and origin belong to the canvas's context and are put back before its pixels
            // are read.
            SelectClipRgn(dc, nullptr);
            SetWindowOrgEx(dc, 0, 0, nullptr);
        }
        std::vector<Colour> drawn;
        std::vector<Colour> expected;
        for (int y = 0; y < targetHeight; ++y)
            for (int x = 0; x < targetWidth; ++x) {
                drawn.push_back(PixelOf(*first, x, y));
                expected.push_back(PixelOf(*second, x, y));
            }
        // Compares all bytes, including alpha in 32-bit targets, and stops at the first differing
        // round, whose number is printed.
        ASSERT_EQ(drawn, expected) << "round " << round;
        ASSERT_EQ(results[0], results[1]) << "round " << round;
    }
}

// Only a normal state is added. Asking the part for the disabled one then yields a state with
// Grayscale set, which draws a grey copy of the normal picture and has to leave the same pixels
// out.
TEST(SkinStateImages, TheAutomaticDisabledStateIsAGreyCopyThatKeepsKeyAndAlpha) {
    // Key pixels in the bottom-left corner (the grey copy's own transparent colour) and a column.
    const ColourAt keyed = [](int x, int y) { return x == 0 || x == 5 ? kKey : Source(x, y); };
    // Alpha is either 0 or 255, so every pixel is wholly absent or wholly grey and no blending
    // enters the expected picture.
    const ColourAt translucent = [](int x, int y) {
        return (Source(x, y) & kRgb) | (x < 3 ? 0u : 0xFF000000u);
    };
    struct Case {
        QString image;
        std::uint8_t mode;
        TPixelFormat format;
        ColourAt colour;
    };
    const Case cases[] = {
        {u"grey-keyed.bmp"_qs, kSkinKeyed, pf24bit, keyed},
        {u"grey-alpha.bmp"_qs, kSkinAlpha, pf32bit, translucent},
    };
    const auto grey = [](Colour c) {
        // The weights 77, 150 and 29 add up to 256, so white stays 255, and 128 rounds the shift.
        // Source(1, 0) is red 10, green 5, blue 64: 770 + 750 + 1856 + 128 = 3504, and 3504 >> 8 =
        // 13.
        const Colour g =
            ((c >> 16 & 0xFF) * 77 + (c >> 8 & 0xFF) * 150 + (c & 0xFF) * 29 + 128) >> 8;
        return g << 16 | g << 8 | g;
    };
    for (const Case& c : cases) {
        SkinPart skin(AddImage(c.image, 8, 6, c.colour, c.format), c.mode);
        skin.Add(TRect{0, 0, 8, 6});
        TSkinItemState* state = skin.part->SelectState(false, false, false, false);
        ASSERT_NE(state, nullptr);
        ASSERT_TRUE(state->Grayscale);
        // The target has the image's size, so pixels correspond one to one and no scaling can mix
        // colours into the key.
        Target target(8, 6);
        EXPECT_TRUE(state->Draw(target.Canvas(), TRect{0, 0, 8, 6}));
        EXPECT_EQ(target.Rgb(), Expected(
                                    8, 6,
                                    [&](int x, int y) {
                                        // Keyed images are left out by colour and alpha images by
                                        // an alpha of 0; in both cases the background must remain.
                                        return c.mode == kSkinKeyed ? c.colour(x, y) != kKey
                                                                    : c.colour(x, y) >> 24 != 0;
                                    },
                                    [&](int x, int y) { return grey(c.colour(x, y)); }))
            << c.image.toStdString();
    }
}

// GetBitmap hands out the engine's cached bitmap itself, so a change to its alpha is visible to
// everything that uses the image. The test follows one bitmap through several states to see which
// of them change it.
TEST(SkinStateImages, TheImageRectangleIsCheckedAndItsAlphaMadeOpaqueOnce) {
    const QString image = AddImage(
        u"alpha-fix.bmp"_qs, 8, 4, [](int x, int y) { return Source(x, y) & kRgb; }, pf32bit);
    SkinPart skin(image);
    TSkinItemState* inside = skin.Add(TRect{0, 0, 4, 4});
    // Its right edge is 9 in an image 8 pixels wide, so the rectangle does not fit; the state
    // counts as empty and is not cut to size.
    TSkinItemState* outside = skin.Add(TRect{4, 0, 9, 4});
    TBitmap* bitmap = inside->GetBitmap();
    ASSERT_NE(bitmap, nullptr);
    // The image was made with alpha 0 throughout; the opaque state raises it to 255 within columns
    // 0 to 3.
    EXPECT_EQ(PixelOf(*bitmap, 3, 3) >> 24, 255u);
    EXPECT_EQ(PixelOf(*bitmap, 4, 0) >> 24, 0u);  // only the state's own rectangle
    // A rectangle that does not fit still yields the image, but width 0, and Draw refuses it.
    EXPECT_EQ(outside->GetBitmap(), bitmap);
    EXPECT_EQ(outside->GetWidth(), 0);
    EXPECT_TRUE(outside->IsEmpty());
    Target target(8, 4);
    EXPECT_FALSE(outside->Draw(target.Canvas(), TRect{0, 0, 8, 4}));

    SkinPart alpha(image, kSkinAlpha);
    // An alpha-mode state must leave alpha as it is, or the fully transparent pixels would turn
    // opaque. `bitmap` can be checked because this part names the same cached image.
    alpha.Add(TRect{4, 0, 8, 4})->GetBitmap();
    EXPECT_EQ(PixelOf(*bitmap, 5, 0) >> 24, 0u);

    SkinPart missing(u"no-such-image.bmp"_qs);
    EXPECT_EQ(missing.Add(TRect{0, 0, 4, 4})->GetBitmap(), nullptr);
}

// Shape states: a 12 x 10 white picture, '#' the pen (black), 'r' the brush (red), 's' shadows.
std::vector<std::string> Letters(Target& target) {
    // Turning the pixels into letters makes a failed comparison print both pictures legibly; an
    // unexpected colour becomes '?' and cannot match.
    std::vector<std::string> rows;
    for (int y = 0; y < target.bitmap->Height(); ++y) {
        std::string row;
        for (int x = 0; x < target.bitmap->Width(); ++x) {
            switch (target.At(x, y) & kRgb) {
                case 0xFFFFFF:
                    row += '.';
                    break;
                case 0x000000:
                    row += '#';
                    break;
                case 0xFF0000:
                    row += 'r';
                    break;
                case 0x808080:
                    row += 's';
                    break;
                case 0x00FF00:
                    row += 'g';
                    break;
                default:
                    row += '?';
            }
        }
        rows.push_back(row);
    }
    return rows;
}

// Each picture is 10 x 9 and the state's rectangle is (2, 2, 8, 6). The cases vary which sides are
// framed, whether pen and brush are set, and the shadow.
TEST(SkinStateShapes, BoxesFramesShadowsAndLines) {
    using Rows = std::vector<std::string>;
    struct Case {
        const char* name;
        std::uint8_t type;
        bool pen, brush;
        TSkinFrames frame;
        TSkinShadow shadow;
        Rows picture;
    };
    const TSkinShadow none;
    // Moves the shadow by (2, 1): the state occupies columns 2 to 7 and rows 2 to 5, so the shadow
    // covers columns 4 to 9 and rows 3 to 6 and shows where the state does not hide it.
    TSkinShadow offset;
    offset.Style = kShadowOffset;
    offset.X = 2;
    offset.Y = 1;
    offset.Color = clGray;
    // The first offset is left unset, and the expected picture shows no shadow at all: the second
    // shadow is not drawn without the first.
    TSkinShadow doubleOnlySecond;
    doubleOnlySecond.Style = kShadowDouble;
    doubleOnlySecond.X2 = 3;
    doubleOnlySecond.Y2 = 3;
    doubleOnlySecond.Color2 = clGray;
    // Both offsets count from the state itself. Its fill covers columns 2 to 6, so the first
    // shadow covers 3 to 7 and the second 5 to 9. In row 5 lime lies over grey, so the second
    // shadow is drawn before the first.
    TSkinShadow doubled = doubleOnlySecond;
    doubled.X = 1;
    doubled.Y = 1;
    doubled.Color = clLime;
    const TSkinFrames all;
    // The sides are listed as left, top, right, bottom.
    const TSkinFrames leftOnly{true, false, false, false};
    const TSkinFrames topAndRight{false, true, true, false};
    const Case cases[] = {
        // The outline takes in the pixels right of and below the rectangle (2, 2, 8, 6).
        {"box",
         kStateBox,
         true,
         true,
         all,
         none,
         {"..........", "..........", "..#######.", "..#rrrrr#.", "..#rrrrr#.", "..#rrrrr#.",
          "..#######.", "..........", ".........."}},
        {"left side only",
         kStateBox,
         true,
         true,
         leftOnly,
         none,
         {"..........", "..........", "..#rrrrr..", "..#rrrrr..", "..#rrrrr..", "..#rrrrr..",
          "..........", "..........", ".........."}},
        {"top and right",
         kStateBox,
         true,
         false,
         topAndRight,
         none,
         {"..........", "..........", "..######..", ".......#..", ".......#..", ".......#..",
          "..........", "..........", ".........."}},
        // Shadow passes moved right and down leave out those edges, and so does the state.
        {"offset shadow",
         kStateBox,
         true,
         true,
         all,
         offset,
         {"..........", "..........", "..######..", "..#rrrr#ss", "..#rrrr#ss", "..######ss",
          "....ssssss", "..........", ".........."}},
        {"double with only the second offset",
         kStateBox,
         true,
         true,
         all,
         doubleOnlySecond,
         {"..........", "..........", "..#######.", "..#rrrrr#.", "..#rrrrr#.", "..#rrrrr#.",
          "..#######.", "..........", ".........."}},
        // A null pen fills one pixel less; the passes moved right and down do not take it back.
        {"double",
         kStateBox,
         false,
         true,
         all,
         doubled,
         {"..........", "..........", "..rrrrr...", "..rrrrrg..", "..rrrrrg..", "...gggggss",
          ".....sssss", ".....sssss", ".........."}},
        {"horizontal line",
         kStateHorizontalLine,
         true,
         true,
         all,
         none,
         {"..........", "..........", "..######..", "..........", "..........", "..........",
          "..........", "..........", ".........."}},
        {"vertical line",
         kStateVerticalLine,
         true,
         false,
         all,
         none,
         {"..........", "..........", "..#.......", "..#.......", "..#.......", "..#.......",
          "..........", "..........", ".........."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Braces are needed here: with parentheses the line would declare a function instead of an
        // object. Shape states draw without an image.
        SkinPart skin{QString()};
        TSkinItemState* state = skin.Add(TRect{0, 0, 0, 0}, c.type);
        // A colour is set only where the case asks for it, so the other cases test a state whose
        // pen or brush was never given.
        if (c.pen) state->Pen.Color = clBlack;
        if (c.brush) state->Brush.Color = clRed;
        state->Frame = c.frame;
        state->Shadow = c.shadow;
        Target target(10, 9, 0xFFFFFFFF);
        // Draw returns false for shapes even though they are drawn, so its result does not tell
        // whether pixels changed.
        EXPECT_FALSE(state->Draw(target.Canvas(), TRect{2, 2, 8, 6}));
        EXPECT_EQ(Letters(target), c.picture);
    }
}

// Two states draw into separate rows of one target, so each row shows one style by itself.
TEST(SkinStateShapes, PenStylesAndHatchesOfTheModelReachThePlatform) {
    SkinPart skin{QString()};
    TSkinItemState* line = skin.Add(TRect{0, 0, 0, 0}, kStateHorizontalLine);
    line->Pen.Color = clBlack;
    line->Pen.Style = kPenAlternate;
    TSkinItemState* hatched = skin.Add(TRect{0, 0, 0, 0}, kStateBox);
    hatched->Brush.Color = clRed;
    hatched->Brush.Style = bsVertical;
    // With no side framed, only the hatch can mark the row.
    hatched->Frame = TSkinFrames{false, false, false, false};
    Target target(10, 9, 0xFFFFFFFF);
    line->Draw(target.Canvas(), TRect{0, 0, 9, 1});
    hatched->Draw(target.Canvas(), TRect{0, 2, 10, 3});
    const std::vector<std::string> rows = Letters(target);
    // The alternate style sets every other pixel, beginning with the line's first.
    EXPECT_EQ(rows[0], "#.#.#.#.#.");
    EXPECT_EQ(rows[2], "....r.....");  // a vertical hatch every eight pixels, the gaps left alone
}

// Both states fill with plain colours, so the picture is described completely by the column where
// red gives way to white.
TEST(SkinProgressBar, TheFilledStateCoversTheFilledWidthAndTheEmptyOneTheRest) {
    SkinPart skin{QString()};
    TSkinItemState* empty = skin.Add(TRect{0, 0, 0, 0}, kStateBox);
    empty->Brush.Color = clWhite;
    TSkinItemState* full = skin.Add(TRect{0, 0, 0, 0}, kStateBox);
    full->Brush.Color = clRed;
    struct Case {
        int position, minimum, maximum, spaceLeft, spaceRight;
        int split;  // the first column of the empty state
    };
    // Spaces narrow the range in which the split moves: with 10 on each side, half of the
    // remaining 80 pixels is 40, and 10 + 40 = 50. In the last case an empty range counts as full,
    // so the split is 10 + (100 - 10 - 6) = 94.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 100},
        {40, 0, 100, 0, 0, 40},
        {250, 0, 100, 0, 0, 100},
        {-9, 0, 100, 0, 0, 0},
        {1800000, 0, 7200000, 0, 0, 25},
        {50, 0, 100, 10, 10, 50},
        {0, 0, 100, 10, 10, 10},
        {0, 0, 0, 10, 6, 94},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        // The left space is read from the empty state and the right one from the filled state.
        // Both are set in every round, because the two states are shared by all cases.
        empty->Spaces.Left = c.spaceLeft;
        full->Spaces.Right = c.spaceRight;
        // Black is neither state's colour, so a column that no state painted would fail the
        // comparison.
        Target target(100, 4, 0xFF000000);
        DrawSkinProgress(target.Canvas(), TRect{0, 0, 100, 4}, skin.part, c.position, c.minimum,
                         c.maximum, false);
        // The spaces do not stay unpainted: with position 0 and a left space of 10, the first ten
        // columns are still red.
        EXPECT_EQ(target.Rgb(), Expected(
                                    100, 4, [&](int x, int) { return x < c.split; },
                                    [](int, int) { return 0xFF0000u; }, 0xFFFFFF));
    }
}

// The text is drawn in two fonts that change where the fill ends. The checks look at the blue
// channel alone, so they hold whether or not the text is smoothed.
TEST(SkinProgressBar, TheTextTakesEachSidesFontAndEndsWhereTheFillEnds) {
    SkinPart skin{QString()};
    TSkinItemState* empty = skin.Add(TRect{0, 0, 0, 0}, kStateBox);
    empty->Brush.Color = clWhite;
    empty->Font.Color = clBlue;
    TSkinItemState* full = skin.Add(TRect{0, 0, 0, 0}, kStateBox);
    full->Brush.Color = clRed;
    full->Font.Color = clLime;
    Target target(60, 20, 0xFF000000);
    // Position 5 of 10 fills half of the 60 pixels, so the fill and its font end at column 30.
    DrawSkinProgress(target.Canvas(), TRect{0, 0, 60, 20}, skin.part, 5, 0, 10, true);
    int filledInk = 0;
    int emptyInk = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 60; ++x) {
            const Colour c = target.At(x, y) & kRgb;
            // A pixel on the filled side that is not pure red is text. Lime and red both have blue
            // 0, so any mixture of them does too; blue here would mean that the other side's font
            // crossed the boundary.
            if (x < 30 && c != 0xFF0000) {
                ++filledInk;
                EXPECT_EQ(c & 0xFF, 0u) << x << "," << y;  // lime over red: no blue
            }
            // On the empty side both the text and the white ground have blue 255, so smoothed
            // edges keep it as well.
            if (x >= 30 && c != 0xFFFFFF) {
                ++emptyInk;
                EXPECT_EQ(c & 0xFF, 0xFFu) << x << "," << y;  // blue over white keeps blue
            }
        }
    }
    // Both sides need some text, or the channel checks above would pass without testing anything.
    EXPECT_GT(filledInk, 0);
    EXPECT_GT(emptyInk, 0);
}

// With a null part the bar falls back to a plain drawing: a one-pixel frame in a system colour,
// blue for the filled part and white for the rest.
TEST(SkinProgressBar, WithoutSkinStatesAPlainBarIsFramedAndFilledBlue) {
    Target target(12, 5, 0xFF000000);
    DrawSkinProgress(target.Canvas(), TRect{0, 0, 12, 5}, nullptr, 50, 0, 100, false);
    const Colour frame = GetSysColor(COLOR_WINDOWFRAME);
    // COLORREF holds red in the low byte, while Colour holds blue there, so the channels have to
    // be swapped before comparing.
    const auto rgb = [](COLORREF c) {
        return Colour(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c);
    };
    for (int x = 0; x < 12; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(target.At(x, 0) & kRgb, rgb(frame));
        // The frame takes columns 0 and 11, which leaves ten inside: 1 to 5 are filled and 6 to 10
        // are empty.
        const Colour inner = x == 0 || x == 11 ? rgb(frame) : x <= 5 ? 0x0000FFu : 0xFFFFFFu;
        EXPECT_EQ(target.At(x, 2) & kRgb, inner);  // f = 10 * 50 / 100 = 5
    }
}

// The key colour cuts holes into the region. Its data is worked out from the image once, kept in
// the state, and rescaled for each size asked for.
TEST(SkinRegions, TheRegionDataIsKeptAndRescaledWithTheMargins) {
    // Key colour in the top-left and bottom-right 2 x 2 corners.
    const ColourAt corners = [](int x, int y) {
        return (x < 2 && y < 2) || (x >= 18 && y >= 8) ? kKey : Source(x, y);
    };
    SkinPart skin(AddImage(u"region.bmp"_qs, 20, 10, corners), kSkinKeyed);
    TSkinItemState* state = skin.Add(TRect{0, 0, 20, 10});
    // The margins enclose both key corners, so these keep their 2 x 2 size at any scale. At 40 x
    // 20 the hole at the bottom right starts at (38, 18) and (2, 0) is still inside; plain
    // doubling would make the holes 4 x 4 and put that point outside.
    SetMargins(state->SourceMargins, 5, 4, 5, 4);
    SetMargins(state->DestMargins, 5, 4, 5, 4);
    struct Case {
        int width, height;
        std::vector<std::pair<int, int>> in, out;
    };
    const Case cases[] = {
        {20, 10, {{2, 0}, {0, 2}, {17, 9}, {19, 7}}, {{0, 0}, {1, 1}, {18, 8}, {19, 9}, {20, 5}}},
        {40, 20, {{2, 0}, {0, 2}, {37, 19}, {39, 17}}, {{1, 1}, {38, 18}, {39, 19}, {40, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const HRGN region = state->CreateRegion(c.width, c.height);
        ASSERT_NE(region, nullptr);
        for (const auto& [x, y] : c.in) EXPECT_TRUE(PtInRegion(region, x, y)) << x << "," << y;
        for (const auto& [x, y] : c.out) EXPECT_FALSE(PtInRegion(region, x, y)) << x << "," << y;
        // The region belongs to the caller, who has to delete it.
        DeleteObject(region);
    }
    const RGNDATA* kept = state->RegionData;
    ASSERT_NE(kept, nullptr);
    // A new size must not rebuild the data: the pointer is the same after the call as before it.
    DeleteObject(state->CreateRegion(30, 12));
    EXPECT_EQ(state->RegionData, kept);
    // An image state with an empty rectangle has no region, so callers must be ready for null.
    EXPECT_EQ(skin.Add(TRect{0, 0, 0, 0})->CreateRegion(20, 10), nullptr);
}

// Each slice is drawn through the canvas as a graphic, stretched to double width, and then copied
// into a bitmap, where no stretching takes place.
TEST(SkinSlices, KeyedAndAlphaSlicesDrawStretchedAndCopyIntoBitmaps) {
    const ColourAt keyed = [](int x, int y) { return x == 5 ? kKey : Source(x, y); };
    // Alpha 0 in column 4, 128 in column 5 and 255 elsewhere.
    const ColourAt translucent = [](int x, int y) {
        const Colour alpha = x == 4 ? 0u : x == 5 ? 128u : 255u;
        return (Source(x, y) & kRgb) | alpha << 24;
    };
    struct Case {
        QString image;
        TPixelFormat format;
        TColor key;
        ColourAt colour;
    };
    const Case cases[] = {
        {u"slice-keyed.bmp"_qs, pf24bit, clFuchsia, keyed},
        {u"slice-alpha.bmp"_qs, pf32bit, clDefault, translucent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image.toStdString());
        TSkinItem item(SkinEngine(), nullptr);
        item.Graphic.Name = AddImage(c.image, 10, 4, c.colour, c.format);
        item.Graphic.Engine = SkinEngine();
        TSkinItemSlice slice(&item);
        // The slice is 4 x 2 pixels and includes the special columns 4 and 5, the latter holding
        // the key colour or the half-transparent pixels.
        slice.SourceRect = TRect{4, 1, 8, 3};
        slice.TransparentColor = c.key;
        Target target(10, 4);
        target.Canvas()->StretchDraw(TRect{1, 1, 9, 3}, &slice);  // twice as wide
        for (int x = 0; x < 10; ++x) {
            const Colour drawn = target.At(x, 1);
            // Pixels beside the destination are compared with alpha included, because nothing may
            // have touched them.
            if (x < 1 || x >= 9) {
                EXPECT_EQ(drawn, kBack);
                continue;
            }
            // Two target columns share one source column: x = 1 and 2 show column 4, x = 3 and 4
            // show column 5.
            const int sx = 4 + (x - 1) / 2;
            const Colour f = c.colour(sx, 1);
            if (c.key == clFuchsia) {
                EXPECT_EQ(drawn & kRgb, sx == 5 ? kBack & kRgb : f & kRgb) << x;
                continue;
            }
            const Colour a = f >> 24;
            // For column 5, a = 128 and red is 38 over 32: (4864 + 4096 + 128) >> 8 = 35. Alpha
            // goes through the same formula, 128 over 255 giving 192. An alpha of 255 is handled
            // apart because the formula would still let 1/256 of the background in.
            Colour mixed = 0;  // (F * a + D * (256 - a) + 128) >> 8 on all four bytes
            for (int shift = 0; shift < 32; shift += 8) {
                const Colour channel =
                    ((f >> shift & 0xFF) * a + (kBack >> shift & 0xFF) * (256 - a) + 128) >> 8;
                mixed |= (a == 255 ? f >> shift & 0xFF
                          : a == 0 ? kBack >> shift & 0xFF
                                   : channel)
                         << shift;
            }
            EXPECT_EQ(drawn, mixed) << x;
        }
        TBitmap copy;
        slice.AssignTo(&copy);
        ASSERT_EQ(copy.Width(), 4);
        ASSERT_EQ(copy.Height(), 2);
        EXPECT_EQ(copy.PixelFormat(), c.format);
        // Pixel (1, 1) of the copy is source pixel (4 + 1, 1 + 1) = (5, 2), in the special column:
        // the copy keeps the key colour or the unblended colour.
        EXPECT_EQ(PixelOf(copy, 1, 1) & kRgb, c.colour(5, 2) & kRgb);
        if (c.key == clFuchsia) {
            EXPECT_EQ(copy.TransparentColor(), clFuchsia);
        }
        EXPECT_EQ(slice.AlphaFixed, c.key == clFuchsia);
    }
}

// Equality takes in the owning item as well as the slice's own fields, so the same Id and
// rectangle under another item make a different slice.
TEST(SkinSlices, EmptinessAndEquality) {
    TSkinItem item(SkinEngine(), nullptr);
    TSkinItem other(SkinEngine(), nullptr);
    TSkinItemSlice a(&item);
    a.Id = u"Arrow"_qs;
    a.SourceRect = TRect{0, 0, 4, 4};
    TSkinItemSlice b(&item);
    b.Assign(&a);
    EXPECT_TRUE(SkinSlicesEqual(&a, &b));
    b.SourceRect.right = 5;
    EXPECT_FALSE(SkinSlicesEqual(&a, &b));
    TSkinItemSlice c(&other);
    c.Id = a.Id;
    c.SourceRect = a.SourceRect;
    EXPECT_FALSE(SkinSlicesEqual(&a, &c));
    TBitmap bitmap;
    // A graphic of another class is simply unequal; the comparison accepts it without a cast by
    // the caller.
    EXPECT_FALSE(SkinSlicesEqual(&a, &bitmap));
    EXPECT_FALSE(a.Empty());
    // Zero width is enough to make a slice empty, although the height here is 5.
    a.SourceRect = TRect{3, 3, 3, 8};
    EXPECT_TRUE(a.Empty());
}

// A skin file and its image written into a folder and loaded through the engine.
TEST(SkinFiles, StatesAndSlicesOfALoadedSkinDrawFromTheEnginesImage) {
    // The folder and the files in it are removed when this object is destroyed, so the image and
    // the skin file must be loaded before the test ends.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Left half: a picture with a key-coloured first column; right half: key with a 2 x 2 dot.
    const ColourAt glyphs = [](int x, int y) {
        // The right half starts at column 6, so the dot at columns 8 and 9 lies at columns 2 and 3
        // of the slice cut from there.
        if (x < 6) return x == 0 ? kKey : Source(x, y);
        return x >= 8 && x < 10 && y >= 2 && y < 4 ? Source(x, y) : kKey;
    };
    MakeBitmap(12, 6, pf24bit, glyphs)->SaveToFile(folder.filePath(u"Glyphs.bmp"_qs));
    QFile file(folder.filePath(u"DrawFixture.xml"_qs));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Part 0 gives its state only a size, so the picture is taken from the image's top-left
    // corner. Part 1 is a shape and needs no image. The image name matches the file saved above.
    file.write(R"(<Skin><Item name="DrawFixture"><Graphic Name="Glyphs.bmp"/>
  <Part id="0" TransparentColor="clFuchsia" FillMode="center"><State Width="6" Height="6"/></Part>
  <Part id="1"><State type="horizontalline"><Pen Color="clBlack" Style="alternate"/></State></Part>
  <Slice Id="Dot" Left="6" Top="0" Width="6" Height="6" TransparentColor="clFuchsia"/>
</Item></Skin>)");
    // Closing flushes the text to disk; the engine reads the file by its path and could otherwise
    // find it incomplete.
    file.close();
    SkinEngine()->SetSkinFolder(folder.path());
    TSkinItem* item = SkinEngine()->FindItem(u"DrawFixture"_qs);
    ASSERT_NE(item, nullptr);

    Target target(10, 8);
    EXPECT_TRUE(
        item->GetStateFor(0, true, false, false)->Draw(target.Canvas(), TRect{0, 0, 10, 8}));
    EXPECT_EQ(target.Rgb(), Expected(
                                10, 8,
                                [&](int x, int y) {
                                    // The 6 x 6 picture is centred in 10 x 8, so it starts at ((10
                                    // - 6) / 2, (8 - 6) / 2) = (2, 1), and its key-coloured first
                                    // column lets the background through.
                                    return x >= 2 && x < 8 && y >= 1 && y < 7 &&
                                           glyphs(x - 2, y - 1) != kKey;
                                },
                                [](int x, int y) { return Source(x - 2, y - 1); }));

    // White to start with, because Letters shows the gaps of the alternate pen as '.' only on
    // white.
    Target line(6, 1, 0xFFFFFFFF);
    item->GetStateFor(1, true, false, false)->Draw(line.Canvas(), TRect{0, 0, 6, 1});
    EXPECT_EQ(Letters(line)[0], "#.#.#.");

    Target sliced(6, 6);
    // The file spells the Id "Dot" and the lookup asks for "dot", so slices are found regardless
    // of case.
    sliced.Canvas()->Draw(0, 0, item->GetSlice(u"dot"_qs));
    EXPECT_EQ(sliced.Rgb(),
              Expected(
                  6, 6, [](int x, int y) { return x >= 2 && x < 4 && y >= 2 && y < 4; },
                  [](int x, int y) { return Source(x + 6, y); }));
}

}  // namespace
