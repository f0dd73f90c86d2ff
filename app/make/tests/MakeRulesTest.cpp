// The make page's window-free rules: where added media go, which cell a position falls in, what a
// folder drop adds, the music pop-up's outline and the music name.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>

#include "make/MakeRules.h"
#include "testsupport/ScratchFolder.h"

namespace {

// Makes one flag per cell, true at the listed positions. Each index must lie in 0 to count - 1,
// because operator[] does not check it.
std::vector<bool> Selection(int count, std::initializer_list<int> selected) {
    std::vector<bool> cells(std::size_t(count), false);
    for (int index : selected) cells[std::size_t(index)] = true;
    return cells;
}

// The answer is the place after the last selected cell, but never past the closing cell. Cells 3
// and 5 of 8 give 5 + 1 = 6. The last cell does not count as a selection, so with it alone, or
// with none, the answer is 8 - 1 = 7. An empty list must give 0 and not -1.
TEST(MakeRulesTest, InsertIndexFollowsTheSelection) {
    struct Case {
        const char* name;
        std::vector<bool> cells;
        int index;
    };
    const Case cases[] = {
        {"cell 0 selected inserts at 1", Selection(8, {0}), 1},
        {"cells 3 and 5 insert after 5", Selection(8, {3, 5}), 6},
        {"nothing selected inserts before the last", Selection(8, {}), 7},
        {"the last cell alone counts as nothing", Selection(8, {7}), 7},
        {"empty storyboard", {}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(InsertIndexOf(c.cells), c.index) << c.name;
}

TEST(MakeRulesTest, CellAtPositionLooksFortyMillisecondsAhead) {
    const std::vector<std::int64_t> times{0, 1000, 2000};
    struct Case {
        double position;
        int cell;
    };
    // The position is in seconds, the cell times in milliseconds. 0.95 s looks at 990, still short
    // of 1000, so cell 0; 0.97 s looks at 1010, so cell 1. 1.96 s looks at exactly 2000 and
    // already counts as cell 2. Past the last time the last cell stays.
    const Case cases[] = {{0.0, 0}, {0.95, 0}, {0.97, 1}, {1.5, 1}, {1.96, 2}, {9.0, 2}};
    for (const Case& c : cases) EXPECT_EQ(CellAtPosition(times, c.position), c.cell) << c.position;
    // A position before the first cell's time still answers cell 0, here 140 against 500. Only a
    // board without cells answers -1.
    EXPECT_EQ(CellAtPosition({500, 1000}, 0.1), 0);
    EXPECT_EQ(CellAtPosition({}, 1.0), -1);
}

TEST(MakeRulesTest, DroppedFolderAddsItsOwnFilesOnly) {
    testsupport::ScratchFolder scratch;
    const QString root = QString::fromStdString(scratch.Path().string());
    const QString folder = root + QStringLiteral("/photos");
    QDir().mkpath(folder + QStringLiteral("/sub"));
    // The names are made out of order, so the expected list also proves the sorting. The file in
    // sub needs the mkpath above, or open would fail.
    for (const char* name : {"b.jpg", "A.JPG", ".hidden.png", "sub/deep.jpg"}) {
        QFile file(folder + u'/' + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A link to a folder inside the dropped one must be neither listed nor followed, or deep.jpg
    // would come in through it.
    std::filesystem::create_directory_symlink((folder + QStringLiteral("/sub")).toStdString(),
                                              (folder + QStringLiteral("/link")).toStdString());
    const QString single = root + QStringLiteral("/single.png");
    const QString missing = root + QStringLiteral("/missing.png");

    // The dropped order is kept, with the folder replaced in its place by its own sorted files,
    // the hidden one included. A path that does not exist passes through unchanged, so whoever
    // takes the list has to deal with it.
    EXPECT_EQ(ExpandDroppedPaths({single, folder, missing}),
              QStringList({single, folder + QStringLiteral("/.hidden.png"),
                           folder + QStringLiteral("/A.JPG"), folder + QStringLiteral("/b.jpg"),
                           missing}));
    // A trailing slash on the folder must not change what is found: the same three files.
    EXPECT_EQ(ExpandDroppedPaths({folder + u'/'}).size(), 3);
}

// The points are picked around the shape's limits. The right edge belongs to the box at x = 164,
// and near the bottom, at y = 71, just the tip is left: x = 147 is inside it and x = 10 is not.
TEST(MakeRulesTest, BalloonIsARoundedBoxWithATipTowardsTheButton) {
    const int width = 165;
    const int height = 74;
    const QRegion balloon = MakeBalloonRegion(width, height);
    EXPECT_TRUE(balloon.contains(QPoint(width / 2, height / 2)));
    EXPECT_TRUE(balloon.contains(QPoint(width - 1, 20)));
    EXPECT_FALSE(balloon.contains(QPoint(0, 0)));                   // a rounded corner
    EXPECT_TRUE(balloon.contains(QPoint(width - 18, height - 3)));  // the tip
    EXPECT_FALSE(balloon.contains(QPoint(10, height - 3)));         // beside the tip
}

// The tip is at the left here, around x = 29. Its row y = 123 is inside, while y = 125, the height
// itself, is already outside the region.
TEST(MakeRulesTest, TextEditorBalloonPointsDownAtItsBottomLeft) {
    const int width = 345;
    const int height = 125;
    const QRegion balloon = MakeTextEditorRegion(width, height);
    EXPECT_TRUE(balloon.contains(QPoint(width / 2, height / 2)));
    EXPECT_TRUE(balloon.contains(QPoint(width - 1, 60)));
    EXPECT_FALSE(balloon.contains(QPoint(1, 1)));            // a 9 x 9 corner
    EXPECT_TRUE(balloon.contains(QPoint(29, height - 2)));   // the tip
    EXPECT_FALSE(balloon.contains(QPoint(60, height - 2)));  // beside the tip
    EXPECT_FALSE(balloon.contains(QPoint(29, height)));
}

// The unclamped place is 7 left of the anchor, or 11 for a replaceable item, and 98 + 58 above it:
// 400 - 7 = 393 and 500 - 156 = 344. It is then held inside the area: 1200 - 7 = 1193 becomes 1280
// - 345 = 935. When the balloon is larger than the area, the left and top edges win, so 300 - 345
// = -45 ends at 0.
TEST(MakeRulesTest, TextEditorOpensAboveItsCellInsideTheScreen) {
    const TRect screen{0, 0, 1280, 720};
    const TRect second{1280, 30, 2304, 768};
    const QSize balloon(345, 98);
    const struct {
        const char* name;
        QPoint anchor;
        bool replaceable;
        TRect area;
        QPoint expected;
    } cases[] = {
        {"a cell in the middle", {400, 500}, false, screen, {393, 500 - 98 - 58}},
        {"a replaceable item", {400, 500}, true, screen, {389, 500 - 98 - 58}},
        {"the first cell at the left edge", {-79, 500}, true, screen, {0, 344}},
        {"the last cell at the right edge", {1200, 500}, false, screen, {1280 - 345, 344}},
        {"a cell near the top", {400, 100}, false, screen, {393, 0}},
        {"a second screen to the right", {1290, 500}, false, second, {1283, 344}},
        {"a second screen, at its top left", {1285, 60}, false, second, {1280, 30}},
        {"a screen smaller than the balloon", {10, 50}, false, TRect{0, 0, 300, 80}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextEditorPosition(c.anchor, balloon, c.replaceable, c.area), c.expected);
    }
}

TEST(MakeRulesTest, MusicNameIsShortenedToTheLabel) {
    // Seven pixels for each UTF-16 unit, so widths can be worked out by hand and no font is
    // involved.
    const auto measure = [](const QString& text) { return int(text.size()) * 7; };
    EXPECT_EQ(MusicNameOf(QStringLiteral("/music/Song.mp3"), 200, measure),
              QStringLiteral("Song.mp3"));
    // 70 pixels hold 10 units: 7 of the name and 3 dots. The space before the dots is kept.
    EXPECT_EQ(MusicNameOf(QStringLiteral("/music/A very long song name.mp3"), 70, measure),
              QStringLiteral("A very ..."));
    // A pair of UTF-16 units is dropped whole.
    const QString pair = QString::fromUtf8("\xF0\x9F\x8E\xB5");
    // 42 pixels hold 6 units, so 3 are left before the dots. The third would be the first half of
    // the pair, which must not stand alone. The check below reads the unit just before the three
    // dots.
    const QString cut =
        MusicNameOf(QStringLiteral("/m/ab") + pair + QStringLiteral("cdefg"), 42, measure);
    EXPECT_FALSE(cut.isEmpty());
    EXPECT_FALSE(cut.at(cut.size() - 4).isHighSurrogate()) << cut.toStdString();
}

}  // namespace
