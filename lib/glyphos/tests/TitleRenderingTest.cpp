// Title drawing: characters in their fill, shadows displaced by direction and drawn under every
// character, borders around the glyph, and what leaves no trace. Coverage is compared with the
// glyph the font library draws, so anti-aliasing details do not matter.
#include <gtest/gtest.h>

#include <vector>

#include "CharacterImages.h"
#include "Glyphos.h"
#include "TestFonts.h"
#include "VanTitle.h"

using glyphostest::Font;
using glyphostest::PixelAt;

namespace {

struct Glyph {
    OwnedPicture image{PixCreate()};
    GlyphMetrics metrics{};
    Glyph(WCHAR ch, const TitleFont& font) {
        EXPECT_EQ(CGlyphos::ForTitles()->DrawGlyph(image.get(), ch, &font, &metrics), 1);
    }
    INT Width() const { return PixWidth(image.get()); }
    INT Height() const { return PixHeight(image.get()); }
    BYTE Alpha(INT column, INT row) const { return PixelAt(image.get(), column, row)[3]; }
};

std::vector<int> Bytes(PixImage* image, INT column, INT row) {
    const BYTE* pixel = PixelAt(image, column, row);
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

INT CountCovered(PixImage* image) {
    INT covered = 0;
    for (INT row = 0; row < PixHeight(image); ++row)
        for (INT column = 0; column < PixWidth(image); ++column)
            covered += PixelAt(image, column, row)[3] != 0;
    return covered;
}

}  // namespace

TEST(TitleRendering, DefaultTitleDrawsRedCharactersAtItsPosition) {
    CVanTitle title;
    title.SetText(u"l");
    OwnedPicture canvas = NewPicture(60, 60);
    title.Render(canvas.get(), 5, 7);
    EXPECT_FALSE(title.Changed());
    const Glyph glyph(u'l', Font(u"Arial", 30));
    for (INT row = 0; row < glyph.Height(); ++row) {
        for (INT column = 0; column < glyph.Width(); ++column) {
            const BYTE a = glyph.Alpha(column, row);
            const std::vector<int> expected =
                a ? std::vector<int>{0, 0, 255, a} : std::vector<int>{0, 0, 0, 0};
            EXPECT_EQ(Bytes(canvas.get(), 5 + column, 7 + row), expected) << column << "," << row;
        }
    }
    EXPECT_EQ(CountCovered(canvas.get()), CountCovered(glyph.image.get()));
}

TEST(TitleRendering, ShadowsAreDisplacedByDirection) {
    struct Case {
        INT direction, distance, dx, dy;
    };
    const Case cases[] = {{2, 5, 5, 0}, {1, 3, 2, -2}, {4, 4, 0, 4}, {7, 3, -2, -2}, {11, 6, 0, 0}};
    const Glyph glyph(u'l', Font(u"Arial", 30));
    for (const Case& c : cases) {
        CVanTitle title;
        title.SetText(u"l");
        const TitleFill none{0, 255, 255, 0, 255, 0};
        const TitleShadow shadow{1, 0x00FF00, 255, 0, c.distance, c.direction};
        ASSERT_EQ(title.SetFill(&none), 1);
        ASSERT_EQ(title.SetShadow(&shadow), 1);
        OwnedPicture canvas = NewPicture(60, 60);
        title.Render(canvas.get(), 10, 10);
        for (INT row = 0; row < glyph.Height(); ++row) {
            for (INT column = 0; column < glyph.Width(); ++column) {
                const BYTE a = glyph.Alpha(column, row);
                if (a == 0) continue;
                EXPECT_EQ(Bytes(canvas.get(), 10 + column + c.dx, 10 + row + c.dy),
                          (std::vector<int>{0, 255, 0, a}))
                    << "direction " << c.direction;
            }
        }
        EXPECT_EQ(CountCovered(canvas.get()), CountCovered(glyph.image.get())) << c.direction;
    }
}

TEST(TitleRendering, NoShadowFallsOnACharacter) {
    CVanTitle title;
    title.SetText(u"ll");
    const TitleFont font = Font(u"Liberation Sans", 60);
    ASSERT_EQ(title.SetFont(&font), 1);
    // Each shadow lands exactly on the character to its left.
    const TitleShadow shadow{1, 0x505050, 255, 0, 10, 6};
    ASSERT_EQ(title.SetShadow(&shadow), 1);
    OwnedPicture canvas = NewPicture(60, 70);
    title.Render(canvas.get(), 20, 0);
    // Inside the first bar (columns 4 to 6 are fully covered at this size) the fill is untouched.
    EXPECT_EQ(Bytes(canvas.get(), 20 + 5, 30), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(Bytes(canvas.get(), 10 + 5, 30), (std::vector<int>{0x50, 0x50, 0x50, 255}));
}

TEST(TitleRendering, BorderOutlinesTheGlyphAroundItsFill) {
    const Glyph glyph(u'l', Font(u"Liberation Sans", 60));
    const TitleFill red{1, 0x0000FF, 0x0000FF, 0, 255, 0};
    const TitleBorder white{1, 2, 0xFFFFFF, 0xFFFFFF, 0, 255, 0};
    OwnedPicture picture = MakeCharacterImage(glyph.image.get(), red, white);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(PixWidth(picture.get()), glyph.Width() + 4);
    ASSERT_EQ(PixHeight(picture.get()), glyph.Height() + 4);
    const INT row = glyph.metrics.ascent / 2;
    // The bar is fully covered from column 4 to 6 and empty left of column 3: the fill shows
    // inside, the outline two pixels to the left of the bar's edge.
    EXPECT_EQ(Bytes(picture.get(), 2 + 5, row), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(Bytes(picture.get(), 2 + 2, row), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(Bytes(picture.get(), 0, row)[3], 0);
}

TEST(TitleRendering, TransparentBorderStillMakesRoomAroundTheFill) {
    const Glyph glyph(u'l', Font(u"Liberation Sans", 60));
    const TitleFill red{1, 0x0000FF, 0x0000FF, 0, 255, 0};
    const TitleBorder clear{1, 4, 0xFFFFFF, 0xFFFFFF, 0, 0, 0};
    OwnedPicture picture = MakeCharacterImage(glyph.image.get(), red, clear);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(PixWidth(picture.get()), glyph.Width() + 8);
    ASSERT_EQ(PixHeight(picture.get()), glyph.Height() + 8);
    for (INT row = 0; row < PixHeight(picture.get()); ++row) {
        for (INT column = 0; column < PixWidth(picture.get()); ++column) {
            const bool inGlyph = column >= 4 && column < 4 + glyph.Width() && row < glyph.Height();
            const BYTE a = inGlyph ? glyph.Alpha(column - 4, row) : 0;
            EXPECT_EQ(PixelAt(picture.get(), column, row)[3], a) << column << "," << row;
        }
    }
}

TEST(TitleRendering, GradientFillRunsAcrossTheCharacter) {
    CVanTitle title;
    title.SetText(u"H");
    const TitleFont font = Font(u"Liberation Sans", 60);
    const TitleFill gradient{1, 0x0000FF, 0xFF0000, 2, 255, 0};
    ASSERT_EQ(title.SetFont(&font), 1);
    ASSERT_EQ(title.SetFill(&gradient), 1);
    OwnedPicture canvas = NewPicture(60, 60);
    title.Render(canvas.get(), 0, 0);
    const Glyph glyph(u'H', font);
    const INT row = glyph.metrics.ascent - 5;
    // From red on the left towards blue on the right, one channel giving way to the other.
    int lastRed = 256, covered = 0;
    for (INT column = 0; column < glyph.Width(); ++column) {
        if (glyph.Alpha(column, row) != 255) continue;
        const std::vector<int> pixel = Bytes(canvas.get(), column, row);
        EXPECT_NEAR(pixel[0] + pixel[2], 255, 1) << column;
        EXPECT_LT(pixel[2], lastRed) << column;
        lastRed = pixel[2];
        ++covered;
    }
    EXPECT_GT(covered, 4);
}

TEST(TitleRendering, WhatCannotDrawLeavesNoTrace) {
    CVanTitle title;
    title.SetText(u"\t\r");
    OwnedPicture canvas = NewPicture(20, 20);
    title.Render(canvas.get(), 0, 0);
    EXPECT_EQ(CountCovered(canvas.get()), 0);

    // A combining mark has no width: only the letter before it is drawn.
    CVanTitle accented;
    accented.SetText(u"l\u0301");
    OwnedPicture larger = NewPicture(40, 40);
    accented.Render(larger.get(), 0, 0);
    EXPECT_EQ(CountCovered(larger.get()),
              CountCovered(Glyph(u'l', Font(u"Arial", 30)).image.get()));

    CVanTitle waiting;
    waiting.SetText(u"A");
    waiting.Render(nullptr, 0, 0);
    EXPECT_TRUE(waiting.Changed()) << "nothing happens without a picture";
}

// A title drawn into a picture that holds only part of it draws there exactly what that part of
// the title drawn whole holds: characters, borders and shadows cut at the picture's edges alike,
// however far the title reaches beyond it.
TEST(TitleRendering, APictureHoldingPartOfATitleShowsThatPartOfTheWhole) {
    for (const INT direction : {3, 7}) {
        CVanTitle title;
        title.SetText(u"Wide\r\nlines, of text\r\nand more");
        const TitleFont font = Font(u"Liberation Sans", 40);
        const TitleFill gradient{1, 0x0000FF, 0xFF0000, 3, 230, 1};
        const TitleBorder border{1, 3, 0xFFFFFF, 0x00FF00, 2, 255, 1};
        const TitleShadow shadow{1, 0x505050, 200, 4, 9, direction};
        ASSERT_EQ(title.SetFont(&font), 1);
        ASSERT_EQ(title.SetFill(&gradient), 1);
        ASSERT_EQ(title.SetBorder(&border), 1);
        ASSERT_EQ(title.SetShadow(&shadow), 1);
        INT width = 0, height = 0;
        title.GetSize(&width, &height);
        const INT x = 20, y = 20;  // room for the shadow on every side
        OwnedPicture whole = NewPicture(width + 2 * x, height + 2 * y);
        title.Render(whole.get(), x, y);
        const struct {
            INT left, top, width, height;
        } parts[] = {{0, 0, 30, 30},
                     {45, 30, 40, 25},
                     {x + width - 12, y + 50, 40, 60},
                     {100, 0, 1, height + 2 * y},
                     {0, 77, width + 2 * x, 1},
                     {x + 3, y + height - 2, 90, 18}};
        for (const auto& part : parts) {
            OwnedPicture picture = NewPicture(part.width, part.height);
            title.SetChar(0, 0, u'W');  // changed, so that it lays itself out again
            title.Render(picture.get(), x - part.left, y - part.top);
            for (INT row = 0; row < part.height; ++row) {
                for (INT column = 0; column < part.width; ++column) {
                    ASSERT_EQ(Bytes(picture.get(), column, row),
                              Bytes(whole.get(), part.left + column, part.top + row))
                        << "direction " << direction << ", part at " << part.left << "," << part.top
                        << ": " << column << "," << row;
                }
            }
        }
    }
}
