// The storyboard's pictures as a person meets them: caption cells show their caption over its
// background, and a cell edited in the media editor or the caption editor shows the edit at once.
#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>
#include <array>
#include <cstdlib>
#include <vector>

#include "ShotsFixture.h"

namespace {

using namespace shotstest;

// What a `thumb` line logged.
struct TLoggedThumb {
    QString sum;
    int colours = 0;
    int mean[3] = {0, 0, 0};
};

std::vector<TLoggedThumb> LoggedThumbs(const QStringList& log, int cell) {
    const QRegularExpression line(
        QStringLiteral("^thumb %1 sum=(\\w+) colours=(\\d+) mean=(\\d+),(\\d+),(\\d+)$").arg(cell));
    std::vector<TLoggedThumb> thumbs;
    for (const QString& entry : log) {
        const QRegularExpressionMatch match = line.match(entry);
        if (!match.hasMatch()) continue;
        thumbs.push_back(
            {match.captured(1),
             match.captured(2).toInt(),
             {match.captured(3).toInt(), match.captured(4).toInt(), match.captured(5).toInt()}});
    }
    return thumbs;
}

// The picture's mean colour.
std::array<int, 3> MeanColour(const QImage& picture) {
    qint64 sums[3] = {0, 0, 0};
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            sums[0] += qRed(pixel);
            sums[1] += qGreen(pixel);
            sums[2] += qBlue(pixel);
        }
    }
    const qint64 count = qint64(picture.width()) * picture.height();
    return {int(sums[0] / count), int(sums[1] / count), int(sums[2] / count)};
}

TEST_F(QuellaryShotsTest, StoryboardCellsShowCaptionsOverTheirBackgroundAndEditsAtOnce) {
    // A photo whose halves differ, so that a turn or a flip changes its picture.
    QImage halves(160, 120, QImage::Format_RGB32);
    halves.fill(qRgb(220, 30, 30));
    for (int y = 0; y < 120; ++y)
        for (int x = 80; x < 160; ++x) halves.setPixel(x, y, qRgb(30, 30, 220));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) halves.setPixel(x, y, qRgb(240, 240, 0));
    const QString photo = Path(QStringLiteral("halves.png"));
    ASSERT_TRUE(halves.save(photo));
    const QString video = SavePatternVideo(QStringLiteral("clip.mp4"));
    const QString shots = Path(QStringLiteral("shots"));
    const int code = RunScript(
        {"theme Birthday", "files " + photo + " " + video, "action actAddMedia", "thumb 0",
         "thumb 3", "thumb 1", "thumb 2",
         // Each close of the editor shows the cell's new picture.
         "editor rotate left", "editor ok", "edit 1", "thumb 1",  //
         "editor effect 1", "editor ok", "edit 1", "thumb 1",     //
         "editor crop", "editor ratio 16:9", "editor done", "editor ok", "edit 1", "thumb 1",
         // Esc keeps what was done to the clip.
         "editor flip h", "editor esc", "edit 2", "thumb 2",
         // New titles show at once too.
         "caption 0", "type 0 Many happy returns", "textkey Return", "thumb 0", "shot board"},
        {"--shots", shots});
    const std::string all = log.join(u'\n').toStdString();
    ASSERT_EQ(code, 0) << errors.toStdString() << all;
    EXPECT_EQ(log.filter(QStringLiteral("dialog closed ")),
              QStringList({"dialog closed result=1", "dialog closed result=1",
                           "dialog closed result=1", "dialog closed result=2"}))
        << all;

    // The opening and the closing: their titles over the theme's background picture.
    const std::array<int, 3> background = MeanColour(
        QImage(QStringLiteral(QUELLARY_PROGRAM_FOLDER "/Templates/Birthday/Background.jpg")));
    const std::vector<TLoggedThumb> opening = LoggedThumbs(log, 0);
    const std::vector<TLoggedThumb> closing = LoggedThumbs(log, 3);
    ASSERT_EQ(opening.size(), 2u) << all;
    ASSERT_EQ(closing.size(), 1u) << all;
    for (const TLoggedThumb& caption : {opening[0], opening[1], closing[0]}) {
        EXPECT_GT(caption.colours, 100) << all;
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_LT(std::abs(caption.mean[channel] - background[std::size_t(channel)]), 30)
                << channel << "\n"
                << all;
    }
    EXPECT_NE(opening[0].sum, closing[0].sum) << "each shows its own titles";
    EXPECT_NE(opening[1].sum, opening[0].sum) << "the titles typed";

    // The photo: turned, given an effect, cropped; the video flipped.
    const std::vector<TLoggedThumb> photoThumbs = LoggedThumbs(log, 1);
    ASSERT_EQ(photoThumbs.size(), 4u) << all;
    for (std::size_t edit = 1; edit < photoThumbs.size(); ++edit)
        EXPECT_NE(photoThumbs[edit].sum, photoThumbs[edit - 1].sum) << edit << "\n" << all;
    const std::vector<TLoggedThumb> videoThumbs = LoggedThumbs(log, 2);
    ASSERT_EQ(videoThumbs.size(), 2u) << all;
    EXPECT_NE(videoThumbs[1].sum, videoThumbs[0].sum) << all;
}

}  // namespace
