// The operations a person waits for, run with the stall watchdog on: every one the window takes
// long over shows a wait or progress window (or the dialog it opens) instead of freezing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include "ShotsFixture.h"

namespace {

using namespace shotstest;

// A main-thread stall without a window that counts as a frozen window even on a loaded machine.
constexpr int kFrozenMs = 1000;

// The operations the watchdog watches, in one script: a theme chosen, an export, photos dropped,
// the media editor and the caption editor opened, the pages switched, the language switched to
// German and back, a saved project of many photos opened and the theme changed. No line holds the
// main thread long without a window showing, and the long ones show the program's
// own wait or progress window; the watchdog writes a line of the known form for each stall.
TEST_F(QuellaryShotsTest, LongOperationsShowAWaitWindowInsteadOfFreezing) {
    const QString stallLog = Path(QStringLiteral("stall.log"));
    environment.insert(QStringLiteral("QUELLARY_STALL_LOG"), stallLog);
    // Photos of a few colours with some detail, as NAME-N.jpg in the scratch folder.
    const auto savePhotos = [&](const QString& name, int count) {
        QStringList photos;
        for (int i = 0; i < count; ++i) {
            QImage picture(1280, 800, QImage::Format_RGB32);
            picture.fill(qRgb(40 + i * 7 % 200, 90, 160 - i * 3 % 150));
            for (int y = 0; y < picture.height(); y += 40)
                for (int x = 0; x < picture.width(); ++x)
                    picture.setPixel(x, y, qRgb(x % 256, y % 256, i));
            photos << Path(QStringLiteral("%1-%2.jpg").arg(name).arg(i));
            EXPECT_TRUE(picture.save(photos.last()));
        }
        return photos;
    };
    const QStringList dropped = savePhotos(QStringLiteral("drop"), 24);
    const QStringList saved = savePhotos(QStringLiteral("saved"), 60);
    const QString project = Path(QStringLiteral("many.vxp"));
    ASSERT_EQ(
        Run(QStringLiteral(QUELLARY_CORE), QStringList{"project", "--theme", "Simple", "--photos"} +
                                               saved + QStringList{"-o", project}),
        0)
        << errors.toStdString();
    const QString videos = Path(QStringLiteral("videos"));
    ASSERT_TRUE(QDir().mkpath(videos));
    const QStringList lines{
        "waits",
        "page themes",
        "click qvTheme 1 Simple",
        "page output",
        "mode file",
        "folder " + videos,
        "create finish=nothing result=close",
        "page make",
        "drop " + dropped.join(u' '),
        "edit 3",
        "editor ok",
        "caption 0",
        "type 0 Hello there",
        "textkey Escape",
        "page output",
        "page make",
        "settings lang=DEU ok",
        "settings lang=ENG ok",
        "answer no",
        "open " + project,
        "page themes",
        "click qvTheme 1 Wedding",
        "project",
    };
    ASSERT_EQ(RunScript(lines), 0) << errors.toStdString() << log.join(u'\n').toStdString();
    const std::string all = log.join(u'\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("project template=Wedding page=1"))) << all;
    EXPECT_TRUE(log.contains(QStringLiteral("dialog TfrmConvert"))) << all;

    // A line that took long either kept the loop turning or showed a window: the program's wait
    // or progress window, or the dialog the line opens. The suite runs on loaded machines, where
    // any line may stall a few hundred milliseconds, so only a stall of a second and more without
    // a window counts as frozen here; the `waits` log itself measures against 300 ms.
    const QRegularExpression slow(QStringLiteral(
        "^slow \\d+ ms stall_ms=(\\d+), (no window|(\\w+) after \\d+ ms): line \\d+$"));
    const QStringList shown{"TWaitForm",    "TfrmProcess",  "TfrmConvert", "TfrmEditMedia",
                            "TfrmEditText", "TfrmSettings", "TfrmMsgBox"};
    for (const QString& line : log.filter(QStringLiteral("slow "))) {
        const QRegularExpressionMatch match = slow.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString() << "\n" << all;
        if (match.captured(2) == u"no window")
            EXPECT_LT(match.captured(1).toInt(), kFrozenMs)
                << "frozen without a window: " << line.toStdString();
        else
            EXPECT_TRUE(shown.contains(match.captured(3))) << line.toStdString();
    }
    // The export runs for seconds behind its progress window, the open behind the wait window.
    EXPECT_FALSE(log.filter(QRegularExpression(QStringLiteral("^slow .*TfrmConvert"))).isEmpty())
        << all;

    QFile stalls(stallLog);
    ASSERT_TRUE(stalls.open(QIODevice::ReadOnly)) << "the watchdog did not run";
    const QRegularExpression stall(
        QStringLiteral("^stall (still lasting )?\\d+ ms at \\d+ ms: .+$"));
    for (const QString& line : QString::fromUtf8(stalls.readAll()).split(u'\n', Qt::SkipEmptyParts))
        EXPECT_TRUE(stall.match(line).hasMatch()) << line.toStdString();
}

}  // namespace
