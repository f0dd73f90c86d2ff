// The row blends against one-pixel formulas on rows of every length up to 67 and every vector
// width, the documented examples, and AlphaBlendDIB / BlendBitmapRect with their safe forms.
#include "ImagingFixtures.h"

#include "kqcontrols/ColorBlend.h"

#include <array>

using namespace imagingtest;

namespace {

using Pixel = std::uint32_t;

// Index 0 is the lowest byte, blue, and index 3 the alpha: C(0x80FF0000, 2) is 0xFF.
unsigned C(Pixel pixel, int index) {
    return (pixel >> (8 * index)) & 0xFF;
}

// The reverse of C. Each channel must already fit into 8 bits, or it would run into the next one;
// the formulas mask with 0xFF for that.
Pixel Make(const std::array<unsigned, 4>& channels) {
    return channels[0] | (channels[1] << 8) | (channels[2] << 16) | (channels[3] << 24);
}

// The formulas, one pixel at a time.
Pixel PlainRow(Pixel f, Pixel d) {
    // Source and destination are weighted with a and 255 - a and rounded one by one. For
    // 0x80FF0000 over 0xFF0000FF, red is (255 * 128 + 128) >> 8 = 128, blue is (255 * 127 + 128)
    // >> 8 = 127 and alpha is 64 + 127 = 191, together 0xBF80007F.
    const unsigned a = f >> 24;
    if (a == 0) return d;
    if (a == 255) return f;
    std::array<unsigned, 4> out{};
    for (int c = 0; c < 4; ++c)
        out[c] = (((C(f, c) * a + 128) >> 8) + ((C(d, c) * (255 - a) + 128) >> 8)) & 0xFF;
    return Make(out);
}
Pixel MMXRow(Pixel f, Pixel d) {
    // The weights are a and 256 - a here, and the sum is rounded once. The same two pixels give
    // blue (255 * 128 + 128) >> 8 = 128 and alpha (128 * 128 + 255 * 128 + 128) >> 8 = 192,
    // together 0xC0800080.
    const unsigned a = f >> 24;
    if (a == 0) return d;
    if (a == 255) return f;
    std::array<unsigned, 4> out{};
    for (int c = 0; c < 4; ++c) out[c] = ((C(f, c) * a + C(d, c) * (256 - a) + 128) >> 8) & 0xFF;
    return Make(out);
}
Pixel PlainMaster(Pixel f, Pixel d, unsigned m) {
    const unsigned a = f >> 24;
    // The master value scales the pixel's alpha: a = 200 and m = 10 give (11 * 200) >> 8 = 8. With
    // m = 255 the weight is the alpha itself.
    const unsigned w = ((m + 1) * a) >> 8;
    if (a == 0 || w == 0) return d;
    std::array<unsigned, 4> out{};
    // The loop stops before the alpha, so a blended pixel ends with alpha 0. There is no shortcut
    // for full weight either: white over black at weight 255 gives (255 * 255 + 128) >> 8 = 254.
    for (int c = 0; c < 3; ++c)
        out[c] = (((C(f, c) * w + 128) >> 8) + ((C(d, c) * (255 - w) + 128) >> 8)) & 0xFF;
    return Make(out);
}
Pixel MMXMaster(Pixel f, Pixel d, unsigned m) {
    const unsigned a = f >> 24;
    // Here the 1 is added to the alpha and not to the master value, so a = 200 and m = 10 give
    // (201 * 10) >> 8 = 7.
    const unsigned w = ((a + 1) * m) >> 8;
    // The weight can be 0 for a visible pixel too: a = 1 and m = 10 give (2 * 10) >> 8 = 0, and
    // the destination stays as it is.
    if (a == 0 || w == 0) return d;
    std::array<unsigned, 4> out{};
    for (int c = 0; c < 4; ++c) out[c] = ((C(f, c) * w + C(d, c) * (256 - w) + 128) >> 8) & 0xFF;
    return Make(out);
}
Pixel Const(Pixel s, Pixel d, unsigned k) {
    std::array<unsigned, 4> out{};
    // The source's alpha is blended like a colour and has no say in the weight. Nothing is added
    // for rounding, so k = 0 gives back the destination exactly, while k = 255 turns 255 over 0
    // into 254.
    for (int c = 0; c < 4; ++c) out[c] = ((C(s, c) * k + C(d, c) * (256 - k)) >> 8) & 0xFF;
    return Make(out);
}

// Pixels whose alpha is often 0 or 255, so both shortcuts meet the vector paths.
std::vector<Pixel> Row(Sequence& sequence, int count) {
    // The extra pixel at the end is a guard: the blend is not told about it, and ExpectRowsFollow
    // checks that it is unchanged.
    std::vector<Pixel> row(std::size_t(count) + 1);
    for (Pixel& pixel : row) {
        pixel = sequence.Next();
        // A second number decides about the alpha: 0 clears it, 1 makes it 255, and 2 or 3 leave
        // the one drawn with the pixel.
        const unsigned pick = sequence.Next() % 4;
        if (pick == 0) pixel &= 0x00FFFFFF;
        if (pick == 1) pixel |= 0xFF000000;
    }
    return row;
}

constexpr win::VectorWidth kWidths[] = {win::VectorWidth::kNone, win::VectorWidth::k128,
                                        win::VectorWidth::k256};

// Runs `blend` on rows of each length and vector width and compares every pixel with `formula`. A
// blend without a width parameter is wrapped in a lambda that ignores it.
template <class Blend, class Formula>
void ExpectRowsFollow(Blend blend, Formula formula) {
    // A fixed start value makes the rows the same in every run, so a reported index can be
    // reproduced.
    Sequence sequence(7);
    for (const win::VectorWidth width : kWidths) {
        // A 128-bit register holds 4 pixels and a 256-bit one 8, so lengths up to 67 = 8 * 8 + 3
        // cover several full vectors with each possible remainder, and also the empty row.
        for (int count = 0; count <= 67; ++count) {
            const std::vector<Pixel> source = Row(sequence, count);
            std::vector<Pixel> dest = Row(sequence, count);
            // The blend writes over its destination, while the formula needs the pixels from
            // before.
            const std::vector<Pixel> before = dest;
            blend(source.data(), dest.data(), count, width);
            for (int index = 0; index < count; ++index) {
                ASSERT_EQ(dest[index], formula(source[index], before[index]))
                    << "width " << int(width) << " count " << count << " index " << index;
            }
            ASSERT_EQ(dest[std::size_t(count)], before[std::size_t(count)]) << "past the row's end";
        }
    }
}

}  // namespace

TEST(ColorBlend, RowBlendsFollowTheirFormulasOnEveryRowLengthAndWidth) {
    ExpectRowsFollow(
        [](const Pixel* s, Pixel* d, int n, win::VectorWidth) { BlendPixelRowPlain(s, d, n); },
        PlainRow);
    ExpectRowsFollow(
        [](const Pixel* s, Pixel* d, int n, win::VectorWidth w) { BlendPixelRowMMX(s, d, n, w); },
        MMXRow);
    // Takes in both ends of the range and their neighbours, where the + 1 in the weights matters
    // most. At 0 both master formulas keep the destination.
    for (const unsigned master : {0u, 1u, 10u, 128u, 254u, 255u}) {
        SCOPED_TRACE(master);
        ExpectRowsFollow([&](const Pixel* s, Pixel* d, int n,
                             win::VectorWidth) { BlendPixelRowMasterPlain(s, d, n, int(master)); },
                         [&](Pixel f, Pixel d) { return PlainMaster(f, d, master); });
        ExpectRowsFollow(
            [&](const Pixel* s, Pixel* d, int n, win::VectorWidth w) {
                BlendPixelRowMasterMMX(s, d, n, int(master), w);
            },
            [&](Pixel f, Pixel d) { return MMXMaster(f, d, master); });
        ExpectRowsFollow([&](const Pixel* s, Pixel* d, int n,
                             win::VectorWidth w) { BlendPixelRowConst(s, d, n, int(master), w); },
                         [&](Pixel f, Pixel d) { return Const(f, d, master); });
    }
}

// Each example runs in both forms through the functions that SelectBlendFunctions switches, and
// the expected pixel is picked by form.
TEST(ColorBlend, DocumentedExamplesOfBothForms) {
    struct Case {
        const char* name;
        Pixel source;
        Pixel dest;
        int master;  // -1: BlendPixelRow; -2: BlendPixelRowConst with 255
        Pixel plain;
        Pixel mmx;
    } cases[] = {
        {"half red over opaque blue", 0x80FF0000, 0xFF0000FF, -1, 0xBF80007F, 0xC0800080},
        {"transparent source", 0x00123456, 0x80ABCDEF, -1, 0x80ABCDEF, 0x80ABCDEF},
        {"opaque source replaces", 0xFF123456, 0x80ABCDEF, -1, 0xFF123456, 0xFF123456},
        {"white over black, master 255", 0xFFFFFFFF, 0xFF000000, 255, 0x00FEFEFE, 0xFFFEFEFE},
        // A = 200, M = 10: weight 8 in the plain form, 7 in the MMX form.
        {"weights differ by one", 0xC8FF0000, 0x00000000, 10, 0x00080000, 0x05070000},
        {"constant 255: white over clear black", 0xFFFFFFFF, 0x00000000, -2, 0xFEFEFEFE,
         0xFEFEFEFE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const TBlendForm form : {TBlendForm::Plain, TBlendForm::MMX}) {
            SelectBlendFunctions(form);
            // A fresh copy for each form, because the blend overwrites it and the second form must
            // start from the same pixel.
            Pixel dest = c.dest;
            if (c.master == -1)
                BlendPixelRow(&c.source, &dest, 1);
            else if (c.master == -2)
                BlendPixelRowConst(&c.source, &dest, 1, 255);
            else
                BlendPixelRowMaster(&c.source, &dest, 1, c.master);
            EXPECT_EQ(dest, form == TBlendForm::Plain ? c.plain : c.mmx)
                << (form == TBlendForm::Plain ? "plain" : "mmx");
        }
    }
    // The selection is shared by the whole program. Selecting without an argument brings the
    // default back, so later tests do not depend on the form this loop ended with.
    SelectBlendFunctions();
    EXPECT_TRUE(MMXPresent);
    Pixel dest = 0x11223344;
    const Pixel source = 0xFFFFFFFF;
    BlendPixelRowConst(&source, &dest, 1, 0);
    EXPECT_EQ(dest, 0x11223344u) << "constant 0 leaves the destination";
    BlendPixelRow(&source, &dest, 0);
    BlendPixelRowMaster(&source, &dest, -3, 255);
    EXPECT_EQ(dest, 0x11223344u) << "counts of 0 or less blend nothing";
}

// A section of positive height stores its rows bottom-up, one of negative height top-down. The
// same picture is blended in both, and the results must agree row for row.
TEST(AlphaBlendDIB, BottomUpAndTopDownSectionsBlendTheSameRows) {
    std::vector<Pixel> results[2];
    for (const int sign : {1, -1}) {
        Section source(3, 2 * sign);
        Section dest(3, 2 * sign);
        source.SetPixel(1, 0, 0x80FF0000);
        source.SetPixel(2, 1, 0xFF00FF00);
        dest.Fill(0xFF0000FF);
        ASSERT_TRUE(AlphaBlendDIB(dest.Dc(), 0, 0, 3, 2, source.Dc(), 0, 0, 3, 2,
                                  BlendFunction(255, AC_SRC_ALPHA)));
        results[sign > 0 ? 0 : 1] = dest.Pixels();
    }
    EXPECT_EQ(results[0], results[1]);
    // Pixels run from the top row on, 3 to a row: (1, 0) is index 1 and (2, 1) is index 5. Index 0
    // had no source pixel set, so it keeps the blue.
    EXPECT_EQ(results[0][1], MMXRow(0x80FF0000, 0xFF0000FF));
    EXPECT_EQ(results[0][5], 0xFF00FF00u);
    EXPECT_EQ(results[0][0], 0xFF0000FFu);
}

TEST(AlphaBlendDIB, FormatsSizesAndContextsAnswerAsDocumented) {
    Section source(2, -2);
    Section dest(2, -2);
    source.Fill(0x80FFFFFF);
    dest.Fill(0xFF000000);
    // An alpha format that is not supported still returns true and leaves the pixels alone, while
    // the empty and negative source sizes below return false.
    EXPECT_TRUE(
        AlphaBlendDIB(dest.Dc(), 0, 0, 2, 2, source.Dc(), 0, 0, 2, 2, BlendFunction(255, 2)));
    EXPECT_EQ(dest.Pixel(0, 0), 0xFF000000u) << "format 2 draws nothing";
    EXPECT_FALSE(
        AlphaBlendDIB(dest.Dc(), 0, 0, 2, 2, source.Dc(), 0, 0, 0, 2, BlendFunction(255, 1)));
    EXPECT_FALSE(
        AlphaBlendDIB(dest.Dc(), 0, 0, 2, 2, source.Dc(), 0, 0, 2, -1, BlendFunction(255, 1)));

    // Device-dependent bitmaps of equal size blend through the fallback.
    const HDC first = CreateCompatibleDC(nullptr);
    const HDC second = CreateCompatibleDC(nullptr);
    const HBITMAP under = CreateCompatibleBitmap(nullptr, 2, 2);
    const HBITMAP over = CreateCompatibleBitmap(nullptr, 2, 2);
    // The contexts' first bitmaps are kept and selected again before the cleanup, because GDI does
    // not delete a bitmap that is still selected into a context.
    const HGDIOBJ oldFirst = SelectObject(first, under);
    const HGDIOBJ oldSecond = SelectObject(second, over);
    BitBlt(first, 0, 0, 2, 2, dest.Dc(), 0, 0, SRCCOPY);
    BitBlt(second, 0, 0, 2, 2, source.Dc(), 0, 0, SRCCOPY);
    EXPECT_TRUE(
        AlphaBlendDIB(first, 0, 0, 2, 2, second, 0, 0, 2, 2, BlendFunction(255, AC_SRC_ALPHA)));
    // A device-dependent bitmap gives no direct access to its pixels, so the result is copied back
    // into the section to be read there.
    BitBlt(dest.Dc(), 0, 0, 2, 2, first, 0, 0, SRCCOPY);
    EXPECT_EQ(dest.Pixel(1, 1), MMXRow(0x80FFFFFF, 0xFF000000));
    SelectObject(first, oldFirst);
    SelectObject(second, oldSecond);
    DeleteObject(under);
    DeleteObject(over);
    DeleteDC(first);
    DeleteDC(second);
}

TEST(AlphaBlendDIB, RectanglesAreClippedToBothSections) {
    Section source(4, -4);
    Section dest(3, -3);
    source.Fill(0xFF00FF00);
    dest.Fill(0xFF0000FF);
    // Reaches past the right and bottom of the destination and starts left of the source.
    EXPECT_TRUE(AlphaBlendDIB(dest.Dc(), 1, 1, 5, 5, source.Dc(), -1, 0, 5, 5,
                              BlendFunction(255, AC_SRC_ALPHA)));
    // Target column 1 would need source column -1 and drops out, so column 2 takes source column
    // 0. Rows 1 and 2 take source rows 0 and 1, which leaves two green pixels, at index 5 and 8.
    const std::vector<Pixel> expected = {0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF,
                                         0xFF00FF00, 0xFF0000FF, 0xFF0000FF, 0xFF00FF00};
    EXPECT_EQ(dest.Pixels(), expected);
    // Wholly outside: nothing happens.
    EXPECT_TRUE(AlphaBlendDIB(dest.Dc(), 10, 10, 2, 2, source.Dc(), 0, 0, 2, 2,
                              BlendFunction(255, AC_SRC_ALPHA)));
    // A rectangle clipped away entirely counts as success, unlike a source size of 0.
    EXPECT_EQ(dest.Pixels(), expected);
}

TEST(AlphaBlendDIB, StretchedSourcesAreSampledColourOnColour) {
    // Red and green columns shrunk to half: each target column takes one source column whole
    // (a new context's mode would AND the two into black).
    Section source(4, -1);
    Section dest(2, -1);
    // The odd columns, which the sampling picks, are green. A red pixel in the result would mean
    // that other columns were taken, and a mixed colour that columns were combined.
    for (int x = 0; x < 4; ++x) source.SetPixel(x, 0, x % 2 ? 0xFF00FF00 : 0xFFFF0000);
    dest.Fill(0xFF0000FF);
    ASSERT_TRUE(AlphaBlendDIB(dest.Dc(), 0, 0, 2, 1, source.Dc(), 0, 0, 4, 1,
                              BlendFunction(255, AC_SRC_ALPHA)));
    // Colour on colour: target column d samples source ((2d + 1) * 4) div 4 = 2d + 1.
    EXPECT_EQ(dest.Pixels(), (std::vector<Pixel>{0xFF00FF00, 0xFF00FF00}));
}

TEST(AlphaBlendDIB, SectionsOfOtherDepthsGoThroughTheFallback) {
    Section source(2, -1);
    // A 24-bit target has no alpha byte, so the pixels read back below are plain 0xFF0000 without
    // the source's 0xFF on top.
    Section dest(2, -1, 24);
    source.Fill(0xFFFF0000);
    dest.Fill(0x000000FF);
    ASSERT_TRUE(AlphaBlendDIB(dest.Dc(), 0, 0, 2, 1, source.Dc(), 0, 0, 2, 1,
                              BlendFunction(255, AC_SRC_ALPHA)));
    EXPECT_EQ(dest.Pixel(0, 0), 0xFF0000u);
    EXPECT_EQ(dest.Pixel(1, 0), 0xFF0000u);
}

TEST(BlendBitmapRect, OnlyThirtyTwoBitBitmapsAndClippedRectangles) {
    TBitmap source;
    source.SetPixelFormat(pf32bit);
    source.SetSize(2, 2);
    TBitmap dest;
    dest.SetPixelFormat(pf24bit);
    dest.SetSize(2, 2);
    // One bitmap of another depth is enough for a refusal: the source is already 32-bit here. The
    // same call family succeeds once the destination is changed to pf32bit.
    EXPECT_FALSE(BlendBitmapRect(&dest, &source, 0, 0, 2, 2, 0, 0, 255));
    dest.SetPixelFormat(pf32bit);
    for (int y = 0; y < 2; ++y) {
        static_cast<Pixel*>(source.ScanLine(y))[0] = static_cast<Pixel*>(source.ScanLine(y))[1] =
            0xFFFFFFFF;
        static_cast<Pixel*>(dest.ScanLine(y))[0] = static_cast<Pixel*>(dest.ScanLine(y))[1] =
            0xFF000000;
    }
    EXPECT_TRUE(BlendBitmapRect(&dest, &source, 0, 0, 2, 0, 0, 0, 255));
    EXPECT_EQ(static_cast<Pixel*>(dest.ScanLine(0))[0], 0xFF000000u) << "height 0 draws nothing";
    // The 9 by 9 rectangle is cut down to the one pixel at (1, 1), taken from source pixel (0, 1);
    // its neighbours above and to the left must stay black.
    EXPECT_TRUE(BlendBitmapRect(&dest, &source, 1, 1, 9, 9, 0, 1, 255));
    EXPECT_EQ(static_cast<Pixel*>(dest.ScanLine(0))[1], 0xFF000000u);
    EXPECT_EQ(static_cast<Pixel*>(dest.ScanLine(1))[0], 0xFF000000u);
    // Even at 255 the master formula applies, so opaque white over black gives 0xFFFEFEFE and not
    // a plain copy. This expects the MMX form to be the selected one.
    EXPECT_EQ(static_cast<Pixel*>(dest.ScanLine(1))[1], MMXMaster(0xFFFFFFFF, 0xFF000000, 255));
}
