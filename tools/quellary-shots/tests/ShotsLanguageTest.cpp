// quellary-shots over a language switch: after Settings -> Language -> OK the main window on
// each page (the output page in each of its four modes), the settings dialog and a message box
// look as a fresh start in that language draws them, and the window keeps its place, size and
// self-drawn frame.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QStringList>
#include <cstdlib>
#include <utility>

#include "ShotsFixture.h"

namespace {

using namespace shotstest;

// A channel may differ this much (rounding in blends) and this share of the pixels may differ
// more, before two pictures count as different.
constexpr int kChannelTolerance = 8;
constexpr double kPixelTolerance = 0.0005;

const char* const kPictures[] = {"theme",      "make",          "output-file", "output-youtube",
                                 "output-dvd", "output-device", "settings",    "box"};

// The lines that picture the main window on its theme and make pages and on the output page in
// each of its modes, the settings dialog and a message box as PREFIX-NAME.png, and log the
// window's bounds and frame first. Nothing is typed: the texts the page fills in itself (the
// video names, the site's title, the disc label) follow the language as a fresh start shows
// them.
QStringList PictureLines(const QString& prefix) {
    QStringList lines{QStringLiteral("window")};
    for (const char* page : {"theme", "make"})
        lines << QStringLiteral("page %1").arg(QLatin1String(page))
              << QStringLiteral("shot %1-%2").arg(prefix, QLatin1String(page));
    lines << QStringLiteral("page output");
    for (const char* mode : {"file", "youtube", "dvd", "device"})
        lines << QStringLiteral("mode %1").arg(QLatin1String(mode))
              << QStringLiteral("shot %1-output-%2").arg(prefix, QLatin1String(mode));
    lines << QStringLiteral("settings shot=%1-settings cancel").arg(prefix)
          << QStringLiteral("message INF_ProjModified %1-box").arg(prefix);
    return lines;
}

// The share of pixels whose channels differ by more than the tolerance; 1 for different sizes.
double DifferingShare(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return 1.0;
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > kChannelTolerance ||
                std::abs(qGreen(p) - qGreen(q)) > kChannelTolerance ||
                std::abs(qBlue(p) - qBlue(q)) > kChannelTolerance)
                ++differing;
        }
    }
    return double(differing) / double(qint64(a.width()) * a.height());
}

class ShotsLanguageTest : public QuellaryShotsTest {
protected:
    // Runs the lines in a program started in `language`; answers the log's window lines.
    QStringList RunIn(const QString& language, const QStringList& lines) {
        StartInLanguage(language);
        EXPECT_EQ(RunScript(lines, {"--shots", Path(QStringLiteral("shots"))}), 0)
            << errors.toStdString() << log.join(u'\n').toStdString();
        QStringList windows;
        for (const QString& line : log)
            if (line.startsWith(u"window ")) windows << line;
        return windows;
    }

    QImage Picture(const QString& prefix, const char* name) const {
        return QImage(Path(QStringLiteral("shots/%1-%2.png").arg(prefix, QLatin1String(name))));
    }
};

TEST_F(ShotsLanguageTest, ASwitchDrawsEveryWindowAsAFreshStartInThatLanguage) {
    const QStringList english = RunIn(QStringLiteral("ENG"), PictureLines(QStringLiteral("en")));
    const QStringList german = RunIn(QStringLiteral("DEU"), PictureLines(QStringLiteral("de")));
    const QStringList switched =
        RunIn(QStringLiteral("ENG"), QStringList{QStringLiteral("settings lang=DEU ok")} +
                                         PictureLines(QStringLiteral("to-de")) +
                                         QStringList{QStringLiteral("settings lang=ENG ok")} +
                                         PictureLines(QStringLiteral("to-en")));
    ASSERT_EQ(english.size(), 1);
    ASSERT_EQ(german.size(), 1);
    EXPECT_EQ(switched.join(u'\n').toStdString(),
              (german.front() + u'\n' + english.front()).toStdString());
    EXPECT_TRUE(english.front().endsWith(QStringLiteral("frameless=yes")));
    for (const auto& [fresh, after] : {std::pair{"de", "to-de"}, std::pair{"en", "to-en"}}) {
        for (const char* name : kPictures) {
            SCOPED_TRACE(QStringLiteral("%1 against %2: %3")
                             .arg(QLatin1String(after), QLatin1String(fresh), QLatin1String(name))
                             .toStdString());
            const QImage expected = Picture(QLatin1String(fresh), name);
            EXPECT_TRUE(HasSeveralColours(expected));
            EXPECT_LE(DifferingShare(Picture(QLatin1String(after), name), expected),
                      kPixelTolerance);
        }
    }
}

}  // namespace
