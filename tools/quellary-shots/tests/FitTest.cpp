// The fit check (`fit`) over every page and dialog a script reaches, in English and in German:
// no caption is cut off (nor a text a control draws itself: a card's button, an effect's name, a
// profile's name and description), every text stands out from what lies under it, every skin
// button shows a sign or a caption, and the walk reached each window it was meant to check.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

#include "ShotsFixture.h"

namespace {

using namespace shotstest;

TEST_F(QuellaryShotsTest, FitFindsNoClippedFaintOrEmptyTextOnAnyPageOrDialogInEitherLanguage) {
    const QString photo = SavePhoto(qRgb(200, 80, 40));
    // A picture no reader takes: its add ends in the error list.
    const QString broken = Path(QStringLiteral("broken.jpg"));
    QFile text(broken);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("no picture\n");
    text.close();
    // A saved project, whose card My Creation shows.
    const QString projects = QStringLiteral("home/Documents/Corvanta Quellary/Projects");
    ASSERT_TRUE(QDir().mkpath(Path(projects)));
    MakeProject(projects + QStringLiteral("/Trip"));
    // The theme page's two tabs (the saved project's card on My Creation), the about, welcome
    // and settings dialogs, a message box shown unanswered, the make page with the error list of
    // a refused file and the music pop-up, the media editor with its effects and crop row, the
    // caption editor, the output page in its four modes with the profile chooser dropped down
    // and the TV-standard dialog, and the progress window up to its shut-down count-down; then
    // the pages again in a window of 1600 x 1000.
    const QStringList script{"fit",
                             "page themes",
                             "page projects",
                             "boards",
                             "action actAbout",
                             "action actWelcome",
                             "settings cancel",
                             "open " + Path(QStringLiteral("Missing.vxp")),
                             "theme Simple",
                             "files " + photo + u' ' + broken,
                             "action actAddMedia",
                             "music popup",
                             "music popup",
                             "editor crop",
                             "editor ok",
                             "edit 1",
                             "caption 0",
                             "textkey Escape",
                             "page output",
                             "mode youtube",
                             "mode dvd",
                             "country 0",
                             "mode device",
                             "mode file",
                             "profile MP3",
                             "create finish=shutdown shutdown=cancel result=close",
                             "size 1600 1000",
                             "page themes",
                             "page projects",
                             "page make",
                             "page output",
                             "mode device"};
    const QStringList reached{"item qvProject 0 ",
                              "dialog TfrmAbout",
                              "dialog TfrmStart",
                              "dialog TfrmSettings",
                              "message INF_ProjFileLost",
                              "dialog TfrmEditMedia",
                              "texteditor lines=",
                              "dialog TfrmVideoStandard",
                              "profile id=",
                              "dialog TfrmConvert",
                              "errorlist ",
                              "dialog TfrmTurnOffComputer"};
    for (const char* language : {"ENG", "DEU"}) {
        SCOPED_TRACE(language);
        ASSERT_NO_FATAL_FAILURE(StartInLanguage(QString::fromLatin1(language)));
        ASSERT_EQ(RunScript(script), 0) << errors.toStdString() << log.join(u'\n').toStdString();
        EXPECT_EQ(
            log.filter(QRegularExpression(QStringLiteral("^(clipped|lowcontrast|emptyglyph) ")))
                .join(u'\n')
                .toStdString(),
            "");
        for (const QString& line : reached) {
            EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&line](const QString& logged) {
                return logged.startsWith(line);
            })) << line.toStdString();
        }
    }
}

}  // namespace
