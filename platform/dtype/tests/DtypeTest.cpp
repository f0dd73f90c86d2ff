// The font engine stand-in: fonts in and out of the engine, names, glyph indexes and unhinted
// metrics in font units, and glyph coverage placed, slanted, emboldened and clipped as callers
// expect. Metrics are compared exactly against the values of the pinned Debian fonts; coverage
// is compared with a tolerance, since anti-aliasing may differ in the last bits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dtype/Dtype.h"
#include "testsupport/FontFiles.h"
#include "testsupport/ScratchFolder.h"

namespace {

using testsupport::kLiberationFolder;
using testsupport::kLiberationSansRegular;
using testsupport::kWenQuanYiMicroHei;

// Liberation Sans Regular 2.1.5: 2048 units per em; 'l' is a bar from x 138 to 318, y 0 to 1484.
constexpr double kUnitsPerEm = 2048;

// The descriptor only borrows the path's characters, so the string passed in must outlive it; a
// temporary would leave it dangling.
DtStreamDesc FileStream(const std::string& path) {
    return {DT_STREAM_FILE, {0, 0, 0}, path.c_str()};
}

// Gives each test an engine of its own, so font indexes start at 0 and no font or output setting
// carries over from another test.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(dtEngineIniViaStream(&engine, nullptr, nullptr), 1); }
    void TearDown() override { dtEngineExt(engine); }

    // Returns the new font's index, or -1 when it is refused. The path is held in a local because
    // the stream descriptor points into it during the call.
    std::int16_t Add(const std::filesystem::path& path, std::int16_t face = 0) {
        const std::string text = path.string();
        const DtStreamDesc stream = FileStream(text);
        return dtFontAddViaStream(engine, DT_FONT_TRUETYPE, nullptr, face, -1, 0, 1, &stream);
    }

    // The capacity counts the terminating zero, so 9 leaves room for 8 bytes of name. The buffer
    // starts full of 'x', which means the zero found at the returned length was written by the
    // call.
    std::string FullName(std::int16_t font, std::int32_t capacity = 256) {
        std::vector<char> buffer(static_cast<std::size_t>(capacity), 'x');
        const std::int32_t length =
            dtFontGetStringValue(engine, font, DT_STRING_FULL_NAME, buffer.data(), capacity);
        if (length == 0) return {};
        EXPECT_EQ(buffer[static_cast<std::size_t>(length)], 0);
        return std::string(buffer.data(), static_cast<std::size_t>(length));
    }

    DtEngine* engine = nullptr;
};

// A 64 x 64 coverage surface with the baseline 50 rows below the top, drawn at an em of 64
// pixels (1/32 pixel per font unit).
class GlyphOutputTest : public EngineTest {
protected:
    static constexpr int kSize = 64;
    static constexpr int kBaselineRow = 50;

    // Leaves the engine ready to draw except for the type attributes, which Draw sets. The surface
    // points into the cells' storage, so that vector must not reallocate later; tests blank it by
    // assigning the same size, which keeps the buffer.
    void SetUp() override {
        EngineTest::SetUp();
        font = Add(kLiberationSansRegular);
        ASSERT_GE(font, 0);
        ASSERT_EQ(dtTypesetterSetSizeSubscale(engine, 1, 1, 0), 1);
        cells.assign(kSize * kSize, 0);
        surface = {kSize, kSize, cells.data(), kSize * kSize};
        ASSERT_EQ(dtOutputSetAsMDC(engine, DT_FORMAT_COVERAGE8, 0, &surface, 0, 0, kSize, kSize),
                  1);
        const DtStyleAttribs style{0, 0, {255, 255, 255}, {0, 0, 0}, 0};
        ASSERT_EQ(dtOutputSetStyleAttribs(engine, &style, 0), 1);
    }

    DtTypeAttribs Type(std::int32_t thickness = 0, std::int16_t skew = 0) const {
        DtTypeAttribs type{};
        type.fontIndex = font;
        type.thickness = thickness;
        type.sizeH = kSize;
        type.sizeV = -kSize;
        type.skewH = skew;
        return type;
    }

    // The pen's y is measured up from the bottom of the surface: 64 - 50 = 14 puts the baseline on
    // the upper edge of row 50. Cells are not cleared first, so successive draws add up. False
    // when either the attributes or the glyph are refused.
    bool Draw(char32_t character, const DtTypeAttribs& type, double x = 0.0) {
        if (dtTypesetterSetTypeAttribs(engine, &type, 0) != 1) return false;
        const std::int32_t glyph = dtFontGetGlyphIndex(engine, font, character);
        return dtGlyphDoOutput(engine, glyph, x, kSize - kBaselineRow, 0, nullptr) == 1;
    }

    int At(int column, int row) const { return cells[row * kSize + column]; }

    // A row's coverage in whole pixels, which equals the stroke width there: the upright 'l' gives
    // 0.6875 + 4 + 0.9375 = 5.625.
    double RowInk(int row) const {
        double sum = 0;
        for (int column = 0; column < kSize; ++column) sum += At(column, row);
        return sum / 255.0;
    }

    // The coverage-weighted mean column (pixel centres) of a row.
    double RowCentre(int row) const {
        double sum = 0, weight = 0;
        for (int column = 0; column < kSize; ++column) {
            sum += (column + 0.5) * At(column, row);
            weight += At(column, row);
        }
        // A blank row gives -1, which lies outside the surface and so fails any comparison with an
        // expected centre.
        return weight > 0 ? sum / weight : -1;
    }

    std::int16_t font = -1;
    std::vector<std::uint8_t> cells;
    DtSurface surface{};
};

}  // namespace

// Indexes are handed out in the order of adding, and a collection opened at face 0 takes a single
// one.
TEST_F(EngineTest, FontsAreAddedWithTheirFullNames) {
    const std::int16_t regular = Add(kLiberationSansRegular);
    const std::int16_t bold = Add(kLiberationFolder / "LiberationSans-Bold.ttf");
    const std::int16_t collection = Add(kWenQuanYiMicroHei);
    ASSERT_EQ(regular, 0);
    ASSERT_EQ(bold, 1);
    ASSERT_EQ(collection, 2);
    EXPECT_EQ(FullName(regular), "Liberation Sans");
    EXPECT_EQ(FullName(bold), "Liberation Sans Bold");
    // The collection's English name, not one of its Chinese ones.
    EXPECT_EQ(FullName(collection), "WenQuanYi Micro Hei");
}

TEST_F(EngineTest, FilesThatAreNotOutlineFontsAreRefused) {
    testsupport::ScratchFolder scratch;
    testsupport::WriteFileBytes(scratch / "notes.ttf", "not a font at all");
    testsupport::WriteFileBytes(scratch / "empty.ttf", "");
    std::string truncated = testsupport::ReadFileBytes(kLiberationSansRegular);
    // The first 300 bytes keep the genuine start of a font, so this file gets further than plain
    // text before it turns out incomplete.
    truncated.resize(300);
    testsupport::WriteFileBytes(scratch / "truncated.ttf", truncated);
    // The last name is not written to the folder above, which covers a file that does not exist.
    for (const char* name : {"notes.ttf", "empty.ttf", "truncated.ttf", "missing.ttf"})
        EXPECT_EQ(Add(scratch / name), -1) << name;
    EXPECT_EQ(Add(kLiberationSansRegular, 1), -1) << "a plain font has one face";

    const std::string path = kLiberationSansRegular.string();
    const DtStreamDesc stream = FileStream(path);
    // Each of these calls differs from an accepted one in a single argument, so the refusal can
    // only come from that argument.
    EXPECT_EQ(dtFontAddViaStream(engine, 4, nullptr, 0, -1, 0, 1, &stream), -1) << "format";
    EXPECT_EQ(dtFontAddViaStream(engine, DT_FONT_TRUETYPE, nullptr, 0, 3, 0, 1, &stream), -1)
        << "only the Unicode map";
    EXPECT_EQ(dtFontAddViaStream(engine, DT_FONT_TRUETYPE, nullptr, 0, -1, 0, 1, nullptr), -1);
    EXPECT_EQ(dtFontAddViaStream(nullptr, DT_FONT_TRUETYPE, nullptr, 0, -1, 0, 1, &stream), -1);
}

TEST_F(EngineTest, NamesAreCutOnCharacterBoundaries) {
    const std::int16_t font = Add(kLiberationSansRegular);
    // The name is cut to fit and still reported as a success: 9 bytes hold "Liberati" and its
    // terminator.
    EXPECT_EQ(FullName(font, 9), "Liberati");
    EXPECT_EQ(FullName(font, 2), "L");
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // One byte has room for the terminator alone, so the length is 0, the same result as for an
    // unknown string or font.
    EXPECT_EQ(dtFontGetStringValue(engine, font, DT_STRING_FULL_NAME, buffer, 1), 0);
    EXPECT_EQ(dtFontGetStringValue(engine, font, 1002, buffer, 4), 0) << "unknown string";
    EXPECT_EQ(dtFontGetStringValue(engine, 7, DT_STRING_FULL_NAME, buffer, 4), 0) << "no font";

    // A name with a two-byte character at bytes 3 and 4 is never cut between them.
    testsupport::ScratchFolder scratch;
    testsupport::WriteFileBytes(
        scratch / "accented.ttf",
        testsupport::WithFullName(testsupport::ReadFileBytes(kLiberationSansRegular),
                                  u"Lib\u00E9ration Sans"));
    const std::int16_t accented = Add(scratch / "accented.ttf");
    EXPECT_EQ(FullName(accented), "Lib\xC3\xA9ration Sans");
    // Capacity 5 leaves four bytes for text, which would end on the first half of the accented
    // letter, so the cut moves back to three. Capacity 6 leaves five and the letter fits whole.
    EXPECT_EQ(FullName(accented, 5), "Lib");
    EXPECT_EQ(FullName(accented, 6), "Lib\xC3\xA9");
}

TEST_F(EngineTest, GlyphIndexesFollowUnicode) {
    const std::int16_t latin = Add(kLiberationSansRegular);
    const std::int16_t chinese = Add(kWenQuanYiMicroHei);
    EXPECT_EQ(dtFontGetGlyphIndex(engine, latin, U'A'), 36);
    EXPECT_EQ(dtFontGetGlyphIndex(engine, latin, U'z'), 93);
    // Index 0 is the font's missing-glyph entry, so a character the font lacks and a font that
    // does not exist give the same answer.
    EXPECT_EQ(dtFontGetGlyphIndex(engine, latin, U'\u4E2D'), 0);
    EXPECT_NE(dtFontGetGlyphIndex(engine, chinese, U'\u4E2D'), 0);
    EXPECT_EQ(dtFontGetGlyphIndex(engine, 9, U'A'), 0) << "no such font";
}

TEST_F(EngineTest, MetricsAreUnhintedFontUnits) {
    const std::int16_t font = Add(kLiberationSansRegular);
    std::uint16_t baseWidth = 0, baseHeight = 0, advance = 0;
    std::int16_t extent[4] = {};
    ASSERT_EQ(dtFontGetMetrics(engine, font, &baseWidth, &baseHeight, extent), 1);
    EXPECT_EQ(baseWidth, 2048);
    EXPECT_EQ(baseHeight, 2048);
    // The extent is ordered left, bottom, right, top; the box of 'l' further down shows the same
    // order with 138, 0, 318, 1484.
    EXPECT_EQ(extent[0], -1114);
    EXPECT_EQ(extent[1], -621);
    EXPECT_EQ(extent[2], 2666);
    EXPECT_EQ(extent[3], 2007);

    const std::int32_t a = dtFontGetGlyphIndex(engine, font, U'A');
    // The extent may be null when only the advance is wanted.
    ASSERT_EQ(dtGlyphGetMetrics(engine, font, a, &advance, nullptr), 1);
    EXPECT_EQ(advance, 1366);
    std::int16_t box[4] = {};
    ASSERT_EQ(
        dtGlyphGetMetrics(engine, font, dtFontGetGlyphIndex(engine, font, U'l'), &advance, box), 1);
    EXPECT_EQ(advance, 455);
    EXPECT_EQ(box[0], 138);
    EXPECT_EQ(box[1], 0);
    EXPECT_EQ(box[2], 318);
    EXPECT_EQ(box[3], 1484);

    // 1 << 20 is 1048576, beyond the 65535 glyphs a TrueType font can hold.
    EXPECT_EQ(dtGlyphGetMetrics(engine, font, 1 << 20, &advance, nullptr), 0) << "no such glyph";
    EXPECT_EQ(dtFontGetMetrics(engine, 5, &baseWidth, &baseHeight, extent), 0) << "no such font";
}

// Removing a font must not shift the others, since callers hold on to their indexes. The freed
// index goes to the next font added, and after removing all fonts numbering starts again at 0.
TEST_F(EngineTest, RemovedFontsAreGoneAndTheirIndexIsReused) {
    const std::int16_t first = Add(kLiberationSansRegular);
    const std::int16_t second = Add(kWenQuanYiMicroHei);
    ASSERT_EQ(dtFontRemove(engine, first), 1);
    EXPECT_EQ(dtFontRemove(engine, first), 0);
    EXPECT_EQ(FullName(first), "");
    EXPECT_EQ(dtFontGetGlyphIndex(engine, first, U'A'), 0);
    EXPECT_EQ(FullName(second), "WenQuanYi Micro Hei");
    EXPECT_EQ(Add(kLiberationSansRegular), first);

    ASSERT_EQ(dtFontRemoveAll(engine), 1);
    EXPECT_EQ(FullName(first), "");
    EXPECT_EQ(FullName(second), "");
    EXPECT_EQ(Add(kWenQuanYiMicroHei), 0);
}

TEST_F(GlyphOutputTest, GlyphSitsOnTheBaselineWithAntialiasedEdges) {
    ASSERT_TRUE(Draw(U'l', Type()));
    // The bar spans x 4.3125 to 9.9375 and rises 46.375 pixels above the baseline.
    for (int row = kBaselineRow; row < kSize; ++row) EXPECT_EQ(RowInk(row), 0) << row;
    for (int row = 0; row < 3; ++row) EXPECT_EQ(RowInk(row), 0) << row;
    // The top edge lies at 50 - 46.375 = 3.625, so the bar covers only the lower 0.375 of row 3.
    EXPECT_NEAR(RowInk(3), 0.375 * 5.625, 0.1);
    const int row = 20;
    EXPECT_EQ(At(3, row), 0);
    // The left edge at 4.3125 leaves 0.6875 of column 4 covered, about 175 of 255. The right edge
    // at 9.9375 covers 0.9375 of column 9, about 239.
    EXPECT_NEAR(At(4, row), 0.6875 * 255, 3);
    for (int column = 5; column <= 8; ++column) EXPECT_EQ(At(column, row), 255);
    EXPECT_NEAR(At(9, row), 0.9375 * 255, 3);
    EXPECT_EQ(At(10, row), 0);
}

TEST_F(GlyphOutputTest, PenPositionMovesTheGlyph) {
    ASSERT_TRUE(Draw(U'l', Type(), 10.5));
    // The bar's middle is 228 font units, or 7.125 pixels, from the pen, so the expected centre is
    // 17.625. The half pixel in the pen position shows that it is not rounded to whole pixels.
    EXPECT_NEAR(RowCentre(20), 10.5 + (138 + 318) / 2.0 / 32.0, 0.05);
}

TEST_F(GlyphOutputTest, ItalicSlantsByTheHeightAboveTheBaseline) {
    const double upright = (138 + 318) / 2.0 / 32.0;
    ASSERT_TRUE(Draw(U'l', Type(0, 25)));
    for (int row : {10, 30, 49}) {
        // Height is taken at the middle of the row, and a skew of 25 shifts by a quarter of it.
        // Row 10 is 39.5 pixels up and moves 9.875 to the right; row 49 is 0.5 up and moves only
        // 0.125.
        const double height = kBaselineRow - row - 0.5;
        EXPECT_NEAR(RowCentre(row), upright + 0.25 * height, 0.1) << row;
    }
    EXPECT_EQ(RowInk(kBaselineRow), 0);
}

TEST_F(GlyphOutputTest, BoldGrowsEveryStrokeAroundItsOutline) {
    ASSERT_TRUE(Draw(U'l', Type()));
    const double plainWidth = RowInk(20);
    const double plainCentre = RowCentre(20);
    // Coverage builds up over what is already there, so the plain glyph has to be wiped before the
    // bold one is measured.
    cells.assign(cells.size(), 0);
    // -100 thickness units: two pixels more across every stroke.
    const double growth = 100.0 / kDtThicknessPerPixel;
    ASSERT_TRUE(Draw(U'l', Type(-100)));
    // The width goes from 5.625 to about 7.625 while the centre stays put, so each side gains one
    // pixel.
    EXPECT_NEAR(RowInk(20), plainWidth + growth, 0.1);
    EXPECT_NEAR(RowCentre(20), plainCentre, 0.1);
}

TEST_F(GlyphOutputTest, OutputStaysInsideTheClipRectangle) {
    // Replaces the full-surface clip from SetUp. The rectangle is given from the top left as x, y,
    // width, height: columns 0 to 6 and rows 10 to 39.
    ASSERT_EQ(dtOutputSetAsMDC(engine, DT_FORMAT_COVERAGE8, 0, &surface, 0, 10, 7, 30), 1);
    ASSERT_TRUE(Draw(U'l', Type()));
    int inkOutside = 0;
    for (int row = 0; row < kSize; ++row)
        for (int column = 0; column < kSize; ++column)
            if (column >= 7 || row < 10 || row >= 40) inkOutside += At(column, row);
    EXPECT_EQ(inkOutside, 0);
    // Full coverage in the last column and in the first and last rows of the clip shows that it
    // does not cut too much either.
    EXPECT_EQ(At(6, 20), 255);
    EXPECT_EQ(At(5, 10), 255);
    EXPECT_EQ(At(5, 39), 255);
}

TEST_F(GlyphOutputTest, StyleScalesCoverageAndGlyphsLayOverEachOther) {
    // Only the first colour component differs from 255, and it alone scales the coverage: a fully
    // covered cell becomes 128.
    const DtStyleAttribs half{0, 0, {128, 255, 255}, {0, 0, 0}, 0};
    ASSERT_EQ(dtOutputSetStyleAttribs(engine, &half, 0), 1);
    ASSERT_TRUE(Draw(U'l', Type()));
    EXPECT_EQ(At(6, 20), 128);
    ASSERT_TRUE(Draw(U'l', Type()));
    // The second draw combines with the first instead of replacing or plainly adding to it: 256 -
    // 16384 / 255 = 256 - 64 = 192, which cannot exceed 255.
    EXPECT_EQ(At(6, 20), 128 + 128 - 128 * 128 / 255);

    // With 255 in the first field the glyph leaves no ink, yet drawing it still counts as a
    // success.
    const DtStyleAttribs clear{255, 0, {255, 255, 255}, {0, 0, 0}, 0};
    cells.assign(cells.size(), 0);
    ASSERT_EQ(dtOutputSetStyleAttribs(engine, &clear, 0), 1);
    ASSERT_TRUE(Draw(U'l', Type()));
    EXPECT_EQ(RowInk(20), 0);
}

TEST_F(GlyphOutputTest, UnusableSettingsAreRefused) {
    DtTypeAttribs type = Type();
    // Each case starts from a valid setting and spoils one field, so a refusal points to that
    // field.
    type.fontIndex = 40;
    EXPECT_EQ(dtTypesetterSetTypeAttribs(engine, &type, 0), 0);
    type = Type();
    type.sizeH = 0;
    EXPECT_EQ(dtTypesetterSetTypeAttribs(engine, &type, 0), 0);
    type = Type();
    type.sizeV = kDtMaxTypeSize + 1;
    EXPECT_EQ(dtTypesetterSetTypeAttribs(engine, &type, 0), 0);
    EXPECT_EQ(dtTypesetterSetSizeSubscale(engine, 0, 1, 0), 0);

    DtSurface small = surface;
    // One byte short of the 64 x 64 = 4096 that the surface needs.
    small.length = kSize * kSize - 1;
    EXPECT_EQ(dtOutputSetAsMDC(engine, DT_FORMAT_COVERAGE8, 0, &small, 0, 0, kSize, kSize), 0);
    EXPECT_EQ(dtOutputSetAsMDC(engine, 32, 0, &surface, 0, 0, kSize, kSize), 0);
    EXPECT_EQ(dtOutputSetAsMDC(engine, DT_FORMAT_COVERAGE8, 0, &surface, 0, 0, -1, kSize), 0);

    type = Type();
    // Valid attributes have to be in place here, or the draws below would be refused for lacking
    // them and prove nothing about glyph and flags.
    ASSERT_EQ(dtTypesetterSetTypeAttribs(engine, &type, 0), 1);
    EXPECT_EQ(dtGlyphDoOutput(engine, 1 << 20, 0, 10, 0, nullptr), 0) << "no such glyph";
    EXPECT_EQ(dtGlyphDoOutput(engine, 79, 0, 10, 1, nullptr), 0) << "flags";
    ASSERT_EQ(dtFontRemove(engine, font), 1);
    // The attributes set earlier still name the removed font, so the font has to be looked up
    // again when drawing.
    EXPECT_EQ(dtGlyphDoOutput(engine, 79, 0, 10, 0, nullptr), 0) << "font removed";
    // A refused draw must leave the surface untouched.
    for (int row = 0; row < kSize; ++row) EXPECT_EQ(RowInk(row), 0);
}

namespace {

// Gathers the listed paths through the callback, whose context pointer carries the vector. The
// lambda captures nothing, which lets it convert to a plain function pointer, and each path is
// copied into a string of its own.
std::vector<std::string> SystemFonts(std::int32_t* count) {
    std::vector<std::string> files;
    *count = DtypeListSystemFonts(
        [](const char* path, void* context) {
            static_cast<std::vector<std::string>*>(context)->push_back(path);
        },
        &files);
    return files;
}

}  // namespace

TEST(SystemFontList, NamedFolderGivesItsFilesSorted) {
    testsupport::ScratchFolder scratch;
    // The contents and extensions do not matter to the list: a one-byte text file is reported like
    // the others.
    for (const char* name : {"b.ttf", "A.TTC", "c.txt"})
        testsupport::WriteFileBytes(scratch / name, "x");
    // A folder with a font's extension must be left out, which keeps the count at 3.
    std::filesystem::create_directory(scratch / "sub.ttf");
    ASSERT_EQ(setenv("QUELLARY_FONT_DIR", scratch.Path().c_str(), 1), 0);
    std::int32_t count = 0;
    const auto files = SystemFonts(&count);
    EXPECT_EQ(count, 3);
    // Order is by byte value, so the capital 'A' comes before 'b'.
    const std::vector<std::string> expected = {
        (scratch / "A.TTC").string(), (scratch / "b.ttf").string(), (scratch / "c.txt").string()};
    EXPECT_EQ(files, expected);

    ASSERT_EQ(setenv("QUELLARY_FONT_DIR", (scratch / "missing").c_str(), 1), 0);
    // An unreadable folder gives -1, not a count of 0, and the callback may be null in that case.
    EXPECT_EQ(DtypeListSystemFonts(nullptr, nullptr), -1);
    // The variable belongs to the whole process and would otherwise steer later tests to this
    // scratch folder.
    unsetenv("QUELLARY_FONT_DIR");
}

TEST(SystemFontList, FontconfigGivesEachTrueTypeFileOnceSorted) {
    // A value inherited from the environment would bypass fontconfig, so it is cleared first.
    unsetenv("QUELLARY_FONT_DIR");
    std::int32_t count = 0;
    const auto files = SystemFonts(&count);
    ASSERT_EQ(count, static_cast<std::int32_t>(files.size()));
    EXPECT_TRUE(std::is_sorted(files.begin(), files.end()));
    // In a sorted list equal paths are neighbours, so finding no equal pair proves that no path
    // repeats.
    EXPECT_EQ(std::adjacent_find(files.begin(), files.end()), files.end());
    // A collection lists two faces in fontconfig, yet comes once.
    for (const auto& wanted : {kLiberationSansRegular, kWenQuanYiMicroHei}) {
        // Both sides are resolved because fontconfig may report the same file through a symbolic
        // link.
        const auto canonical = std::filesystem::canonical(wanted);
        EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](const std::string& file) {
            return std::filesystem::canonical(file) == canonical;
        })) << wanted;
    }
}
