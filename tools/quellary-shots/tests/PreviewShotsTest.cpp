// The make page's preview as a person meets it: its time display and its position bar go where
// the preview goes, whatever moved it to a cell and whether the preview had not played yet, was
// stopped or was paused.
#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>
#include <cmath>
#include <vector>

#include "ShotsFixture.h"

namespace {

using namespace shotstest;

TEST_F(QuellaryShotsTest, PreviewTimeAndBarFollowTheCellTheyMoveToInEveryPlayState) {
    QStringList lines{"theme Simple"};
    QStringList photos;
    for (const QRgb colour : {qRgb(200, 40, 40), qRgb(40, 200, 40), qRgb(40, 40, 200)}) {
        QImage photo(320, 180, QImage::Format_RGB32);
        photo.fill(colour);
        photos << Path(QStringLiteral("photo%1.png").arg(photos.size()));
        ASSERT_TRUE(photo.save(photos.last()));
    }
    lines << "files " + photos.join(u' ') << "action actAddMedia";
    // The theme Simple gives each photo 6 of its 28 seconds: cells 1, 2 and 3 start at 8, 14
    // and 20 s. A delete of cell 2 leaves 22 s, with the last photo at 14 s.
    struct TCase {
        const char* what;
        QStringList lines;
        int seconds;
        int duration;
    };
    const std::vector<TCase> cases{
        {"a click before the first play", {"click 2"}, 14, 28},
        {"a click after Stop", {"play 0", "stop", "click 3"}, 20, 28},
        {"a click after Pause", {"play 0", "pause", "click 1"}, 8, 28},
        {"Ctrl+A while paused", {"click 3", "key Ctrl+A"}, 8, 28},
        {"a delete while paused", {"click 2", "answer yes", "key Delete"}, 14, 22},
    };
    for (const TCase& c : cases) lines << c.lines << "preview";

    const int code = RunScript(lines);
    const std::string all = log.join(u'\n').toStdString();
    ASSERT_EQ(code, 0) << errors.toStdString() << all;
    const QStringList shown = log.filter(QRegularExpression(QStringLiteral("^preview ")));
    ASSERT_EQ(shown.size(), qsizetype(cases.size())) << all;
    const QRegularExpression line(QStringLiteral("^preview display=(.+) bar=(\\d+)/(\\d+)$"));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        const QRegularExpressionMatch match = line.match(shown[qsizetype(i)]);
        ASSERT_TRUE(match.hasMatch()) << c.what << ": " << shown[qsizetype(i)].toStdString();
        EXPECT_EQ(match.captured(1),
                  QString::asprintf("00:00:%02d / 00:00:%02d", c.seconds, c.duration))
            << c.what;
        const int maximum = match.captured(3).toInt();
        EXPECT_GT(maximum, 0) << c.what;
        EXPECT_EQ(match.captured(2).toInt(),
                  int(std::nearbyint(double(c.seconds) * maximum / c.duration)))
            << c.what;
    }
}

}  // namespace
