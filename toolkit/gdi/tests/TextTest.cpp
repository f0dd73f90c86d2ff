// Fonts and text: metrics, glyphs, backgrounds, and DrawText's flags checked by what must hold
// whatever the font's exact shapes.
#include "GdiFixtures.h"
#include "Text.h"
#include "testsupport/OffscreenGui.h"

#include <string>

using gditest::Canvas;

namespace {

// Checks fonts, text output and DrawText by relations between measurements and pixels, so that no
// glyph shape is written down. A Page owns a white canvas with one font selected; tests measure
// with Extent, LineHeight and Calculate, draw with TextOut or Draw, and then compare the bounds
// that Ink finds with the measured sizes. The ellipsis and breaking tests ask gdi::ShownLines for
// the lines as strings and measure those in the same font. Drawings pile up on the canvas, so a
// test that draws twice refills it in between.
constexpr std::uint32_t kWhite = 0xFFFFFF;

// A white canvas with a font selected.
class Page {
public:
    // The default height is negative and so gives the character height, not the cell height. Two
    // pages made with the same font arguments measure alike, which lets a small page serve just
    // for measuring.
    Page(int width, int height, int fontHeight = -13, const char16_t* face = u"MS Sans Serif",
         int weight = FW_NORMAL)
        : canvas(width, -height, 32), width(width), height(height) {
        canvas.Fill32(kWhite);
        m_font =
            CreateFont(fontHeight, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
        m_previous = SelectObject(canvas.Dc(), m_font);
    }
    // The font is taken out of the device context before it is deleted, while the canvas still
    // exists.
    ~Page() {
        SelectObject(canvas.Dc(), m_previous);
        DeleteObject(m_font);
    }
    HDC Dc() const { return canvas.Dc(); }
    // Measures with the font selected on this page, so the result holds only for text drawn on a
    // page with the same font.
    SIZE Extent(const std::u16string& text) const {
        SIZE size{};
        EXPECT_TRUE(GetTextExtentPoint32(Dc(), text.c_str(), int(text.size()), &size));
        return size;
    }
    int LineHeight() const {
        TEXTMETRIC metrics{};
        EXPECT_TRUE(GetTextMetrics(Dc(), &metrics));
        return metrics.tmHeight;
    }
    // The smallest rectangle holding every pixel that is not white (empty when none).
    RECT Ink() const {
        // Starts inside out, with left and top at the far edges and right and bottom at 0, so the
        // first inked pixel sets all four sides. If none is found it stays that way, and left >=
        // right means empty.
        RECT ink{width, height, 0, 0};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The top byte is not part of the colour and is masked off.
                if ((canvas.Pixel32(x, y) & 0xFFFFFF) == kWhite) continue;
                // Adding 1 makes right and bottom exclusive: a single inked pixel at (3, 2) gives
                // {3, 2, 4, 3}.
                ink = RECT{std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y),
                           std::max<LONG>(ink.right, x + 1), std::max<LONG>(ink.bottom, y + 1)};
            }
        }
        return ink;
    }
    // Row after row from the top, so pixel (x, y) is at index y * width + x.
    std::vector<std::uint32_t> Pixels() const {
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) pixels.push_back(canvas.Pixel32(x, y));
        return pixels;
    }
    // The rectangle is taken by value, so changes DrawText makes to it do not reach the caller.
    int Draw(const std::u16string& text, RECT rect, UINT format) const {
        return DrawText(Dc(), text.c_str(), int(text.size()), &rect, format);
    }
    // Returns the rectangle as DT_CALCRECT leaves it, without drawing. The length -1 makes
    // DrawText look for the terminator, so the text must not contain a null character.
    RECT Calculate(const std::u16string& text, RECT rect, UINT format) const {
        EXPECT_GT(DrawText(Dc(), text.c_str(), -1, &rect, format | DT_CALCRECT), 0);
        return rect;
    }

    Canvas canvas;
    int width;
    int height;

private:
    HFONT m_font;
    HGDIOBJ m_previous;
};

TEST(Fonts, APositiveHeightIsTheCellAndANegativeOneTheCharacterHeight) {
    for (const int cell : {12, 16, 23, 40}) {
        SCOPED_TRACE(cell);
        const Page page(8, 8, cell);
        TEXTMETRIC metrics{};
        ASSERT_TRUE(GetTextMetrics(page.Dc(), &metrics));
        // One pixel of difference is allowed, since a scaled font need not hit the requested cell
        // exactly.
        EXPECT_NEAR(metrics.tmHeight, cell, 1);
        EXPECT_EQ(metrics.tmHeight, metrics.tmAscent + metrics.tmDescent);
        // The height of an extent is that of the font's cell, whatever letters the text has.
        EXPECT_EQ(page.Extent(u"Ag").cy, metrics.tmHeight);
    }
    const Page small(8, 8, -11);
    const Page large(8, 8, -22);
    // Twice the character height should give about twice the width. Asking for more than one and a
    // half times leaves room for rounding at small sizes.
    EXPECT_GT(large.Extent(u"Quellary").cx, small.Extent(u"Quellary").cx * 3 / 2);
    EXPECT_GT(large.LineHeight(), small.LineHeight() * 3 / 2);
}

TEST(Fonts, FacesTheSystemLacksUseTheirStandIns) {
    // The reference the other faces are compared with: equal widths for the same text show that
    // the same font was used.
    const Page standIn(8, 8, -13, u"Liberation Sans");
    for (const char16_t* face : {u"MS Sans Serif", u"Arial"}) {
        const Page page(8, 8, -13, face);
        EXPECT_EQ(page.Extent(u"Windows of text").cx, standIn.Extent(u"Windows of text").cx);
    }
    const Page mono(8, 8, -13, u"Courier New");
    EXPECT_EQ(mono.Extent(u"iiii").cx, mono.Extent(u"WWWW").cx);
    LOGFONT record{};
    const HFONT font = CreateFont(-20, 0, 0, 0, FW_BOLD, 1, 0, 0, 0, 0, 0, 0, 0, u"Tahoma");
    ASSERT_EQ(GetObject(font, sizeof(record), &record), int(sizeof(LOGFONT)));
    EXPECT_EQ(record.lfHeight, -20);
    EXPECT_EQ(record.lfWeight, FW_BOLD);
    // The record keeps the name that was asked for, even if another face does the drawing.
    EXPECT_EQ(std::u16string(record.lfFaceName), u"Tahoma");
    DeleteObject(font);
}

TEST(TextOutput, GlyphsAreGreyAntialiasedInsideTheCell) {
    const Page page(80, 30);
    ASSERT_TRUE(TextOut(page.Dc(), 5, 4, u"Quellary", -1));
    const SIZE extent = page.Extent(u"Quellary");
    const RECT ink = page.Ink();
    // Antialiasing may tint the column just left of the start at x 5, hence 4. The right side gets
    // the same one-pixel allowance.
    EXPECT_GE(ink.left, 4);
    EXPECT_GE(ink.top, 4);
    EXPECT_LE(ink.right, 5 + extent.cx + 1);
    EXPECT_LE(ink.bottom, 4 + extent.cy);
    bool grey = false;
    bool black = false;
    for (const std::uint32_t pixel : page.Pixels()) {
        const std::uint32_t colour = pixel & 0xFFFFFF;
        // Drawing text must leave the top byte at 0.
        EXPECT_EQ(pixel >> 24, 0u);
        // Compares the blue and green bytes. Smoothing that treats the colour channels separately
        // would make them differ at the glyph edges.
        EXPECT_TRUE((colour & 0xFF) == ((colour >> 8) & 0xFF)) << "grey, not coloured fringes";
        black = black || colour == 0;
        grey = grey || (colour != 0 && colour != kWhite);
    }
    // Both kinds must occur: full black shows that strokes reach the text colour, grey that their
    // edges are smoothed.
    EXPECT_TRUE(black);
    EXPECT_TRUE(grey);
}

TEST(TextOutput, OpaqueModeFillsTheCellTransparentModeLeavesIt) {
    for (const int mode : {OPAQUE, TRANSPARENT}) {
        const Page page(40, 20);
        SetBkColor(page.Dc(), RGB(255, 0, 0));
        SetBkMode(page.Dc(), mode);
        // Spaces have no strokes, so the background is the only thing that can leave ink.
        TextOut(page.Dc(), 3, 2, u"    ", 4);
        const SIZE extent = page.Extent(u"    ");
        const RECT ink = page.Ink();
        if (mode == TRANSPARENT) {
            // On an untouched page Ink keeps its starting values, here left 40 and right 0.
            EXPECT_GE(ink.left, ink.right) << "nothing drawn";
            continue;
        }
        EXPECT_EQ(ink.left, 3);
        EXPECT_EQ(ink.top, 2);
        EXPECT_EQ(ink.right, 3 + extent.cx);
        EXPECT_EQ(ink.bottom, 2 + extent.cy);
        EXPECT_EQ(page.canvas.Pixel32(3, 2), 0xFF0000u);
    }
}

TEST(TextOutput, ExtTextOutClipsAndFillsItsRectangle) {
    const Page page(60, 24);
    // ETO_OPAQUE fills the rectangle even in this mode, which otherwise governs only the
    // background behind the characters.
    SetBkMode(page.Dc(), TRANSPARENT);
    SetBkColor(page.Dc(), RGB(0, 0, 255));
    const RECT clip{10, 5, 20, 15};
    ASSERT_TRUE(
        ExtTextOut(page.Dc(), 2, 2, ETO_CLIPPED | ETO_OPAQUE, &clip, u"WWWWWWWW", -1, nullptr));
    const RECT ink = page.Ink();
    EXPECT_EQ(ink.left, 10);
    EXPECT_EQ(ink.top, 5);
    EXPECT_EQ(ink.right, 20);
    EXPECT_EQ(ink.bottom, 15);
    // The last pixel inside the rectangle, as right 20 and bottom 15 are exclusive.
    EXPECT_EQ(page.canvas.Pixel32(19, 14), 0x0000FFu);
    EXPECT_FALSE(TextOut(page.Dc(), 0, 0, nullptr, 3));
    EXPECT_FALSE(TextOut(nullptr, 0, 0, u"x", 1));
}

TEST(DrawTextFlags, CalcRectOfOneLineIsItsExtent) {
    const Page page(8, 8);
    const std::u16string text = u"Slide show of the year";
    // The given right and bottom are even smaller than the text needs; they are replaced, while
    // left 3 and top 4 stay.
    const RECT rect = page.Calculate(text, RECT{3, 4, 5, 6}, DT_SINGLELINE);
    EXPECT_EQ(rect.left, 3);
    EXPECT_EQ(rect.top, 4);
    EXPECT_EQ(rect.right - rect.left, page.Extent(text).cx);
    EXPECT_EQ(rect.bottom - rect.top, page.LineHeight());
    // A lone \n and the pair \r\n each end one line, so this makes three lines, not four. The
    // width is that of the widest one.
    const RECT lines = page.Calculate(u"one\ntwo\r\nthree", RECT{0, 0, 0, 0}, 0);
    EXPECT_EQ(lines.bottom, 3 * page.LineHeight());
    EXPECT_EQ(lines.right, page.Extent(u"three").cx);
}

// Widths are remembered per font and text: the same text measures anew in another size or weight
// and as before in the first font again.
TEST(DrawTextFlags, TheSameTextMeasuresByTheFontSelectedEachTime) {
    const std::u16string text = u"Slide show of the year";
    const Page small(8, 8, -13);
    const Page large(8, 8, -20);
    const Page bold(8, 8, -13, u"MS Sans Serif", FW_BOLD);
    const LONG first = small.Calculate(text, RECT{}, DT_SINGLELINE).right;
    EXPECT_GT(large.Calculate(text, RECT{}, DT_SINGLELINE).right, first);
    EXPECT_GT(bold.Calculate(text, RECT{}, DT_SINGLELINE).right, first);
    // Measured again after the other two fonts, so a width remembered by text alone would be
    // caught here.
    EXPECT_EQ(small.Calculate(text, RECT{}, DT_SINGLELINE).right, first);
}

TEST(DrawTextFlags, PrefixesAreRemovedAndUnderlineTheirCharacter) {
    const Page page(80, 30);
    struct PrefixCase {
        std::u16string text;
        UINT format;
        // The text as it should appear. Measuring it without any prefix handling gives the width
        // to expect.
        std::u16string shown;
    };
    const PrefixCase cases[] = {
        {u"&File", 0, u"File"},
        {u"Save && close", 0, u"Save & close"},
        {u"&File", DT_NOPREFIX, u"&File"},
        {u"&File", DT_HIDEPREFIX, u"File"},
    };
    for (const PrefixCase& prefix : cases) {
        const RECT rect =
            page.Calculate(prefix.text, RECT{0, 0, 0, 0}, prefix.format | DT_SINGLELINE);
        EXPECT_EQ(rect.right, page.Extent(prefix.shown).cx)
            << std::string(prefix.text.begin(), prefix.text.end());
    }
    // The prefixed and the hidden prefix drawings differ only in a line under the "F".
    const RECT area{4, 4, 76, 26};
    // Drawn at the same place with the same font as the second picture, so the letters cancel out
    // in the comparison and only the underline is left.
    page.Draw(u"&File", area, DT_SINGLELINE | DT_HIDEPREFIX);
    const std::vector<std::uint32_t> hidden = page.Pixels();
    page.canvas.Fill32(kWhite);
    page.Draw(u"&File", area, DT_SINGLELINE);
    const std::vector<std::uint32_t> shown = page.Pixels();
    TEXTMETRIC metrics{};
    GetTextMetrics(page.Dc(), &metrics);
    // The area starts at y 4, the baseline lies tmAscent below that, and the line runs one pixel
    // further down.
    const int underline = 4 + metrics.tmAscent + 1;
    const int fWidth = page.Extent(u"F").cx;
    int changed = 0;
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            // Matches the order in which Pixels lists them.
            const std::size_t index = std::size_t(y * page.width + x);
            if (hidden[index] == shown[index]) continue;
            ++changed;
            EXPECT_EQ(y, underline);
            EXPECT_GE(x, 4);
            EXPECT_LT(x, 4 + fWidth);
            EXPECT_EQ(shown[index], 0u);
        }
    }
    // Up to two pixels may be missing, as the line need not fill the whole advance width of the
    // "F". The check also fails if no line was drawn at all.
    EXPECT_GE(changed, fWidth - 2);
}

TEST(DrawTextFlags, WordBreaksKeepEveryLineInsideTheWidth) {
    const Page page(120, 120);
    const std::u16string text = u"pictures and music make a show worth watching twice";
    const int width = 90;
    // The bottom starts equal to the top, so the height comes from the text alone.
    const RECT rect = page.Calculate(text, RECT{10, 0, 10 + width, 0}, DT_WORDBREAK);
    EXPECT_LE(rect.right - rect.left, width);
    const int lines = (rect.bottom - rect.top) / page.LineHeight();
    EXPECT_GT(lines, 2);
    // The height is made of whole lines, which the division above relies on.
    EXPECT_EQ((rect.bottom - rect.top) % page.LineHeight(), 0);
    // DrawText returns the height of the text, and drawing must break the lines where measuring
    // did. DT_NOCLIP lets a line that is too long leave ink outside instead of hiding it.
    EXPECT_EQ(page.Draw(text, RECT{10, 0, 10 + width, 120}, DT_WORDBREAK | DT_NOCLIP),
              rect.bottom - rect.top);
    const RECT ink = page.Ink();
    EXPECT_LE(ink.right, 10 + width + 1);
    EXPECT_LE(ink.bottom, rect.bottom);
    // Ink in the last calculated line shows that it was drawn and not just counted.
    EXPECT_GT(ink.bottom, rect.bottom - page.LineHeight());
    // A word wider than the rectangle keeps a line of its own and widens CALCRECT.
    const RECT wide = page.Calculate(u"a Wonderfullylongword b", RECT{0, 0, 30, 0}, DT_WORDBREAK);
    // The breaks fall around the long word, giving "a", the word and "b". Breaking does not split
    // it, so the calculated right side grows past the 30 that was passed in.
    EXPECT_EQ(wide.right, page.Extent(u"Wonderfullylongword").cx);
    EXPECT_EQ(wide.bottom, 3 * page.LineHeight());
}

TEST(DrawTextFlags, AnEndEllipsisShortensALineToFit) {
    const Page page(200, 20);
    const std::u16string text = u"A title much too long for its box";
    for (const int width : {40, 70, 120}) {
        SCOPED_TRACE(width);
        const RECT rect =
            page.Calculate(text, RECT{0, 0, width, 0}, DT_SINGLELINE | DT_END_ELLIPSIS);
        EXPECT_LE(rect.right, width);
        // Guards against cutting too much: the space left over must be smaller than one wide
        // letter with its dots.
        EXPECT_GT(rect.right, width - page.Extent(u"W...").cx);
        page.canvas.Fill32(kWhite);
        page.Draw(text, RECT{0, 0, width, 20}, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
        // Not clipped, so a line shortened too little would leave ink past the box.
        EXPECT_LE(page.Ink().right, width + 1);
    }
    const RECT fits = page.Calculate(u"Short", RECT{0, 0, 100, 0}, DT_SINGLELINE | DT_END_ELLIPSIS);
    // Text that fits is measured without dots.
    EXPECT_EQ(fits.right, page.Extent(u"Short").cx);
}

TEST(DrawTextFlags, AlignmentPlacesTheLineInItsRectangle) {
    const std::u16string text = u"Align";
    struct AlignCase {
        UINT format;
        int left;  // where the cell starts in a 100 x 40 rectangle at (0, 0)
        int top;
    };
    // The expected positions need the size of the text before any of the pages below exist; the
    // same default font makes the sizes equal.
    const Page probe(8, 8);
    const SIZE extent = probe.Extent(text);
    const AlignCase cases[] = {
        {DT_SINGLELINE, 0, 0},
        {DT_SINGLELINE | DT_RIGHT, 100 - extent.cx, 0},
        {DT_SINGLELINE | DT_CENTER | DT_VCENTER, (100 - extent.cx) / 2, (40 - extent.cy) / 2},
        {DT_SINGLELINE | DT_BOTTOM, 0, 40 - extent.cy},
    };
    for (const AlignCase& align : cases) {
        SCOPED_TRACE(align.format);
        const Page page(100, 40);
        // A filled background makes the ink exactly the text's cell, while letters alone would
        // leave uneven margins around them.
        SetBkMode(page.Dc(), OPAQUE);
        SetBkColor(page.Dc(), RGB(0, 255, 0));
        page.Draw(text, RECT{0, 0, 100, 40}, align.format);
        // The opaque cell shows where the line went.
        const RECT ink = page.Ink();
        EXPECT_EQ(ink.left, align.left);
        EXPECT_EQ(ink.top, align.top);
        EXPECT_EQ(ink.right, align.left + extent.cx);
        EXPECT_EQ(ink.bottom, align.top + extent.cy);
    }
}

TEST(DrawTextFlags, TextIsClippedToTheRectangleUnlessNoClip) {
    const Page page(100, 30);
    page.Draw(u"Clipped words", RECT{10, 5, 30, 25}, DT_SINGLELINE);
    const RECT ink = page.Ink();
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 30);
    page.canvas.Fill32(kWhite);
    page.Draw(u"Clipped words", RECT{10, 5, 30, 25}, DT_SINGLELINE | DT_NOCLIP);
    // The same text does reach past the right side when it is not clipped, so the check above is
    // not met by text that is simply short.
    EXPECT_GT(page.Ink().right, 30);
    RECT rect{0, 0, 10, 10};
    // Null text and a null rectangle both give 0, the value for failure.
    EXPECT_EQ(DrawText(page.Dc(), nullptr, 4, &rect, 0), 0);
    EXPECT_EQ(DrawText(page.Dc(), u"x", 1, nullptr, 0), 0);
}

// The unit of tab stops: DrawText places them at multiples of this width.
int AverageCharWidth(const Page& page) {
    TEXTMETRIC metrics{};
    EXPECT_TRUE(GetTextMetrics(page.Dc(), &metrics));
    return metrics.tmAveCharWidth;
}

TEST(DrawTextTabs, TabsMoveToTheNextMultipleOfTheStop) {
    const Page page(300, 30);
    // Without DT_TABSTOP a stop comes every eight average characters.
    const int stop = 8 * AverageCharWidth(page);
    ASSERT_GT(stop, 0);
    // The width of "before<tab>after" is the stop after "before" plus "after".
    for (const std::u16string before : {u"", u"a", u"Slides", u"Slides and music together"}) {
        SCOPED_TRACE(std::string(before.begin(), before.end()));
        // The division counts the stops already passed, and the added 1 takes the next. With a
        // stop of 48, a text 50 wide leads to 96, and one of exactly 48 also moves on to 96.
        const int stopAfter = (page.Extent(before).cx / stop + 1) * stop;
        const RECT rect =
            page.Calculate(before + u"\tend", RECT{0, 0, 0, 0}, DT_SINGLELINE | DT_EXPANDTABS);
        EXPECT_EQ(rect.right, stopAfter + page.Extent(u"end").cx);
    }
    // Two tabs in a row skip a whole stop; stops count from the line's start, not the page's.
    EXPECT_EQ(page.Calculate(u"\t\tx", RECT{13, 0, 13, 0}, DT_SINGLELINE | DT_EXPANDTABS).right,
              13 + 2 * stop + page.Extent(u"x").cx);
    // The drawn text starts at the stop.
    page.Draw(u"\t|", RECT{10, 2, 290, 28}, DT_SINGLELINE | DT_EXPANDTABS);
    const RECT ink = page.Ink();
    // One pixel of slack on both sides for smoothed edges.
    EXPECT_GE(ink.left, 10 + stop - 1);
    EXPECT_LE(ink.right, 10 + stop + page.Extent(u"|").cx + 1);
}

TEST(DrawTextTabs, TabStopTakesItsCountFromTheFlagsItReplaces) {
    // (4 << 8) is DT_CALCRECT's bit: with DT_TABSTOP it is a count, so the text is drawn.
    for (const int count : {1, 3, 4, 12}) {
        SCOPED_TRACE(count);
        const Page page(300, 30);
        const int stop = count * AverageCharWidth(page);
        RECT rect{10, 2, 290, 28};
        const UINT format = DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP | (UINT(count) << 8);
        // Called directly and not through Draw, which would hide any change made to the rectangle.
        ASSERT_GT(DrawText(page.Dc(), u"\t|", -1, &rect, format), 0);
        // With the count read as DT_CALCRECT, the right side would have shrunk to the end of the
        // text.
        EXPECT_EQ(rect.right, 290) << "the rectangle is not calculated";
        const RECT ink = page.Ink();
        EXPECT_GE(ink.left, 10 + stop - 1);
        EXPECT_LE(ink.right, 10 + stop + page.Extent(u"|").cx + 1);
    }
}

// The one line DrawText shows for `text`, and its parts before and after its "...".
struct ShortenedLine {
    QString line;
    // False when the line was shown whole; both parts are then empty.
    bool dotted = false;
    QString before;
    QString after;
};

// Works on the line's first "...", so the source text should not contain three dots itself.
ShortenedLine Shortened(const Page& page, const QString& text, int width, UINT format) {
    const std::vector<QString> lines = gdi::ShownLines(page.Dc(), text, width, format);
    EXPECT_EQ(lines.size(), 1u);
    ShortenedLine shortened;
    // The size check above does not stop the test, so an empty result has to be handled before
    // front() is called.
    shortened.line = lines.empty() ? QString() : lines.front();
    const qsizetype dots = shortened.line.indexOf(QStringLiteral("..."));
    shortened.dotted = dots >= 0;
    if (shortened.dotted) {
        shortened.before = shortened.line.left(dots);
        shortened.after = shortened.line.mid(dots + 3);
    }
    return shortened;
}

TEST(DrawTextEllipses, APathEllipsisKeepsTheLastSegmentAndFits) {
    const Page page(8, 8);
    const QString path = QStringLiteral("/home/ann/pictures/holiday 2024/beach at dusk.jpg");
    const QString last = QStringLiteral("/beach at dusk.jpg");
    // The narrowest box that still holds the dots and the whole last segment. The widths below add
    // room for more and more of the path's start.
    const int lastWidth = page.Extent(u"...").cx + page.Extent(last.toStdU16String()).cx;
    for (const int extra : {0, 5, 30, 90}) {
        const int width = lastWidth + extra;
        SCOPED_TRACE(width);
        const ShortenedLine shown = Shortened(page, path, width, DT_SINGLELINE | DT_PATH_ELLIPSIS);
        ASSERT_TRUE(shown.dotted) << shown.line.toStdString();
        EXPECT_EQ(shown.after, last);
        EXPECT_TRUE(path.startsWith(shown.before));
        EXPECT_LE(page.Extent(shown.line.toStdU16String()).cx, width);
        // One more character of the start would not have fitted.
        const QString longer = path.left(shown.before.size() + 1) + QStringLiteral("...") + last;
        // Together with the check that the line fits, this pins the kept start to the longest one
        // possible.
        EXPECT_GT(page.Extent(longer.toStdU16String()).cx, width);
        EXPECT_EQ(page.Calculate(path.toStdU16String(), RECT{0, 0, width, 0},
                                 DT_SINGLELINE | DT_PATH_ELLIPSIS)
                      .right,
                  page.Extent(shown.line.toStdU16String()).cx);
    }
    // Too narrow for the last segment: "..." and as much of its end as fits.
    const ShortenedLine narrow = Shortened(page, path, lastWidth / 2, DT_PATH_ELLIPSIS);
    EXPECT_TRUE(narrow.dotted && narrow.before.isEmpty());
    EXPECT_TRUE(last.endsWith(narrow.after));
    EXPECT_TRUE(narrow.after.endsWith(QStringLiteral(".jpg")));
    EXPECT_LE(page.Extent(narrow.line.toStdU16String()).cx, lastWidth / 2);
    // Backslashes separate too; a path that fits stays whole.
    EXPECT_EQ(gdi::ShownLines(page.Dc(), QStringLiteral("C:\\Shows\\long folder name\\a.qsp"),
                              page.Extent(u"C:...\\a.qsp").cx + 2, DT_PATH_ELLIPSIS)
                  .front()
                  .right(9),
              QStringLiteral("...\\a.qsp"));
    EXPECT_EQ(gdi::ShownLines(page.Dc(), path, 2000, DT_PATH_ELLIPSIS).front(), path);
}

TEST(DrawTextEllipses, AWordEllipsisEndsAfterAWholeWordAndFits) {
    const Page page(8, 8);
    const QString text = QStringLiteral("Music and pictures tell the story of a summer");
    const int full = page.Extent(text.toStdU16String()).cx;
    for (const int width : {full / 4, full / 2, full - 10}) {
        SCOPED_TRACE(width);
        const ShortenedLine shown = Shortened(page, text, width, DT_SINGLELINE | DT_WORD_ELLIPSIS);
        ASSERT_TRUE(shown.dotted);
        EXPECT_TRUE(shown.after.isEmpty());
        ASSERT_TRUE(text.startsWith(shown.before));
        ASSERT_FALSE(shown.before.isEmpty());
        // The first character left out is a space, so no word was cut in two.
        EXPECT_EQ(text[shown.before.size()], u' ') << "ends at the end of a word";
        EXPECT_NE(shown.before.back(), u' ');
        EXPECT_LE(page.Extent(shown.line.toStdU16String()).cx, width);
        // The next word would not have fitted.
        const qsizetype nextEnd = text.indexOf(u' ', shown.before.size() + 1);
        const QString longer = text.left(nextEnd < 0 ? text.size() : nextEnd) + "...";
        EXPECT_GT(page.Extent(longer.toStdU16String()).cx, width);
    }
    // Not even the first word fits: it is cut as the end ellipsis cuts.
    const int narrow = page.Extent(u"Mu...").cx;
    EXPECT_EQ(gdi::ShownLines(page.Dc(), text, narrow, DT_WORD_ELLIPSIS),
              gdi::ShownLines(page.Dc(), text, narrow, DT_END_ELLIPSIS));
    // A box exactly as wide as the text needs no dots.
    EXPECT_EQ(gdi::ShownLines(page.Dc(), text, full, DT_WORD_ELLIPSIS).front(), text);
}

// A line as long as a caption's text may be (65536 characters) is shortened by each ellipsis to
// the very start its first words alone are shortened to: what lies beyond the box changes
// nothing, so drawing it costs what the box shows.
TEST(DrawTextEllipses, ALineOfAnyLengthShowsTheStartItsFirstWordsShow) {
    const Page page(8, 8);
    QString text;
    while (text.size() < 65536) text += QStringLiteral("Wow, what a view over the sea! ");
    // Cuts the repeated sentence to exactly 65536 characters, wherever in a word that falls.
    text.truncate(65536);
    // Still wider than the widest box below, so both texts have to be shortened.
    const QString start = text.left(200);
    for (const UINT format : {DT_END_ELLIPSIS, DT_WORD_ELLIPSIS}) {
        // A box 1 pixel wide has no room even for the dots, and they are shown all the same.
        for (const int width : {1, 120, 600}) {
            SCOPED_TRACE(width);
            const std::vector<QString> shown = gdi::ShownLines(page.Dc(), text, width, format);
            EXPECT_EQ(shown, gdi::ShownLines(page.Dc(), start, width, format));
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_TRUE(shown.front().endsWith(QStringLiteral("...")));
        }
    }
}

TEST(DrawTextBreaks, AnEditControlSplitsAWordLongerThanTheLine) {
    const Page page(8, 8);
    const QString word = QStringLiteral("Supercalifragilisticexpialidocious");
    const QString text = QStringLiteral("a ") + word;
    // As wide as the first eight letters, so the word must be spread over several lines.
    const int width = page.Extent(u"Supercal").cx;
    const std::vector<QString> lines =
        gdi::ShownLines(page.Dc(), text, width, DT_WORDBREAK | DT_EDITCONTROL);
    ASSERT_GT(lines.size(), 3u);
    // The split word starts on a line of its own and does not fill up the space after "a".
    EXPECT_EQ(lines.front(), QStringLiteral("a"));
    QString joined;
    for (std::size_t index = 1; index < lines.size(); ++index) {
        const QString& line = lines[index];
        EXPECT_LE(page.Extent(line.toStdU16String()).cx, width) << line.toStdString();
        // Each piece but the last is as long as fits.
        if (index + 1 < lines.size()) {
            const QString next = lines[index + 1];
            // Adding the next line's first character would go past the width, so no piece ends too
            // early.
            EXPECT_GT(page.Extent((line + next.front()).toStdU16String()).cx, width);
        }
        joined += line;
    }
    EXPECT_EQ(joined, word) << "no character lost or added";
    const RECT rect =
        page.Calculate(text.toStdU16String(), RECT{0, 0, width, 0}, DT_WORDBREAK | DT_EDITCONTROL);
    // Unlike plain DT_WORDBREAK, where a long word pushes the right side out.
    EXPECT_LE(rect.right, width) << "the rectangle does not widen";
    // Measuring must arrive at the same number of lines as ShownLines returned.
    EXPECT_EQ(rect.bottom, int(lines.size()) * page.LineHeight());
    // A line narrower than one character still takes a character per line and ends.
    EXPECT_EQ(
        gdi::ShownLines(page.Dc(), QStringLiteral("abc"), 1, DT_WORDBREAK | DT_EDITCONTROL).size(),
        3u);
}

}  // namespace
