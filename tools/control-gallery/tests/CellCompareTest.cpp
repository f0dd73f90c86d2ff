// A cell's picture against its oracle: colours compared outside the text rectangles over the
// larger picture's area, and the map that shows where they differ.
#include "CellCompare.h"

#include <gtest/gtest.h>

namespace {

// Checks CompareCell and DifferenceMap on small one-colour pictures changed at chosen pixels, so
// the expected counts can be worked out by hand. The first test sets one picture against a table
// of oracles and text rectangles and checks the verdict's kind, count and text. The second reads
// single pixels of the map. Both build their pictures with this helper, whose default format,
// RGB888, holds no alpha.
QImage Filled(QSize size, QRgb colour, QImage::Format format = QImage::Format_RGB888) {
    QImage image(size, format);
    image.fill(colour);
    return image;
}

struct TCompareCase {
    const char* what;
    QImage oracle;
    std::vector<QRect> textRects;
    TCellVerdictKind kind;
    int differing;
    const char* text;
};

TEST(CellCompare, CountsDifferingPixelsOutsideTheTextRectangles) {
    const QImage picture = [] {
        QImage image = Filled({8, 4}, qRgb(10, 20, 30));
        image.setPixel(1, 1, qRgb(200, 0, 0));
        image.setPixel(6, 2, qRgb(200, 0, 0));
        return image;
    }();
    // ARGB32 is not premultiplied, so the pixel given alpha 0 below keeps its colour; a
    // premultiplied format would turn it black and spoil the match.
    QImage same = picture.convertToFormat(QImage::Format_ARGB32);
    same.setPixel(0, 0, qRgba(10, 20, 30, 0));  // alpha is not looked at
    const QImage plain = Filled({8, 4}, qRgb(10, 20, 30));
    const TCompareCase cases[] = {
        {"the same colours in another format", same, {}, TCellVerdictKind::Match, 0, "match"},
        {"two pixels differ", plain, {}, TCellVerdictKind::Differs, 2, "differs 2"},
        {"one of them inside text",
         plain,
         {QRect(0, 0, 3, 3)},
         TCellVerdictKind::Differs,
         1,
         "differs 1"},
        {"both inside text",
         plain,
         {QRect(0, 0, 3, 3), QRect(5, 2, 2, 1)},
         TCellVerdictKind::Match,
         0,
         "match"},
        {"an oracle one column narrower",
         Filled({7, 4}, qRgb(10, 20, 30)),
         {},
         TCellVerdictKind::Differs,
         2 + 4,
         "differs 6"},
        {"an oracle two rows taller",
         Filled({8, 6}, qRgb(10, 20, 30)),
         {},
         TCellVerdictKind::Differs,
         2 + 16,
         "differs 18"},
        {"no oracle", QImage(), {}, TCellVerdictKind::NoOracle, 0, "no-oracle"},
    };
    // The changed pixels are (1,1) and (6,2). QRect(0,0,3,3) covers x and y from 0 to 2, so it
    // hides the first; QRect(5,2,2,1) covers (5,2) and (6,2), hiding the second. The missing
    // column adds 4 pixels, the two extra rows 2 * 8 = 16.
    for (const TCompareCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TCellVerdict verdict = CompareCell(picture, c.oracle, c.textRects);
        EXPECT_EQ(verdict.Kind, c.kind);
        EXPECT_EQ(verdict.Differing, c.differing);
        EXPECT_EQ(verdict.Text().toStdString(), c.text);
    }
}

TEST(CellCompare, TheMapMarksDifferencesRedAndTextBlue) {
    const QImage picture = Filled({6, 3}, qRgb(0, 0, 0));
    QImage oracle = picture.copy();
    oracle.setPixel(4, 1, qRgb(255, 255, 255));
    oracle.setPixel(0, 0, qRgb(255, 255, 255));  // inside the text: not marked
    const QImage map = DifferenceMap(picture, oracle, {QRect(0, 0, 2, 2)});
    ASSERT_EQ(map.size(), QSize(6, 3));
    const QRgb red = qRgb(230, 0, 0);
    const QRgb blue = qRgb(160, 190, 255);
    // Counting over the whole map also catches red at a place the single checks below don't read.
    int marked = 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) marked += map.pixel(x, y) == red;
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(map.pixel(4, 1), red);
    // (0,0) differs and (1,1) agrees, yet both must be blue: inside text the difference has no
    // say.
    EXPECT_EQ(map.pixel(0, 0), blue);
    EXPECT_EQ(map.pixel(1, 1), blue);
    EXPECT_NE(map.pixel(5, 2), red);
    EXPECT_NE(map.pixel(5, 2), blue);
}

}  // namespace
