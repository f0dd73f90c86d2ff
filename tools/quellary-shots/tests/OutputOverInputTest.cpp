// No output is written over the project it is made of or a file the project uses (its photos,
// its music), however the output's path reaches that file: the same spelling, another one, a link
// or a hard link. The tools refuse it in one line naming both, exit 2 (quellary-play, whose every
// refusal ends with 1, with 1); the window's output page warns likewise and starts nothing; every
// input stays as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <utility>

#include "ShotsFixture.h"

namespace {

using namespace shotstest;

QString Tool(const QString& name) {
    return QStringLiteral(QUELLARY_PROGRAM_FOLDER "/") + name;
}

QByteArray Digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
}

class OutputOverInputTest : public QuellaryShotsTest {
protected:
    void SetUp() override {
        QuellaryShotsTest::SetUp();
        environment.insert(QStringLiteral("QUELLARY_AUDIO"), QStringLiteral("null"));
        QImage photo(160, 120, QImage::Format_RGB32);
        photo.fill(qRgb(30, 140, 90));
        ASSERT_TRUE(photo.save(Path(QStringLiteral("a.png"))));
        ASSERT_TRUE(QFile::copy(Tool(QStringLiteral("Templates/Simple/Music.mp3")),
                                Path(QStringLiteral("M.mp3"))));
        ASSERT_TRUE(QFile::setPermissions(Path(QStringLiteral("M.mp3")),
                                          QFile::ReadOwner | QFile::WriteOwner));
        ASSERT_EQ(Run(QStringLiteral(QUELLARY_CORE),
                      {"project", "--theme", "Simple", "--photos", Path(QStringLiteral("a.png")),
                       "-o", Path(QStringLiteral("p.vxp"))}),
                  0)
            << errors.toStdString();
        ASSERT_EQ(Run(Tool(QStringLiteral("project-tool")),
                      {"music", Path(QStringLiteral("p.vxp")), Path(QStringLiteral("M.mp3"))}),
                  0)
            << errors.toStdString();
        // Other ways to the same files: a folder that is a link to the scratch folder, a link to
        // the project, hard links to the music and the photo.
        ASSERT_TRUE(QFile::link(scratch.path(), Path(QStringLiteral("linked"))));
        ASSERT_TRUE(QFile::link(Path(QStringLiteral("p.vxp")), Path(QStringLiteral("lnk.vxp"))));
        ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("other"))));
        for (const auto& [from, to] : {std::pair{"M.mp3", "other/H.mp3"}, {"a.png", "other/b.png"}})
            ASSERT_EQ(::link(Path(QLatin1String(from)).toLocal8Bit().constData(),
                             Path(QLatin1String(to)).toLocal8Bit().constData()),
                      0);
    }

    QStringList InputDigests() {
        QStringList digests;
        for (const char* name : {"p.vxp", "a.png", "M.mp3"})
            digests << QString::fromLatin1(Digest(Path(QLatin1String(name))).toHex());
        return digests;
    }
};

// One run that would write over an input: a tool with its arguments, or the window's output page
// (`tool` empty) driven to an MP3 named `name` in `folder`.
struct Writer {
    const char* what;
    QString tool;
    QStringList arguments;
    QString output;  // as the refusal names it
    QString input;   // the project's file the output would be written over
    int status = 2;  // quellary-play ends every refused run with 1
    QString role = QStringLiteral("a file the project uses");
};

TEST_F(OutputOverInputTest, NoToolAndNotTheOutputPageWritesOverTheProjectOrItsFiles) {
    const QString project = Path(QStringLiteral("p.vxp"));
    const QString photo = Path(QStringLiteral("a.png"));
    const QString music = Path(QStringLiteral("M.mp3"));
    const QString theme = Tool(QStringLiteral("Templates/Simple"));
    const QStringList quick{"--size", "320x240", "--fps", "1", "--range", "0:1"};
    const auto render = [&quick](const QStringList& arguments) { return arguments + quick; };
    const Writer writers[] = {
        {"render over the project", "quellary-render",
         render({project, "-o", project, "--profile", "mp4"}), project, project},
        {"render over a link to the project", "quellary-render",
         render({project, "-o", Path("lnk.vxp"), "--profile", "mp4"}), Path("lnk.vxp"), project},
        {"render over the music", "quellary-render", render({project, "-o", music}), music, music},
        {"render over a hard link to the music", "quellary-render",
         render({project, "-o", Path("other/H.mp3")}), Path("other/H.mp3"), music},
        {"render over the photo through a linked folder", "quellary-render",
         render({project, "-o", Path("linked/a.png"), "--profile", "mp4"}), Path("linked/a.png"),
         photo},
        {"render of a theme over its photo", "quellary-render",
         render({"--theme", theme, "--photos", photo, "-o", photo, "--profile", "mp4"}), photo,
         photo},
        {"a DVD image over the photo",
         "quellary-render",
         {project, "--profile", "dvd-pal", "--dvd-folder", Path("dvd"), "--iso", photo},
         photo,
         photo},
        {"a new project over its photo",
         "project-tool",
         {"new", theme, photo, "-o", photo},
         photo,
         photo},
        {"a new project over its photo through a linked folder",
         "project-tool",
         {"new", theme, photo, "-o", Path("linked/a.png")},
         Path("linked/a.png"),
         photo},
        {"a core project over its photo",
         "quellary-core",
         {"project", "--theme", "Simple", "--photos", photo, "-o", photo},
         photo,
         photo},
        {"a core project over a hard link to its photo",
         "quellary-core",
         {"project", "--theme", "Simple", "--photos", photo, "-o", Path("other/b.png")},
         Path("other/b.png"),
         photo},
        {"a play's log over a link to the project it plays",
         "quellary-play",
         {"--frames", "1", "--log", Path("lnk.vxp"), project},
         Path("lnk.vxp"),
         project,
         1,
         "a file it plays"},
        {"a play's picture over the project's photo through a linked folder",
         "quellary-play",
         {"--frames", "1", "--shot", Path("linked/a.png"), project},
         Path("linked/a.png"),
         photo,
         1},
        {"a play's log over the project's music",
         "quellary-play",
         {"--frames", "1", "--log", Path("other/H.mp3"), project},
         Path("other/H.mp3"),
         music,
         1},
        {"a play's picture over the photo it shows",
         "quellary-play",
         {"--seek", "0", "--shot", photo, photo},
         photo,
         photo,
         1,
         "a file it plays"},
        {"the output page over the music", "", {scratch.path(), "M"}, music, music},
        {"the output page over the music through a linked folder",
         "",
         {Path("linked"), "M"},
         Path("linked/M.mp3"),
         music},
        {"the output page over a hard link to the music",
         "",
         {Path("other"), "H"},
         Path("other/H.mp3"),
         music},
    };
    const QStringList before = InputDigests();
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.what);
        if (!w.tool.isEmpty()) {
            EXPECT_EQ(Run(Tool(w.tool), w.arguments), w.status) << errors.toStdString();
            const QString line = w.tool + ": " + w.output + ": it would be written over " +
                                 w.input + ", " + w.role + "\n";
            EXPECT_TRUE(errors.contains(line)) << errors.toStdString();
        } else {
            ASSERT_EQ(RunScript({"open " + project, "page output", "mode file", "profile 6",
                                 "folder " + w.arguments[0], "type edtFormatName " + w.arguments[1],
                                 "create finish=nothing"}),
                      0)
                << errors.toStdString() << log.join(u'\n').toStdString();
            const std::string all = log.join(u'\n').toStdString();
            EXPECT_TRUE(log.contains(QStringLiteral("message INF_OutputIsProjectFile"))) << all;
            EXPECT_TRUE(log.filter(QStringLiteral("convert ")).isEmpty()) << all;
        }
        EXPECT_EQ(InputDigests(), before);
        EXPECT_FALSE(QFile::exists(Path(QStringLiteral("dvd"))));
    }
}

}  // namespace
