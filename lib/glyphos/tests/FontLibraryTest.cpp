// The process-wide font list: which fonts it lists and refuses, its names, its lifetime, and the
// measuring and drawing of single characters with exact metrics (Liberation Sans: 2048 units per
// em, bounding box y from -621 to 2007, 'A' advances 1366 units).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Glyphos.h"
#include "TestFonts.h"
#include "base/com/ComPtr.h"
#include "glyphos/Glyphos.h"
#include "testsupport/FontFiles.h"
#include "testsupport/ScratchFolder.h"
#include "win/codepage.h"

using glyphostest::Font;

namespace {

// Takes one reference to the process-wide library and gives it back when the test ends. The list
// ends with its last reference, so a font that one test adds is gone before the next test counts
// or names fonts.
struct LibraryHolder {
    // EXPECT rather than ASSERT, because a constructor cannot use gtest's fatal assertions. A test
    // that must stop on failure checks `library` itself.
    LibraryHolder() { EXPECT_EQ(GetFontLibrary(library.Put()), S_OK); }
    ComPtr<IFontLibrary> library;
};

// Collects the names in index order, so comparing the result with a list checks the order as well
// as the contents. GetFontName takes no length: the caller has to provide room for 128 characters.
std::vector<std::u16string> FontNames(IFontLibrary* library) {
    std::vector<std::u16string> names;
    for (INT i = 0; i < library->GetFontCount(); ++i) {
        WCHAR name[128];
        EXPECT_EQ(library->GetFontName(i, name), 1);
        names.emplace_back(name);
    }
    return names;
}

INT Draw(PixImage* image, WCHAR ch, const TitleFont& font, GlyphMetrics* metrics) {
    return CGlyphos::ForTitles()->DrawGlyph(image, ch, &font, metrics);
}

// Passing no picture makes DrawGlyph measure without drawing. The metrics start at -1, so fields
// the call left alone cannot pass for a measured 0. `answer` is optional and receives DrawGlyph's
// own result.
GlyphMetrics Measure(WCHAR ch, const TitleFont& font, INT* answer = nullptr) {
    GlyphMetrics metrics{-1, -1, -1, -1};
    const INT measured = CGlyphos::ForTitles()->DrawGlyph(nullptr, ch, &font, &metrics);
    if (answer) *answer = measured;
    return metrics;
}

}  // namespace

TEST(FontLibrary, ListsOnePlainFacePerNameAndRefusesTheRest) {
    LibraryHolder holder;
    ASSERT_TRUE(holder.library);
    // Bold and italic variants of a listed face, the second copy, the font without a z, the
    // broken file and the file that is not named like a font are all left out.
    const std::vector<std::u16string> expected = {u"DejaVu Sans", u"Liberation Caps",
                                                  u"Liberation Sans", u"WenQuanYi Micro Hei"};
    EXPECT_EQ(FontNames(holder.library.Get()), expected);
}

TEST(FontLibrary, AddsNewFacesAndRefusesKnownNames) {
    LibraryHolder holder;
    IFontLibrary* library = holder.library.Get();
    const std::u16string folder = win::Utf8ToUtf16(glyphostest::FixtureFontFolder());
    EXPECT_EQ(library->AddFontFile((folder + u"/LiberationSans-Regular.ttf").c_str(), 3), 0);
    EXPECT_EQ(library->AddFontFile((folder + u"/Symbol.ttf").c_str(), 3), 0);
    EXPECT_EQ(library->AddFontFile((folder + u"/missing.ttf").c_str(), 3), 0);
    EXPECT_EQ(library->AddFontFile(nullptr, 3), 0);
    // None of the four refused calls, a known name among them, may leave an entry behind.
    EXPECT_EQ(library->GetFontCount(), 4);

    const std::string serif =
        (testsupport::kLiberationFolder / "LiberationSerif-Regular.ttf").string();
    // The accepted face takes its place in name order, before WenQuanYi Micro Hei, and is not
    // appended. An index obtained before AddFontFile may therefore name another font afterwards.
    EXPECT_EQ(library->AddFontFile(win::Utf8ToUtf16(serif).c_str(), 3), 1);
    const std::vector<std::u16string> expected = {u"DejaVu Sans", u"Liberation Caps",
                                                  u"Liberation Sans", u"Liberation Serif",
                                                  u"WenQuanYi Micro Hei"};
    EXPECT_EQ(FontNames(library), expected);
}

TEST(FontLibrary, FontNameRefusesBadIndexesAndNullBuffers) {
    LibraryHolder holder;
    IFontLibrary* library = holder.library.Get();
    WCHAR name[128] = u"unchanged";
    // The count is one past the last valid index, so it has to be refused just like -1. A refused
    // call leaves the buffer as it was.
    EXPECT_EQ(library->GetFontName(library->GetFontCount(), name), 0);
    EXPECT_EQ(library->GetFontName(-1, name), 0);
    EXPECT_EQ(std::u16string(name), u"unchanged");
    EXPECT_EQ(library->GetFontName(0, nullptr), 0);
}

TEST(FontLibrary, LongNamesAreCutToTheCallersBuffer) {
    LibraryHolder holder;
    testsupport::ScratchFolder scratch;
    // 4 + 146 = 150 characters, longer than the 128 that a caller's buffer holds.
    const std::u16string longName = u"Long" + std::u16string(146, u'n');
    testsupport::WriteFileBytes(
        scratch / "long.ttf",
        testsupport::WithFullName(testsupport::ReadFileBytes(testsupport::kLiberationSansRegular),
                                  longName));
    ASSERT_EQ(
        holder.library->AddFontFile(win::Utf8ToUtf16((scratch / "long.ttf").string()).c_str(), 3),
        1);
    // The caller's buffer holds 128 characters: 127 of the name and the terminator.
    std::vector<WCHAR> buffer(200, u'#');
    // Index 3 follows from the name order: DejaVu Sans, Liberation Caps and Liberation Sans come
    // first, and "Long..." sorts after "Liberation". The buffer is larger than the 128 characters
    // the call may write, so an overrun would show as a changed '#' at index 128.
    ASSERT_EQ(holder.library->GetFontName(3, buffer.data()), 1);
    EXPECT_EQ(std::u16string(buffer.data()), longName.substr(0, 127));
    EXPECT_EQ(buffer[128], u'#');
}

TEST(FontLibrary, AnswersOnlyTheUnknownInterface) {
    LibraryHolder holder;
    IFontLibrary* library = holder.library.Get();
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(holder.library.As(IID_IUnknown, unknown), S_OK);
    EXPECT_EQ(unknown.Get(), static_cast<IUnknown*>(library));
    // Starts as a non-null value so that the check below can tell that a refused query clears the
    // pointer.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(library->QueryInterface(IID_ITitleManager, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(library->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

// Uses raw pointers because the test checks what AddRef and Release return. Two requests make two
// references, AddRef makes the third, and three releases count down 2, 1, 0. The exact numbers
// hold only while nothing else in the process keeps a reference.
TEST(FontLibrary, IsSharedAndEndsWithItsLastReference) {
    EXPECT_EQ(GetFontLibrary(nullptr), E_POINTER);
    IFontLibrary* first = nullptr;
    IFontLibrary* second = nullptr;
    ASSERT_EQ(GetFontLibrary(&first), S_OK);
    ASSERT_EQ(GetFontLibrary(&second), S_OK);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->AddRef(), 3u);
    EXPECT_EQ(first->Release(), 2u);
    EXPECT_EQ(second->Release(), 1u);
    EXPECT_EQ(first->Release(), 0u);
    // A new request starts a new library with the same fonts.
    LibraryHolder again;
    EXPECT_EQ(again.library->GetFontCount(), 4);
}

TEST(FontLibrary, DoesNotStartWithoutAFontList) {
    // The threadsafe style starts the test program anew for the child, so the library is requested
    // there for the first time with the changed folder. The environment variable is set in the
    // child only and does not reach the other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 only if the call fails with E_OUTOFMEMORY and also nulls the pointer,
    // which starts as a non-null value for that reason.
    EXPECT_EXIT(
        {
            setenv("QUELLARY_FONT_DIR", "/nonexistent/fonts", 1);
            IFontLibrary* library = reinterpret_cast<IFontLibrary*>(1);
            const HRESULT hr = GetFontLibrary(&library);
            std::exit(hr == E_OUTOFMEMORY && library == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Worked for 'A' at size 60: the box is 2007 + 621 + 1 = 2629 units high, so the advance is 60 x
// 1366 / 2629 = 31.2, giving 31, and the ascent is 60 x 2007 / 2629 = 45.8, giving 46. The height
// is the size itself, and an upright cell is as wide as its advance.
TEST(GlyphMeasure, MetricsFollowTheFontUnitsExactly) {
    struct Case {
        const char16_t* face;
        INT size;
        WCHAR ch;
        GlyphMetrics expected;
    };
    // advance = trunc(Size / (ymax - ymin + 1) x advance units + 0.5), ascent likewise with ymax.
    const Case cases[] = {
        {u"Liberation Sans", 60, u'A', {31, 60, 31, 46}},
        {u"Liberation Sans", 30, u'A', {16, 30, 16, 23}},
        {u"Liberation Sans", 30, u' ', {6, 30, 6, 23}},
        {u"DejaVu Sans", 30, u'A', {12, 30, 12, 22}},
        // Names the system uses that Linux lacks measure with their stand-ins.
        {u"Arial", 60, u'A', {31, 60, 31, 46}},
        {u"Tahoma", 30, u'A', {12, 30, 12, 22}},
    };
    for (const Case& c : cases) {
        INT answer = 0;
        const GlyphMetrics m = Measure(c.ch, Font(c.face, c.size), &answer);
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(m.advance, c.expected.advance);
        EXPECT_EQ(m.height, c.expected.height);
        EXPECT_EQ(m.width, c.expected.width);
        EXPECT_EQ(m.ascent, c.expected.ascent);
    }
}

TEST(GlyphMeasure, ItalicWidensTheCellByAQuarterOfTheSize) {
    // The quarter is an integer division: 30 widens by 7, 60 by 15 and 83 by 20. Only the cell
    // grows; the advance stays, so italic text keeps the spacing of plain text.
    for (INT size : {30, 60, 83}) {
        const GlyphMetrics plain = Measure(u'A', Font(u"Liberation Sans", size));
        const GlyphMetrics italic = Measure(u'A', Font(u"Liberation Sans", size, 0, 1));
        EXPECT_EQ(italic.advance, plain.advance);
        EXPECT_EQ(italic.width, plain.advance + size / 4);
        EXPECT_EQ(italic.ascent, plain.ascent);
    }
}

TEST(GlyphMeasure, CharactersAFaceLacksComeFromTheChineseFace) {
    const WCHAR middle = u'\u4E2D';
    const GlyphMetrics own = Measure(middle, Font(u"WenQuanYi Micro Hei", 40));
    const GlyphMetrics viaSimSun = Measure(middle, Font(u"SimSun", 40));
    const GlyphMetrics viaArial = Measure(middle, Font(u"Arial", 40));
    const GlyphMetrics viaDejaVu = Measure(middle, Font(u"DejaVu Sans", 40));
    // Without this, the comparisons below would also hold if every measurement came out as 0.
    EXPECT_GT(own.advance, 0);
    for (const GlyphMetrics& m : {viaSimSun, viaArial, viaDejaVu}) {
        EXPECT_EQ(m.advance, own.advance);
        EXPECT_EQ(m.ascent, own.ascent);
    }
    // A Latin character keeps its own face.
    EXPECT_NE(Measure(u'A', Font(u"Arial", 40)).advance,
              Measure(u'A', Font(u"SimSun", 40)).advance);
}

TEST(GlyphMeasure, RefusesWhatCannotBeMeasured) {
    // Starts at -1, which DrawGlyph is not expected to answer, so the first check sees a real
    // refusal.
    INT answer = -1;
    Measure(u'\t', Font(u"Liberation Sans", 30), &answer);
    EXPECT_EQ(answer, 0) << "characters below 32";
    Measure(u'\n', Font(u"Liberation Sans", 30), &answer);
    EXPECT_EQ(answer, 0);
    Measure(u'A', Font(u"Comic Sans MS", 30), &answer);
    EXPECT_EQ(answer, 0) << "unknown face";
    Measure(u'A', Font(u"Liberation Sans", 0), &answer);
    EXPECT_EQ(answer, 0) << "no cell";
    Measure(u'A', Font(u"Liberation Sans Bold", 30), &answer);
    EXPECT_EQ(answer, 0) << "variants are drawn from the plain face";
    EXPECT_EQ(CGlyphos::ForTitles()->DrawGlyph(nullptr, u'A', nullptr, nullptr), 0);
}

namespace {

// The drawn glyph of 'l' (a plain bar) at a size: its picture and the bar's width in a row.
struct DrawnBar {
    // Created without a size: drawing gives the picture the dimensions of the glyph's cell.
    PixImage* image = PixCreate();
    ~DrawnBar() { PixFree(image); }
    // Adds up coverage instead of counting pixels, so anti-aliased edges count in part: alphas
    // 255, 255 and 128 give about 2.5. This lets tests compare widths to a tenth of a pixel.
    double Width(INT row) const {
        double sum = 0;
        for (INT column = 0; column < PixWidth(image); ++column)
            sum += glyphostest::PixelAt(image, column, row)[3] / 255.0;
        return sum;
    }
    // The mean of the column centres weighted by alpha: columns 2 and 3 fully covered give (2.5 +
    // 3.5) / 2 = 3.0. The row must have some coverage, or the division is 0 / 0.
    double Centre(INT row) const {
        double sum = 0, weight = 0;
        for (INT column = 0; column < PixWidth(image); ++column) {
            const double a = glyphostest::PixelAt(image, column, row)[3];
            sum += (column + 0.5) * a;
            weight += a;
        }
        return sum / weight;
    }
};

}  // namespace

TEST(GlyphDrawing, CoverageFillsTheAlphaOfACellWithTheBaselineAtTheAscent) {
    DrawnBar bar;
    GlyphMetrics m{};
    ASSERT_EQ(Draw(bar.image, u'l', Font(u"Liberation Sans", 60), &m), 1);
    ASSERT_EQ(PixWidth(bar.image), m.width);
    ASSERT_EQ(PixHeight(bar.image), 60);
    // 'l' stands on the baseline: the rows from the ascent down are empty, the one above is not.
    for (INT row = m.ascent; row < 60; ++row) EXPECT_EQ(bar.Width(row), 0) << row;
    EXPECT_GT(bar.Width(m.ascent - 1), 0.5);
    bool partial = false;
    for (INT row = 0; row < 60; ++row) {
        for (INT column = 0; column < m.width; ++column) {
            const BYTE* pixel = glyphostest::PixelAt(bar.image, column, row);
            // The glyph is pure coverage: the colour bytes stay 0 and only alpha carries the
            // shape.
            EXPECT_EQ(pixel[0] | pixel[1] | pixel[2], 0);
            partial = partial || (pixel[3] > 0 && pixel[3] < 255);
        }
    }
    EXPECT_TRUE(partial) << "edges are anti-aliased";
}

TEST(GlyphDrawing, GlyphsWithoutWidthMeasureButDoNotDraw) {
    DrawnBar bar;
    const TitleFont font = Font(u"Liberation Sans", 60);
    // Gives the picture a size and content first, so the refusal at the end is not due to an empty
    // picture.
    ASSERT_EQ(Draw(bar.image, u'l', font, nullptr), 1);
    GlyphMetrics m{};
    // U+0301 is a combining accent with no advance of its own. Measuring it succeeds with zero
    // width, while drawing the same character answers 0, so a 0 from drawing does not mean that
    // the character cannot be measured.
    EXPECT_EQ(Draw(nullptr, u'\u0301', font, &m), 1);
    EXPECT_EQ(m.advance, 0);
    EXPECT_EQ(m.width, 0);
    EXPECT_EQ(Draw(bar.image, u'\u0301', font, nullptr), 0);
}

TEST(GlyphDrawing, BoldThickensStrokesByTheThicknessRule) {
    // Thickness -max(1.5 Size, 100) in units of 1/50 pixel: 2 pixels at Size 30, 2.4 at Size 80.
    for (const auto& [size, growth] : {std::pair{30, 2.0}, std::pair{80, 2.4}}) {
        DrawnBar plain, bold;
        GlyphMetrics m{};
        ASSERT_EQ(Draw(plain.image, u'l', Font(u"Liberation Sans", size), &m), 1);
        ASSERT_EQ(Draw(bold.image, u'l', Font(u"Liberation Sans", size, 1), nullptr), 1);
        // A row halfway between the cell's top and the baseline crosses the bar away from its
        // ends, where bold also thickens it. The plain glyph's ascent serves for both pictures.
        const INT row = m.ascent / 2;
        EXPECT_NEAR(bold.Width(row) - plain.Width(row), growth, 0.1) << size;
        // An unchanged centre means the stroke grows equally on both sides: 1 pixel each at size
        // 30.
        EXPECT_NEAR(bold.Centre(row), plain.Centre(row), 0.1) << size;
    }
}

TEST(GlyphDrawing, ItalicSlantsTheGlyphToTheRight) {
    DrawnBar plain, italic;
    GlyphMetrics m{};
    ASSERT_EQ(Draw(plain.image, u'l', Font(u"Liberation Sans", 60), &m), 1);
    ASSERT_EQ(Draw(italic.image, u'l', Font(u"Liberation Sans", 60, 0, 1), nullptr), 1);
    // 15 is a quarter of size 60, the widening of an italic cell.
    EXPECT_EQ(PixWidth(italic.image), m.advance + 15);
    // x moves by a fifth of the height above the baseline.
    for (INT row : {m.ascent - 1, m.ascent - 20}) {
        // Measured from the baseline to the middle of the row: 0.5 for the first row and 19.5 for
        // the second, so the expected shifts are 0.1 and 3.9 pixels. Two heights tell a slant from
        // a plain sideways move.
        const double height = m.ascent - row - 0.5;
        EXPECT_NEAR(italic.Centre(row) - plain.Centre(row), 0.2 * height, 0.15) << row;
    }
}
