// The fixture every quellary-shots test shares: the tool run as a user runs it, offscreen over a
// scratch home, with projects made by quellary-core, the fake sites and the script's log.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include "ScratchHome.h"
#include "testsupport/Patience.h"

namespace shotstest {

// The sheet's margin and name line (ShotsPictures.cpp).
constexpr int kSheetMargin = 12;
constexpr int kNameHeight = 20;

// A script run and the fake sites it talks to last at most this long.
constexpr auto kPatienceMs = std::chrono::milliseconds(testsupport::kPatience).count();
inline QString SiteSeconds() {
    return QString::number(testsupport::kPatience.count());
}

class QuellaryShotsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString home = scratch.path();
        environment = shelltest::ScratchHomeEnvironment(home);
        environment.insert(QStringLiteral("QUELLARY_INI"), Path(QStringLiteral("Quellary.ini")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }

    QString Path(const QString& name) const { return scratch.filePath(name); }

    // Runs a program of the build with the scratch home; answers its exit code.
    int Run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(int(kPatienceMs)));
        errors = QString::fromUtf8(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // A project of a shipped theme with a generated photo, made by quellary-core.
    QString MakeProject(const QString& name) {
        QImage photo(160, 120, QImage::Format_RGB32);
        photo.fill(qRgb(200, 80, 40));
        const QString picture = Path(name + QStringLiteral(".png"));
        EXPECT_TRUE(photo.save(picture));
        const QString project = Path(name + QStringLiteral(".vxp"));
        EXPECT_EQ(Run(QStringLiteral(QUELLARY_CORE),
                      {"project", "--theme", "Simple", "--photos", picture, "-o", project}),
                  0)
            << errors.toStdString();
        return project;
    }

    // The settings file the program starts with: the language (an ID such as "DEU"), then the
    // further lines given.
    void StartInLanguage(const QString& language, const QByteArray& more = {}) {
        QFile ini(Path(QStringLiteral("Quellary.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[System]\nDefLanguage=" + language.toUtf8() + "\n" + more);
    }

    // A small photo of one colour, photo.png in the scratch folder.
    QString SavePhoto(QRgb colour) {
        QImage photo(160, 120, QImage::Format_RGB32);
        photo.fill(colour);
        const QString picture = Path(QStringLiteral("photo.png"));
        EXPECT_TRUE(photo.save(picture));
        return picture;
    }

    // A one-second silent video of FFmpeg's test pattern, 160 x 90, in the scratch folder.
    QString SavePatternVideo(const QString& name) {
        const QString video = Path(name);
        EXPECT_EQ(
            QProcess::execute(QStringLiteral("ffmpeg"),
                              {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=160x90:rate=25",
                               "-t", "1", "-pix_fmt", "yuv420p", "-y", video}),
            0);
        return video;
    }

    // Starts the fake theme site in the folder "site", serving the shipped theme Simple, and
    // points the program's settings and certificates at it.
    void StartThemeSite(QProcess& server) {
        const QString site = Path(QStringLiteral("site"));
        server.start(
            QStringLiteral(FAKE_THEME_SITE),
            {"--dir", site, "--from", QStringLiteral(QUELLARY_PROGRAM_FOLDER "/Templates/Simple"),
             "--seconds", SiteSeconds()});
        QFile port(site + QStringLiteral("/port"));
        for (int i = 0; i < 1000 && !(port.exists() && port.size() > 0); ++i) QThread::msleep(10);
        ASSERT_TRUE(port.open(QIODevice::ReadOnly));
        QFile ini(Path(QStringLiteral("Quellary.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Online]\nServiceUrl=https://127.0.0.1:" + port.readAll().trimmed() + "\n");
        ini.close();
        environment.insert(QStringLiteral("SSL_CERT_FILE"), site + QStringLiteral("/ca.pem"));
    }

    // Runs the script's lines; answers the exit code and leaves the log's lines in `log`.
    int RunScript(const QStringList& lines, const QStringList& arguments = {}) {
        QFile script(Path(QStringLiteral("run.qss")));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(lines.join(u'\n').toUtf8());
        script.close();
        const QString logPath = Path(QStringLiteral("run.log"));
        const int code =
            Run(QStringLiteral(QUELLARY_SHOTS),
                QStringList{"--script", script.fileName(), "--log", logPath} + arguments);
        QFile file(logPath);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        log = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        return code;
    }

    QTemporaryDir scratch;
    QProcessEnvironment environment;
    QString errors;
    QStringList log;
};

// ffprobe's lines for a file: "codec|width|height" for each video stream, "codec" for each
// sound stream, then the duration in seconds.
inline QStringList ProbeStreams(const QString& file) {
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {"-v", "error", "-show_entries", "stream=codec_name,width,height:format=duration",
                 "-of", "compact=p=0:nk=1", file});
    EXPECT_TRUE(probe.waitForFinished(30000));
    return QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// Whether the picture holds more than one colour.
inline bool HasSeveralColours(const QImage& picture) {
    const QRgb first = picture.pixel(0, 0);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) != first) return true;
        }
    }
    return false;
}

// How many different colours the picture holds, to 6 bits a channel.
inline int CountShades(const QImage& picture) {
    QSet<QRgb> shades;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) shades.insert(picture.pixel(x, y) & 0xFCFCFC);
    return static_cast<int>(shades.size());
}

}  // namespace shotstest
