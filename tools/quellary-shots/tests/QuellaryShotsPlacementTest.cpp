// Where the program's windows open on a screen narrower than the main window: the main window
// shows its left part, the caption text editor of the first cell and the media editor, opened
// twice, lie inside the screen's available area.
#include <QFile>
#include <QRegularExpression>
#include <vector>

#include "ShotsFixture.h"

namespace {

using namespace shotstest;

// The left, top, right and bottom of a "bounds" line's window and of the area it names.
struct TBoundsLine {
    QRect window;
    QRect available;
};

QRect RectOf(const QRegularExpressionMatch& match, int first) {
    const int left = match.captured(first).toInt();
    const int top = match.captured(first + 1).toInt();
    return QRect(QPoint(left, top), QPoint(match.captured(first + 2).toInt() - 1,
                                           match.captured(first + 3).toInt() - 1));
}

std::vector<TBoundsLine> BoundsOf(const QStringList& log, const QString& form) {
    const QRegularExpression line(QStringLiteral("^bounds %1 (-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+) "
                                                 "available (-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+)$")
                                      .arg(form));
    std::vector<TBoundsLine> found;
    for (const QString& text : log) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch()) found.push_back({RectOf(match, 1), RectOf(match, 5)});
    }
    return found;
}

TEST_F(QuellaryShotsTest, EditorsOpenInsideTheScreen) {
    QFile screens(Path(QStringLiteral("screens.json")));
    ASSERT_TRUE(screens.open(QIODevice::WriteOnly));
    screens.write(R"({"screens": [{"name": "narrow", "x": 0, "y": 0, "width": 960,
                      "height": 720, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    screens.close();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       QStringLiteral("offscreen:configfile=") + screens.fileName());
    const QString photo = SavePhoto(qRgb(40, 160, 90));
    const int code = RunScript({"theme Simple", "files " + photo, "action actAddMedia", "caption 0",
                                "textkey Escape", "edit 1", "editor ok", "edit 1", "editor ok"});
    const std::string all = log.join(u'\n').toStdString();
    ASSERT_EQ(code, 0) << errors.toStdString() << all;
    const QRect screen(0, 0, 960, 720);
    const auto main = BoundsOf(log, QStringLiteral("TfrmKQMain"));
    ASSERT_FALSE(main.empty()) << all;
    EXPECT_EQ(main.front().available, screen) << all;
    EXPECT_TRUE(screen.contains(main.front().window.topLeft())) << all;
    const auto caption = BoundsOf(log, QStringLiteral("TfrmEditText"));
    ASSERT_EQ(caption.size(), 1u) << all;
    EXPECT_TRUE(screen.contains(caption.front().window)) << all;
    const auto media = BoundsOf(log, QStringLiteral("TfrmEditMedia"));
    ASSERT_EQ(media.size(), 2u) << all;
    EXPECT_EQ(media[0].window, media[1].window) << all;
    for (const TBoundsLine& editor : media) {
        EXPECT_TRUE(screen.contains(editor.window)) << all;
        // Centred over the main window as far as the screen lets it.
        EXPECT_TRUE(editor.window.intersects(main.front().window)) << all;
    }
}

}  // namespace
