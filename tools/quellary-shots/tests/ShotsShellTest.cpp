// The main window as a person meets it, driven by quellary-shots scripts: the unsaved mark that
// only a change of the project sets, the caption in the header, the delete question that asks
// again, the video name the output page offers and the music a change of theme keeps.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include "ShotsFixture.h"

namespace {

using namespace shotstest;

// A fresh start reads "Untitled" without the mark; opening the media editor and pressing Esc, or
// dropping files that are all refused, changes nothing; a delete does, and its question comes
// again after a Yes. The header shows the caption, and the output page names the video after the
// project's file.
TEST_F(QuellaryShotsTest, OnlyAChangeMarksTheProjectAndTheHeaderShowsIt) {
    for (const char* name : {"first.png", "second.png"}) {
        QImage picture(320, 180, QImage::Format_RGB32);
        picture.fill(qRgb(200, 80, 40));
        ASSERT_TRUE(picture.save(Path(QLatin1String(name))));
    }
    const QString broken = Path(QStringLiteral("broken.png"));
    QFile brokenFile(broken);
    ASSERT_TRUE(brokenFile.open(QIODevice::WriteOnly));
    brokenFile.write("\x89PNG\r\n\x1a\n not a picture after all");
    brokenFile.close();
    const QString saved = Path(QStringLiteral("Lakeside.vxp"));
    const QStringList lines{
        "wait",
        "text lblCaption",
        "theme Simple",
        "files " + Path(QStringLiteral("first.png")) + " " + Path(QStringLiteral("second.png")),
        "action actAddMedia",
        "file " + saved,
        "action actSaveAs",
        "text lblCaption",
        "edit 1",
        "editor esc",
        "drop " + broken,
        "click 1",
        "answer yes",
        "key Delete",
        "click 1",
        "answer yes",
        "key Delete",
        "ini Notifications ConfrimDelete",
        "text lblCaption",
        "page output",
        "text edtFormatName",
        "text edtDeviceName",
    };
    ASSERT_EQ(RunScript(lines), 0) << errors.toStdString() << log.join(u'\n').toStdString();
    const std::string all = log.join(u'\n').toStdString();
    const QStringList captions = log.filter(QRegularExpression(QStringLiteral("^caption ")));
    ASSERT_EQ(captions.size(), lines.size()) << all;
    const QString untitled = QStringLiteral("caption Quellary - Untitled");
    const QString clean = "caption Quellary - " + saved;
    EXPECT_EQ(captions[0], untitled) << "a fresh start has nothing to save";
    EXPECT_EQ(captions[2], untitled + " *");
    EXPECT_EQ(captions[6], clean);
    EXPECT_EQ(captions[9], clean) << "the media editor closed with Esc";
    EXPECT_EQ(captions[10], clean) << "an add whose files were all refused";
    EXPECT_EQ(captions[13], clean + " *") << "a delete";
    EXPECT_TRUE(log.contains("errorlist INF_FileCantImported 1")) << all;
    EXPECT_TRUE(log.contains("dialog closed result=2")) << all;

    // The header shows the caption as it is.
    EXPECT_EQ(log.filter(QStringLiteral("text lblCaption ")).join(u'|'),
              "text lblCaption Quellary - Untitled|text lblCaption Quellary - " + saved +
                  "|text lblCaption Quellary - " + saved + " *")
        << all;

    // Both deletes asked, and the question is still on.
    EXPECT_EQ(log.filter(QStringLiteral("message INF_ConfirmDelete")).size(), 2) << all;
    EXPECT_TRUE(log.contains("ini Notifications ConfrimDelete 1")) << all;

    // The video is named after the project's file.
    EXPECT_TRUE(log.contains("text edtFormatName Lakeside")) << all;
    EXPECT_TRUE(log.contains("text edtDeviceName Lakeside")) << all;
}

// Back on the theme page, another theme for the project: music the user chose stays, the old
// theme's own music gives way to the new theme's (the saved projects name the music's file).
TEST_F(QuellaryShotsTest, AnotherThemeKeepsTheMusicTheUserChose) {
    const QString tone = Path(QStringLiteral("tone.mp3"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("ffmpeg"), {"-v", "error", "-f", "lavfi", "-i",
                                                           "sine=duration=2", "-y", tone}),
              0);
    const QString wedding = Path(QStringLiteral("Wedding.vxp"));
    const QString birthday = Path(QStringLiteral("Birthday.vxp"));
    const QStringList lines{"theme Simple",     "music local " + tone,
                            "page themes",      "click qvTheme 1 Wedding",
                            "project",          "file " + wedding,
                            "action actSaveAs", "music default",
                            "page themes",      "click qvTheme 1 Birthday",
                            "project",          "file " + birthday,
                            "action actSaveAs"};
    ASSERT_EQ(RunScript(lines), 0) << errors.toStdString() << log.join(u'\n').toStdString();
    const std::string all = log.join(u'\n').toStdString();
    EXPECT_EQ(log.filter(QStringLiteral("project template=")),
              QStringList({"project template=Wedding page=1", "project template=Birthday page=1"}))
        << all;
    const qsizetype changed = log.indexOf(QStringLiteral("project template=Wedding page=1"));
    ASSERT_GT(changed, 0) << all;
    EXPECT_TRUE(log[changed - 1].startsWith(QStringLiteral("music tone.mp3 "))) << all;

    const auto sources = [](const QString& project) {
        QFile file(project);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << project.toStdString();
        QStringList music;
        const QRegularExpression source(QStringLiteral("<Source>([^<]*\\.mp3)</Source>"));
        for (auto match = source.globalMatch(QString::fromUtf8(file.readAll())); match.hasNext();)
            music << match.next().captured(1);
        music.removeDuplicates();
        return music;
    };
    EXPECT_EQ(sources(wedding), QStringList{tone}) << "the user's music stays";
    const QStringList theirs = sources(birthday);
    ASSERT_EQ(theirs.size(), 1) << theirs.join(u' ').toStdString();
    EXPECT_TRUE(theirs.front().endsWith(QStringLiteral("/Birthday/Music.mp3")))
        << "the old theme's music gives way: " << theirs.front().toStdString();
}

}  // namespace
