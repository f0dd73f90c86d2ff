// quellary-shots run as a user runs it, offscreen over a scratch home: the pictures of the
// windows, a script of project commands against the main window with its log, and a bad line.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "ShotsFixture.h"

namespace {

using namespace shotstest;

// The look book: the windows made directly at their sizes, then every page and every dialog and
// pop-up the script lines open, and the sheet of them all. Standard error holds only what a
// person must read: nothing when the run succeeds, while Qt's notes and the encoder's log of the
// video the look book exports go to the run's log in the program's state folder.
TEST_F(QuellaryShotsTest, LookBookPicturesEveryPageAndDialogAndASheet) {
    const QString state = Path(QStringLiteral("state"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), state);
    // A sheet needs the pictures' folder.
    EXPECT_EQ(Run(QStringLiteral(QUELLARY_SHOTS), {"--sheet"}), 2);
    EXPECT_TRUE(errors.startsWith(QStringLiteral("quellary-shots: usage:")))
        << errors.toStdString();
    // A folder that does not exist yet is made.
    const QString folder = Path(QStringLiteral("new/shots"));
    ASSERT_EQ(Run(QStringLiteral(QUELLARY_SHOTS), {"--sheet", "--shots", folder}), 0)
        << errors.toStdString();
    EXPECT_EQ(errors.toStdString(), "");
    QFile runLog(state + QStringLiteral("/Quellary/quellary-shots.log"));
    ASSERT_TRUE(runLog.open(QIODevice::ReadOnly));
    EXPECT_TRUE(runLog.readAll().contains("[libx264 @ "));
    const QSize main(1023, 685);
    const QSize maximized(1592, 991);
    const struct {
        const char* name;
        QSize size;  // empty: any size
    } windows[] = {{"splash", {511, 255}},
                   {"main", main},
                   {"theme", {998, 623}},
                   {"settings", {514, 311}},
                   {"about", {494, 309}},
                   {"welcome", {656, 449}},
                   {"share", {}},
                   {"update-check", {440, 300}},
                   {"update-whatsnew", {440, 300}},
                   {"update-information", {440, 300}},
                   {"page-themes", main},
                   {"page-projects", main},
                   {"page-make", main},
                   {"music", {}},
                   {"editor", {}},
                   {"caption", {}},
                   {"message-info", {}},
                   {"message-warning", {}},
                   {"message-error", {}},
                   {"message-question", {}},
                   {"output-youtube", {}},
                   {"output-dvd", {}},
                   {"tvstandard", {}},
                   {"output-device", {}},
                   {"output-file", {}},
                   {"profiles", {}},
                   {"convert", {}},
                   {"finished", {}},
                   {"shutdown", {}},
                   {"page-themes-1600x1000", maximized},
                   {"page-projects-1600x1000", maximized},
                   {"page-make-1600x1000", maximized},
                   {"output-youtube-1600x1000", {}},
                   {"output-dvd-1600x1000", {}},
                   {"output-device-1600x1000", {}},
                   {"output-file-1600x1000", {}},
                   {"menu-pmFiles", {}},
                   {"menu-pmHelp", {}},
                   {"menu-system", {}},
                   {"menu-pmTheme", {}},
                   {"menu-pmMake", {}}};
    QStringList expected{"sheet.png"};
    qint64 area = 0;
    for (const auto& window : windows) {
        SCOPED_TRACE(window.name);
        const QImage picture(QDir(folder).filePath(QLatin1String(window.name) + ".png"));
        if (!window.size.isEmpty()) {
            EXPECT_EQ(picture.size(), window.size);
        }
        EXPECT_TRUE(HasSeveralColours(picture));
        expected << QLatin1String(window.name) + ".png";
        area += qint64(picture.width()) * picture.height();
    }
    expected.sort();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), expected);
    // The sheet holds them all, the first at its top left under its name.
    const QImage sheet = QImage(QDir(folder).filePath(QStringLiteral("sheet.png")))
                             .convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(qint64(sheet.width()) * sheet.height(), area);
    const QImage splash = QImage(QDir(folder).filePath(QStringLiteral("splash.png")))
                              .convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(sheet.copy(kSheetMargin, kSheetMargin + kNameHeight, splash.width(), splash.height()),
              splash);
    // The settings dialog's group headings lie on the dialog's own ground: the pixel above the
    // first group's frame, right of its heading, is the one between the last group and the
    // buttons.
    const QImage settings(QDir(folder).filePath(QStringLiteral("settings.png")));
    EXPECT_EQ(settings.pixel(300, 8), settings.pixel(300, 265));
    // The empty My Creation board says what it holds: its top rows hold text at both sizes.
    for (const char* name : {"page-projects.png", "page-projects-1600x1000.png"}) {
        const QImage projects(QDir(folder).filePath(QLatin1String(name)));
        int dark = 0;
        for (int y = 160; y < 185; ++y)
            for (int x = projects.width() / 2 - 150; x < projects.width() / 2 + 150; ++x)
                dark += qGray(projects.pixel(x, y)) < 120;
        EXPECT_GT(dark, 50) << name;
    }
    // The welcome window plays the build's welcome video: its player's view shows a frame of it,
    // a picture of many shades, not a black or hidden player.
    const QImage welcome(QDir(folder).filePath(QStringLiteral("welcome.png")));
    EXPECT_GT(CountShades(welcome.copy(100, 50, 440, 280)), 100);
}

// Every file and folder below `root` by its path there, with a file's bytes.
std::map<QString, QByteArray> Listing(const QString& root) {
    std::map<QString, QByteArray> listing;
    QDirIterator entries(root,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        QFile file(path);
        const bool read = entries.fileInfo().isFile() && file.open(QIODevice::ReadOnly);
        listing[path.mid(root.size())] = read ? file.readAll() : QByteArray("(folder)");
    }
    return listing;
}

// Told no settings file (QUELLARY_INI), the tool runs the program in a home of its own: a
// person's settings, the live update's and machine-wide settings beside them, resources, data
// folder, caches and logs are neither read nor changed by the look book or by a script that
// changes settings.
TEST_F(QuellaryShotsTest, APersonsHomeIsLeftAsItWasWithoutASettingsFileNamed) {
    const QString root = Path(QStringLiteral("person"));
    const QString home = root + QStringLiteral("/home");
    environment = shelltest::ScratchHomeEnvironment(root);
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString temporary = Path(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    environment.insert(QStringLiteral("TMPDIR"), temporary);
    const QString settings = home + QStringLiteral("/.config/Quellary/");
    ASSERT_TRUE(QDir().mkpath(settings));
    const std::pair<const char*, const char*> files[] = {
        {"Quellary.ini", "[Test]\nMark=person\n[Output]\nVideoType=3\n"},
        {"LiveUpdate.ini", "[System]\nUpdatePeriod=2\n"},
        {"Registry.ini", "[Corvanta\\Quellary]\nPID=7\n"}};
    for (const auto& [name, text] : files) {
        QFile file(settings + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    const std::map<QString, QByteArray> before = Listing(home);

    ASSERT_EQ(Run(QStringLiteral(QUELLARY_SHOTS), {"--shots", Path(QStringLiteral("book"))}), 0)
        << errors.toStdString();
    ASSERT_EQ(RunScript({"ini Test Mark", "settings lang=DEU ok", "ini System DefLanguage",
                         "page output", "folder " + scratch.path(), "mode dvd", "country 0"}),
              0)
        << errors.toStdString() << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("ini Test Mark "))) << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("ini System DefLanguage DEU")))
        << log.join(u'\n').toStdString();
    // The tool's own home goes with the run.
    EXPECT_EQ(QDir(temporary).entryList({"quellary-shots-home*"}, QDir::AllEntries | QDir::Hidden),
              QStringList());
    const std::map<QString, QByteArray> after = Listing(home);
    for (const auto& [path, bytes] : after)
        EXPECT_EQ(before.count(path), 1u) << "made " << path.toStdString();
    for (const auto& [path, bytes] : before) {
        const auto now = after.find(path);
        EXPECT_TRUE(now != after.end() && now->second == bytes) << "changed " << path.toStdString();
    }
}

// The scratch homes of quellary-shots in the temporary folder `temporary`.
QStringList ToolHomes(const QString& temporary) {
    return QDir(temporary).entryList({"quellary-shots-home*"}, QDir::AllEntries | QDir::Hidden);
}

// Whether `done` comes true within the tests' patience, asked every 20 ms; false at once when
// the process `running` (when given) has ended first.
bool WaitUntil(const std::function<bool()>& done, QProcess* running = nullptr) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > kPatienceMs) return false;
        if (running ? running->waitForFinished(20) : (QThread::msleep(20), false)) return false;
    }
    return true;
}

// A run ended by a signal (a kill, a Ctrl-C, a closed terminal) leaves no home of its own in the
// temporary folder: a process the tool started removes it once the tool is gone.
TEST_F(QuellaryShotsTest, ARunEndedByASignalLeavesNoHomeBehind) {
    const QString temporary = Path(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    environment.remove(QStringLiteral("QUELLARY_INI"));
    environment.insert(QStringLiteral("TMPDIR"), temporary);
    QFile script(Path(QStringLiteral("long.qss")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("wait online 99\n");  // no theme site: the line waits its whole minute
    script.close();
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(QUELLARY_SHOTS),
                      {"--script", script.fileName(), "--log", Path(QStringLiteral("long.log"))});
        ASSERT_TRUE(process.waitForStarted());
        // The home is ready once its folders are made, after the remover started.
        const QString cache = QStringLiteral("/.cache");
        ASSERT_TRUE(WaitUntil(
            [&] {
                const QStringList homes = ToolHomes(temporary);
                return homes.size() == 1 && QFileInfo::exists(temporary + u'/' + homes[0] + cache);
            },
            &process))
            << process.readAllStandardError().toStdString();
        ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), signal), 0);
        ASSERT_TRUE(process.waitForFinished(int(kPatienceMs)));
        EXPECT_TRUE(WaitUntil([&] { return ToolHomes(temporary).isEmpty(); }))
            << ToolHomes(temporary).join(u' ').toStdString();
    }
}

// A run takes the scratch homes that ended runs left (a run killed outright, with the process
// that would have removed its home), and never the home of a run still going.
TEST_F(QuellaryShotsTest, ARunTakesTheHomesOfEndedRunsAndNoRunningOnes) {
    const QString temporary = Path(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    environment.remove(QStringLiteral("QUELLARY_INI"));
    environment.insert(QStringLiteral("TMPDIR"), temporary);
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const QString endedHome = QStringLiteral("quellary-shots-home.~%1.Ab3dEf").arg(ended);
    const QString runningHome = QStringLiteral("quellary-shots-home.~%1.Ab3dEf").arg(::getpid());
    for (const QString& home : {endedHome, runningHome}) {
        ASSERT_TRUE(QDir().mkpath(temporary + u'/' + home + QStringLiteral("/.cache/Quellary")));
        QFile settings(temporary + u'/' + home + QStringLiteral("/Quellary.ini"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[System]\n");
    }
    // Wrong arguments end the run once its home was made.
    EXPECT_EQ(Run(QStringLiteral(QUELLARY_SHOTS), {"--sheet"}), 2) << errors.toStdString();
    EXPECT_EQ(ToolHomes(temporary), QStringList{runningHome});
}

TEST_F(QuellaryShotsTest, ScriptDrivesTheProjectCommandsAndLogsThem) {
    const QString summer = MakeProject(QStringLiteral("Summer"));
    const QString copy = Path(QStringLiteral("Copy.vxp"));
    const QStringList makePageLines{"board ", "player ", "info ", "music "};
    const QString untitled = QStringLiteral("caption Quellary - Untitled");
    // A missing project's box has no queued answer: it shows and takes its default button.
    ASSERT_EQ(RunScript({"open " + Path(QStringLiteral("Missing.vxp")), "open " + summer, "modify",
                         "answer cancel", "close", "file " + copy, "action actSaveAs", "recent 2",
                         "action actNewProj", "settings lang=DEU period=1 ok",
                         "ini System DefLanguage", "menu pmHelp", "close"}),
              0)
        << errors.toStdString() << log.join(u'\n').toStdString();
    // The make page's own lines (it shows with an opened project) are not looked at here.
    log.removeIf([&makePageLines](const QString& line) {
        return std::any_of(makePageLines.begin(), makePageLines.end(),
                           [&line](const QString& start) { return line.startsWith(start); });
    });
    const QStringList expected{
        "message INF_ProjFileLost",
        untitled,
        "caption Quellary - " + summer,
        "caption Quellary - " + summer + " *",
        "caption Quellary - " + summer + " *",
        "message INF_ProjModified",
        "closed no",
        "caption Quellary - " + summer + " *",
        "caption Quellary - " + summer + " *",
        "caption Quellary - " + copy,
        "caption Quellary - " + summer,
        untitled,
        "dialog TfrmSettings",
        "caption Quellary - Unbenannt",
        "ini System DefLanguage DEU",
        "caption Quellary - Unbenannt",
    };
    ASSERT_EQ(log.size(), expected.size() + 4) << log.join(u'\n').toStdString();
    EXPECT_EQ(log.mid(0, expected.size()), expected);
    EXPECT_TRUE(log[expected.size()].startsWith("menu pmHelp: ")) << log.join(u'\n').toStdString();
    // The untitled, unchanged project lets the window close.
    EXPECT_EQ(log.mid(expected.size() + 1),
              QStringList(
                  {"caption Quellary - Unbenannt", "closed yes", "caption Quellary - Unbenannt"}));
    EXPECT_TRUE(QFile::exists(copy));
}

// A shipped theme picked on the theme page starts the project and shows the make page.
TEST_F(QuellaryShotsTest, ThemePageStartsAProjectFromAShippedTheme) {
    ASSERT_EQ(RunScript({"page themes", "click qvTheme 0 Simple", "project",
                         "click qvTheme 1 Simple", "project", "boards"}),
              0)
        << errors.toStdString() << log.join(u'\n').toStdString();
    const QStringList projects = log.filter(QStringLiteral("project template="));
    EXPECT_EQ(projects, QStringList({"project template= page=0", "project template=Simple page=1"}))
        << log.join(u'\n').toStdString();
    const QStringList items = log.filter(QRegularExpression(QStringLiteral("^item qvTheme ")));
    EXPECT_GE(items.size(), 4) << log.join(u'\n').toStdString();
    for (const QString& item : items)
        EXPECT_TRUE(item.contains(" installed=1 progress=-1 ")) << item.toStdString();
    EXPECT_TRUE(items.contains(
        QRegularExpression(QStringLiteral("^item qvTheme \\d+ installed=1 progress=-1 Simple$"))))
        << log.join(u'\n').toStdString();
}

// Online themes of the fake theme site: one installs, one with a faulty package is refused.
TEST_F(QuellaryShotsTest, ThemePageInstallsAnOnlineThemeAndRefusesAFaultyOne) {
    QProcess server;
    ASSERT_NO_FATAL_FAILURE(StartThemeSite(server));
    const int code = RunScript({"page themes", "wait online 5", "click qvOnline 1 Alpine & Lakes",
                                "wait installed Alpine & Lakes", "click qvOnline 1 Slip",
                                "wait refused Slip", "boards"});
    server.kill();
    server.waitForFinished();
    ASSERT_EQ(code, 0) << errors.toStdString() << log.join(u'\n').toStdString();
    EXPECT_EQ(log.filter(QStringLiteral("message ")), QStringList{"message INF_ThemeUnpackFailed"});
    EXPECT_TRUE(log.contains(QRegularExpression(
        QStringLiteral("^item qvTheme \\d+ installed=1 progress=-1 Alpine & Lakes$"))))
        << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.contains(
        QRegularExpression(QStringLiteral("^item qvOnline \\d+ installed=0 progress=-1 Slip$"))))
        << log.join(u'\n').toStdString();
    EXPECT_EQ(log.filter(QStringLiteral("item qvOnline ")).size(), 4)
        << log.join(u'\n').toStdString();
}

// A shipped theme's sample video played in the sample window, pictured while it plays, and the
// theme used from there: the make page follows.
TEST_F(QuellaryShotsTest, SampleWindowPlaysAThemesVideoAndUsesTheTheme) {
    QProcess server;
    ASSERT_NO_FATAL_FAILURE(StartThemeSite(server));
    const QString shots = Path(QStringLiteral("shots"));
    const int code = RunScript(
        {"page themes", "sample play 1", "sample ok", "click qvTheme 2 Simple", "project"},
        {"--shots", shots});
    server.kill();
    server.waitForFinished();
    const std::string all = log.join(u'\n').toStdString();
    ASSERT_EQ(code, 0) << errors.toStdString() << all;
    EXPECT_TRUE(log.contains("dialog TfrmPopupPlayer")) << all;
    const QRegularExpressionMatch played =
        QRegularExpression(QStringLiteral("^sample state=(\\d+) position=\\S+ duration=(\\S+) "
                                          "display=.+ client=\\d+,\\d+$"),
                           QRegularExpression::MultilineOption)
            .match(log.join(u'\n'));
    ASSERT_TRUE(played.hasMatch()) << all;
    EXPECT_EQ(played.captured(1), "3") << all;
    EXPECT_GT(played.captured(2).toDouble(), 0.0) << all;
    EXPECT_TRUE(log.filter(QStringLiteral("project ")).last().endsWith(" page=1")) << all;
    const QImage picture(shots + QStringLiteral("/sample.png"));
    ASSERT_FALSE(picture.isNull());
    // The middle of the play view: the video's frame, not an empty view.
    EXPECT_TRUE(HasSeveralColours(picture.copy(picture.width() / 4, picture.height() / 8,
                                               picture.width() / 2, picture.height() / 4)));
}

// An online theme's sample opened from the online board: a comment typed there is posted to the
// service (which records it), and the window closes.
TEST_F(QuellaryShotsTest, SampleWindowPostsACommentOnAnOnlineTheme) {
    QProcess server;
    ASSERT_NO_FATAL_FAILURE(StartThemeSite(server));
    const int code = RunScript({"page themes", "wait online 5", "sample comment Lovely & calm",
                                "sample close", "click qvOnline 2 Alpine & Lakes"});
    server.kill();
    server.waitForFinished();
    const std::string all = log.join(u'\n').toStdString();
    ASSERT_EQ(code, 0) << errors.toStdString() << all;
    EXPECT_TRUE(log.contains("dialog TfrmPopupPlayer")) << all;
    EXPECT_TRUE(log.contains("sample comment status=")) << all;
    QFile comments(Path(QStringLiteral("site/comments.log")));
    ASSERT_TRUE(comments.open(QIODevice::ReadOnly)) << all;
    EXPECT_EQ(comments.readAll().toStdString(),
              "200\tzeb_id=501\tt_name=Alpine & Lakes\tcomment=Lovely & calm\n");
}

// The make page driven as a user drives it: a new project of a theme, the file dialog cancelled,
// then photos, a video and a broken file chosen in it, cells clicked, a folder dropped (its own
// files only), a cell dragged elsewhere, cells banded, the selection deleted, other music chosen
// and made quieter, the preview played and scrubbed, and the window pictured.
TEST_F(QuellaryShotsTest, MakePageScriptAddsDropsDragsDeletesPlaysAndScrubs) {
    const QRgb red = qRgb(200, 80, 40);
    const auto photo = [this](const QString& name, QRgb colour) {
        QImage picture(320, 180, QImage::Format_RGB32);
        picture.fill(colour);
        EXPECT_TRUE(picture.save(Path(name), "PNG"));
        return Path(name);
    };
    const QString first = photo(QStringLiteral("first.png"), red);
    const QString second = photo(QStringLiteral("SECOND.PNG"), qRgb(40, 160, 60));
    QDir().mkpath(Path(QStringLiteral("drop/deeper")));
    photo(QStringLiteral("drop/third.png"), qRgb(40, 60, 200));
    photo(QStringLiteral("drop/deeper/fourth.png"), qRgb(0, 0, 0));
    const QString video = SavePatternVideo(QStringLiteral("clip.mp4"));
    const QString broken = Path(QStringLiteral("broken.png"));
    QFile brokenFile(broken);
    ASSERT_TRUE(brokenFile.open(QIODevice::WriteOnly));
    brokenFile.write("\x89PNG\r\n\x1a\n not a picture after all");
    brokenFile.close();
    const QString shots = Path(QStringLiteral("shots"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       qEnvironmentVariable("QUELLARY_SHOTS_PLATFORM", "offscreen"));
    const QString tone = Path(QStringLiteral("tone.mp3"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("ffmpeg"), {"-v", "error", "-f", "lavfi", "-i",
                                                           "sine=duration=2", "-y", tone}),
              0);
    const QStringList lines{"theme Simple",
                            "files cancel",
                            "action actAddMedia",
                            "files " + first + " " + second + " " + video + " " + broken,
                            "action actAddMedia",
                            "click 1",
                            "click 2 ctrl",
                            "drop " + Path(QStringLiteral("drop")),
                            "drag 1 4 after hold 50",
                            "band 1 2",
                            "band 2 3 ctrl",
                            "answer yes",
                            "key Delete",
                            "music local " + tone,
                            "music volume 30",
                            "play 0",
                            "scrub 1 4 12",
                            "shot make"};
    const int code = RunScript(lines, {"--shots", shots});
    const std::string all = log.join(u'\n').toStdString();
    ASSERT_EQ(code, 0) << errors.toStdString() << all;
    const auto boards = log.filter(QStringLiteral("board "));
    ASSERT_EQ(boards.size(), lines.size()) << all;
    EXPECT_EQ(boards[0], "board count=2 selected=0 kinds=11 order=-,-");
    // A cancelled file dialog adds nothing.
    EXPECT_EQ(boards[2], boards[0]);
    EXPECT_EQ(log.filter(QStringLiteral("dialog QFileDialog")).size(), 3) << all;  // with the music

    // The add: each file reported, the broken one listed, the rest in order, selected.
    const qsizetype firstAdd = log.indexOf(QRegularExpression(QStringLiteral("add .*")));
    const QStringList progress =
        log.mid(0, firstAdd).filter(QRegularExpression(QStringLiteral("^progress ")));
    ASSERT_EQ(progress.size(), 4) << all;
    QStringList reported;
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(progress[i].startsWith(QStringLiteral("progress %1 ").arg(i + 1))) << all;
        reported << progress[i].section(u' ', 2);
    }
    reported.sort();
    EXPECT_EQ(reported, QStringList({"SECOND.PNG", "broken.png", "clip.mp4", "first.png"}));
    EXPECT_EQ(log.filter(QStringLiteral("errorlist ")),
              QStringList{"errorlist INF_FileCantImported 1"});
    const QRegularExpression added(QStringLiteral(
        "^add files=4 failed=1 cells=5 seconds=\\d+\\.\\d+ first_thumb_ms=(\\d+\\.\\d) "
        "stall_ms=\\d+\\.\\d$"));
    EXPECT_TRUE(log[firstAdd].contains(added)) << all;
    EXPECT_EQ(boards[4].toStdString(),
              "board count=5 selected=1,2,3 kinds=10001 "
              "order=-,first.png,SECOND.PNG,clip.mp4,-");
    EXPECT_TRUE(boards[5].startsWith("board count=5 selected=1 ")) << all;
    EXPECT_TRUE(boards[6].startsWith("board count=5 selected=1,2 ")) << all;

    // The folder's own photo goes after the selection.
    EXPECT_TRUE(log.contains("drop index=3")) << all;
    EXPECT_TRUE(log.contains("progress 1 third.png")) << all;
    EXPECT_EQ(boards[7].toStdString(),
              "board count=6 selected=3 kinds=100001 "
              "order=-,first.png,SECOND.PNG,third.png,clip.mp4,-");
    // The first photo dragged behind the video; bands select, with Ctrl they toggle.
    EXPECT_EQ(boards[8].toStdString(),
              "board count=6 selected=4 kinds=100001 "
              "order=-,SECOND.PNG,third.png,clip.mp4,first.png,-");
    EXPECT_TRUE(boards[9].startsWith("board count=6 selected=1,2 ")) << all;
    EXPECT_TRUE(boards[10].startsWith("board count=6 selected=1,3 ")) << all;
    EXPECT_TRUE(log.contains("message INF_ConfirmDelete")) << all;
    EXPECT_EQ(boards[12].toStdString(),
              "board count=4 selected=1 kinds=1001 order=-,third.png,first.png,-");
    EXPECT_EQ(log.filter(QStringLiteral("music ")).last(), "music tone.mp3 volume=30 modified=1");

    // Scrubbing holds the play and lets it go on from where the bar was let go.
    EXPECT_EQ(log.filter(QRegularExpression(
                             QStringLiteral("^scrub median_ms=\\d+\\.\\d p95_ms=\\d+\\.\\d "
                                            "stall_ms=\\d+\\.\\d$")))
                  .size(),
              1)
        << all;
    const qsizetype scrubbed = log.indexOf(QRegularExpression(QStringLiteral("scrub .*")));
    const QRegularExpressionMatch played =
        QRegularExpression(QStringLiteral("^player state=playing pos=(\\S+) "))
            .match(log.mid(scrubbed).filter(QStringLiteral("player ")).value(0));
    ASSERT_TRUE(played.hasMatch()) << all;
    // Play goes on from where the bar was let go (its pixels are a tenth of a second or so
    // apart), not from where it was before.
    EXPECT_GE(played.captured(1).toDouble(), 3.6) << all;
    EXPECT_LT(played.captured(1).toDouble(), 5.5) << all;
    EXPECT_TRUE(log.filter(QStringLiteral("info ")).last().startsWith("info Clips: 4"));

    const QImage picture(QDir(shots).filePath(QStringLiteral("make.png")));
    ASSERT_EQ(picture.size(), QSize(1023, 685));
    bool thumbnail = false;
    for (int y = picture.height() / 2; y < picture.height() && !thumbnail; ++y) {
        for (int x = 0; x < picture.width() && !thumbnail; ++x)
            thumbnail = picture.pixel(x, y) == red;
    }
    EXPECT_TRUE(thumbnail) << "the first photo's cell shows in the storyboard";
}

// The media editor opened on a photo by a double-click: the queued lines turn it right and give
// it the grid's first effect, and OK keeps both; on a video with sound, the volume is set and Esc
// leaves; the photo again is cropped at 16:9 and the crop applied.
TEST_F(QuellaryShotsTest, MediaEditorRotatesAppliesAnEffectAndCloses) {
    QImage picture(320, 180, QImage::Format_RGB32);
    picture.fill(qRgb(200, 80, 40));
    const QString photo = Path(QStringLiteral("photo.png"));
    ASSERT_TRUE(picture.save(photo));
    const QString video = Path(QStringLiteral("clip.mp4"));
    ASSERT_EQ(QProcess::execute(
                  QStringLiteral("ffmpeg"),
                  {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=160x90:rate=25", "-f", "lavfi",
                   "-i", "sine=duration=1", "-t", "1", "-pix_fmt", "yuv420p", "-y", video}),
              0);
    const QString shots = Path(QStringLiteral("shots"));
    const int code = RunScript(
        {"theme Simple", "files " + photo + " " + video, "action actAddMedia",
         "editor rotate right", "editor rotate left after 100", "editor effect 1",
         "editor shot editor", "editor ok", "edit 1", "editor volume 40", "editor esc", "edit 2",
         "editor crop", "editor ratio 16:9", "editor done", "editor ok", "edit 1"},
        {"--shots", shots});
    const std::string all = log.join(u'\n').toStdString();
    ASSERT_EQ(code, 0) << errors.toStdString() << all;
    const QStringList clips = log.filter(QRegularExpression(QStringLiteral("^clip ")));
    ASSERT_EQ(clips.size(), 11) << all;
    const QRegularExpression line(
        QStringLiteral("^clip (\\d+) kind=(\\w+) angle=(\\d+) flip=(\\d+) crop=\\S+ display=\\S+ "
                       "ratio=\\d+ editing=0 cropped=0 effect=(\\d+) trim=\\d+,\\d+ slot=\\d+ "
                       "volume=(\\d+) frame=(\\d+),(\\d+)$"));
    QList<QRegularExpressionMatch> matches;
    for (const QString& clip : clips.mid(0, 7)) {
        matches << line.match(clip);
        ASSERT_TRUE(matches.last().hasMatch()) << clip.toStdString();
    }
    // Opened at the photo's size, rotated a quarter turn (a turn back within the editor's gap
    // is ignored), given an effect, pictured.
    EXPECT_EQ(matches[0].captured(1), "1");
    EXPECT_EQ(matches[0].captured(2), "photo");
    EXPECT_EQ(matches[0].captured(3), "0");
    EXPECT_EQ(matches[0].captured(5), "0");
    EXPECT_EQ(matches[1].captured(3), "270") << all;
    EXPECT_EQ(matches[0].captured(7) + u',' + matches[0].captured(8), "320,180");
    EXPECT_EQ(matches[2].captured(0), matches[1].captured(0)) << all;
    EXPECT_NE(matches[3].captured(5), "0") << all;
    EXPECT_EQ(matches[4].captured(0), matches[3].captured(0));
    EXPECT_TRUE(log.contains("dialog TfrmEditMedia")) << all;
    EXPECT_EQ(
        log.filter(QStringLiteral("dialog closed ")),
        QStringList({"dialog closed result=1", "dialog closed result=2", "dialog closed result=1"}))
        << all;
    // The video: its sound's volume follows the bar.
    EXPECT_EQ(matches[5].captured(1), "2");
    EXPECT_EQ(matches[5].captured(2), "video");
    EXPECT_EQ(matches[6].captured(6), "40") << all;
    EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral("^cut start=0 end=\\d+ max=\\d+ "
                                                           "duration=1.00$")))
                  .size(),
              2)
        << all;
    // The crop of the turned photo: the buttons show while it is edited; Done keeps the 16:9
    // choice and crops the source (upright) to it.
    EXPECT_TRUE(clips[8].contains(" editing=1 cropped=0 ")) << all;
    EXPECT_TRUE(clips[9].contains(" ratio=1 editing=1 ")) << all;
    EXPECT_TRUE(clips[9].contains(" display=0,0,180,101 ")) << all;
    EXPECT_TRUE(clips[10].contains(" crop=0,0,101,180 ")) << all;
    EXPECT_TRUE(clips[10].endsWith(" frame=101,180")) << all;
    EXPECT_TRUE(clips[10].contains(" ratio=1 editing=0 cropped=1 ")) << all;
    const qsizetype cropped = log.indexOf(clips[10]);
    EXPECT_EQ(log.mid(log.indexOf(clips[8]), cropped - log.indexOf(clips[8]))
                  .filter(QRegularExpression(QStringLiteral("^cropbuttons cancel=\\d+,\\d+ "
                                                            "done=\\d+,\\d+ covers=none$")))
                  .size(),
              2)
        << all;
    EXPECT_FALSE(log.value(cropped + 1).startsWith("cropbuttons ")) << all;
    const qsizetype closed = log.indexOf(QStringLiteral("dialog closed result=1"));
    EXPECT_TRUE(log.value(closed + 1).startsWith("caption ")) << all;
    EXPECT_TRUE(log.value(closed + 2).startsWith("board count=4 ")) << all;
    const QImage shot(QDir(shots).filePath(QStringLiteral("editor.png")));
    EXPECT_EQ(shot.size(), QSize(819, 578));
}

// The crop's Cancel and Done buttons cover none of the editor's other controls (the effect grid
// beside the view, the play bar and the tools below it), whatever the clip's shape, in English
// and in German: crop mode, carried from clip to clip along the strip, shows a wide, a 4:3 and an
// upright photo and a wide video cropped to the whole picture, the corner at the view's edge.
TEST_F(QuellaryShotsTest, MediaEditorCropButtonsCoverNoOtherControl) {
    QStringList files;
    for (const QSize size : {QSize(320, 180), QSize(320, 240), QSize(180, 320)}) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(qRgb(60, 120, 200));
        files << Path(QStringLiteral("photo%1x%2.png").arg(size.width()).arg(size.height()));
        ASSERT_TRUE(picture.save(files.last()));
    }
    files << SavePatternVideo(QStringLiteral("wide.mp4"));
    const QStringList script{"theme Simple",
                             "files " + files.join(u' '),
                             "action actAddMedia",
                             "editor crop",
                             "editor strip 1",
                             "editor strip 2",
                             "editor strip 3",
                             "editor ok",
                             "edit 1"};
    for (const char* language : {"ENG", "DEU"}) {
        SCOPED_TRACE(language);
        ASSERT_NO_FATAL_FAILURE(StartInLanguage(QString::fromLatin1(language)));
        ASSERT_EQ(RunScript(script), 0) << errors.toStdString() << log.join(u'\n').toStdString();
        const std::string all = log.join(u'\n').toStdString();
        const QStringList buttons = log.filter(QRegularExpression(QStringLiteral("^cropbuttons ")));
        // One line for each clip the crop shows on.
        ASSERT_EQ(buttons.size(), 4) << all;
        for (const QString& line : buttons) EXPECT_TRUE(line.endsWith(" covers=none")) << all;
    }
}

// A photo, and an 8-second video with sound in a shorter slot, in the Simple theme's cells 1
// and 2; answers the script's first lines that add them.
QStringList AddPhotoAndLongVideo(const QString& folder) {
    QImage picture(320, 180, QImage::Format_RGB32);
    picture.fill(qRgb(200, 80, 40));
    const QString photo = folder + QStringLiteral("/photo.png");
    EXPECT_TRUE(picture.save(photo));
    const QString video = folder + QStringLiteral("/clip.mp4");
    EXPECT_EQ(QProcess::execute(
                  QStringLiteral("ffmpeg"),
                  {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=160x90:rate=25", "-f", "lavfi",
                   "-i", "sine=duration=8", "-t", "8", "-pix_fmt", "yuv420p", "-y", video}),
              0);
    return {"theme Simple", "files " + photo + " " + video, "action actAddMedia"};
}

// The trim bar's handles and the crop's handles dragged by hand: a cut range keeps the slot's
// length, the strip switches clips, the handles and the rectangle move the crop, and Reset
// asks first.
TEST_F(QuellaryShotsTest, MediaEditorTrimsAndCropsByHandAndResets) {
    const int code =
        RunScript(AddPhotoAndLongVideo(scratch.path()) +
                  QStringList{"editor cut start 0.3", "editor play 0.3", "editor cut end 0.9",
                              "editor strip 0", "editor crop", "editor ratio free",
                              "editor handle br -30 -20", "editor handle tl 10 10",
                              "editor move 5 5", "editor done", "editor reset no",
                              "editor reset yes", "editor strip 1", "editor ok", "edit 2"});
    const std::string all = log.join(u'\n').toStdString();
    ASSERT_EQ(code, 0) << errors.toStdString() << all;
    // The video fills 225 of the bar's 300 (its 6-second slot of 8 seconds): the start handle
    // pulls the range along until the end meets the bar's end, the end handle pushes it back;
    // back from the photo, the range is read again from the trims the switch committed.
    EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral("^cut "))).join(u'|'),
              "cut start=0 end=225 max=300 duration=8.00|"
              "cut start=75 end=300 max=300 duration=8.00|"
              "cut start=75 end=300 max=300 duration=8.00|"
              "cut start=45 end=270 max=300 duration=8.00|"
              "cut start=45 end=270 max=300 duration=8.00")
        << all;
    const QRegularExpression played(QStringLiteral("^play position=(\\d+\\.\\d+)$"));
    const QStringList plays = log.filter(played);
    ASSERT_EQ(plays.size(), 1) << all;
    EXPECT_GT(played.match(plays.front()).captured(1).toDouble(), 0.0) << all;
    const QStringList photo = log.filter(QRegularExpression(QStringLiteral("^clip 1 ")));
    ASSERT_EQ(photo.size(), 9) << all;
    const auto display = [&photo](int i) {
        return photo[i].section(QStringLiteral(" display="), 1).section(u' ', 0, 0);
    };
    EXPECT_EQ(display(2), "0,0,320,180") << all;
    // A handle is pulled by the mouse's travel in window pixels; the view shows the photo
    // smaller than its pixels, so the crop moves further in source pixels.
    const auto edges = [&display](int i) {
        QList<int> values;
        for (const QString& value : display(i).split(u',')) values << value.toInt();
        return values;
    };
    EXPECT_EQ(edges(3).mid(0, 2), QList<int>({0, 0})) << all;  // bottom-right pulled in
    EXPECT_LT(edges(3)[2], 320) << all;
    EXPECT_LT(edges(3)[3], 180) << all;
    EXPECT_GT(edges(4)[0], 0) << all;  // top-left pushed in, the other corner kept
    EXPECT_EQ(edges(4).mid(2), edges(3).mid(2)) << all;
    const int dx = edges(5)[0] - edges(4)[0];  // the whole rectangle moved
    EXPECT_GT(dx, 0) << all;
    EXPECT_EQ(edges(5),
              QList<int>({edges(4)[0] + dx, edges(4)[1] + dx, edges(4)[2] + dx, edges(4)[3] + dx}))
        << all;
    EXPECT_TRUE(photo[6].contains(" crop=" + display(5) + " ")) << all;
    EXPECT_TRUE(photo[6].contains(" cropped=1 ")) << all;
    EXPECT_EQ(photo[7], photo[6]) << all;  // No to the question keeps the crop
    EXPECT_TRUE(
        photo[8].contains(" crop=0,0,320,180 display=0,0,0,0 ratio=2 editing=0 "
                          "cropped=0 "))
        << all;
    EXPECT_EQ(log.filter(QStringLiteral("message INF_ResetAllOperation")).size(), 2) << all;
}

// The trim bar's marks gripped in their middle, as a hand grips them, and dragged: the bar's
// position, its time and the preview's frame follow the mark dragged (the 8-second video's
// 6-second slot fills 225 of the bar's 300), and Play plays the cut from its start.
TEST_F(QuellaryShotsTest, MediaEditorTrimBarFollowsTheDraggedMarkAndPlaysTheCut) {
    const int code = RunScript(AddPhotoAndLongVideo(scratch.path()) +
                               QStringList{"editor cut start 0.25", "editor cut end 0.9",
                                           "editor play 0.5", "editor ok", "edit 2"});
    const std::string all = log.join(u'\n').toStdString();
    ASSERT_EQ(code, 0) << errors.toStdString() << all;
    EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral("^cut "))).mid(1, 2).join(u'|'),
              "cut start=75 end=300 max=300 duration=8.00|"
              "cut start=45 end=270 max=300 duration=8.00")
        << all;
    const QRegularExpression shown(
        QStringLiteral("^bar position=(\\d+) time=(\\S+) / 00:00:08 frame=(\\d+\\.\\d+)$"));
    const QStringList bars = log.filter(shown);
    ASSERT_GE(bars.size(), 3) << all;
    const struct {
        int position;
        const char* time;
        double frame;
    } marks[] = {{75, "00:00:02", 2.0}, {270, "00:00:07", 7.2}};
    for (int i = 0; i < 2; ++i) {
        const QRegularExpressionMatch match = shown.match(bars[i + 1]);
        EXPECT_EQ(match.captured(1).toInt(), marks[i].position) << all;
        EXPECT_EQ(match.captured(2), marks[i].time) << all;
        EXPECT_NEAR(match.captured(3).toDouble(), marks[i].frame, 0.05) << all;
    }
    // From the cut's start at 1.2 seconds, not from where the bar stood at its end.
    const QRegularExpression played(QStringLiteral("^play position=(\\d+\\.\\d+)$"));
    const QStringList plays = log.filter(played);
    ASSERT_EQ(plays.size(), 1) << all;
    const double position = played.match(plays.front()).captured(1).toDouble();
    EXPECT_GT(position, 1.2) << all;
    EXPECT_LT(position, 7.2) << all;
}

// The relative luminance of a colour, as the web's contrast rules measure it.
double Luminance(const QColor& colour) {
    const auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

// The line between the trim bar's marks stands out from the play bar's ground as a drawn part of
// a control must (a contrast of at least 3 to 1), wherever the marks stand.
TEST_F(QuellaryShotsTest, MediaEditorTrimBarShowsTheCutBetweenItsMarks) {
    const int code =
        RunScript(AddPhotoAndLongVideo(scratch.path()) +
                  QStringList{"editor cut start 0.25", "editor cut end 0.6", "edit 2"});
    const std::string all = log.join(u'\n').toStdString();
    ASSERT_EQ(code, 0) << errors.toStdString() << all;
    const QRegularExpression line(
        QStringLiteral("^cutline colour=(#[0-9a-f]{6}) ground=(#[0-9a-f]{6})$"));
    const QStringList lines = log.filter(line);
    // As the editor opens (the slot's cut from the start), and after each drag.
    ASSERT_EQ(lines.size(), 3) << all;
    for (const QString& shown : lines) {
        const QRegularExpressionMatch match = line.match(shown);
        const double a = Luminance(QColor(match.captured(1)));
        const double b = Luminance(QColor(match.captured(2)));
        EXPECT_GE((std::max(a, b) + 0.05) / (std::min(a, b) + 0.05), 3.0) << shown.toStdString();
    }
}

// The program's main path, as a user walks it: a theme, two photos and a video from the file
// dialog, the video dragged to the front, trimmed and made quieter, a photo turned, cropped to
// 16:9 and given an effect, the opening caption written, the preview played, the project saved
// under a new name. The saved file holds every edit.
TEST_F(QuellaryShotsTest, MainPathScriptMakesEditsPreviewsAndSavesAProject) {
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       qEnvironmentVariable("QUELLARY_SHOTS_PLATFORM", "offscreen"));
    QStringList lines = AddPhotoAndLongVideo(scratch.path());
    QImage second(320, 240, QImage::Format_RGB32);
    second.fill(qRgb(40, 60, 200));
    ASSERT_TRUE(second.save(Path(QStringLiteral("second.png"))));
    lines[1] += u' ' + Path(QStringLiteral("second.png"));
    const QString saved = Path(QStringLiteral("Summer.vxp"));
    const QString shots = Path(QStringLiteral("shots"));
    lines << QStringList{"click 2",
                         "drag 2 1 before",
                         "editor cut start 0.5",
                         "editor volume 40",
                         "editor play 0.3",
                         "editor ok",
                         "edit 1",
                         "editor rotate right",
                         "editor crop",
                         "editor ratio 16:9",
                         "editor done",
                         "editor effect 2",
                         "editor shot editor",
                         "editor ok",
                         "edit 2",
                         "caption 0",
                         "type 0 Summer at the lake",
                         "textkey Return",
                         "play 0",
                         "wait",
                         "pause",
                         "shot make",
                         "file " + saved,
                         "action actSaveAs"};
    const int code = RunScript(lines, {"--shots", shots});
    const std::string all = log.join(u'\n').toStdString();
    ASSERT_EQ(code, 0) << errors.toStdString() << all;
    EXPECT_TRUE(
        log.contains("board count=5 selected=1 kinds=10001 "
                     "order=-,clip.mp4,photo.png,second.png,-"))
        << all;
    EXPECT_TRUE(log.contains("cut start=38 end=300 max=300 duration=8.00")) << all;
    EXPECT_EQ(log.filter(QStringLiteral("dialog closed result=1")).size(), 2) << all;
    EXPECT_FALSE(log.filter(QRegularExpression(QStringLiteral(
                                "^clip 2 kind=photo angle=270 flip=0 crop=0,0,101,180 "
                                "display=0,0,180,101 ratio=1 editing=0 cropped=1 effect=2 ")))
                     .isEmpty())
        << all;
    EXPECT_TRUE(log.contains("title 0 0 Summer at the lake")) << all;
    EXPECT_TRUE(log.contains("texteditor closed")) << all;
    EXPECT_FALSE(
        log.filter(QRegularExpression(QStringLiteral("^player state=paused pos=0\\.[1-9]")))
            .isEmpty())
        << all;
    EXPECT_TRUE(log.contains("caption Quellary - " + saved)) << all;

    EXPECT_EQ(QImage(QDir(shots).filePath(QStringLiteral("editor.png"))).size(), QSize(819, 578));
    EXPECT_TRUE(HasSeveralColours(QImage(QDir(shots).filePath(QStringLiteral("make.png")))));

    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString project = QString::fromUtf8(file.readAll());
    const auto has = [&project](const char* pattern) {
        return QRegularExpression(QLatin1String(pattern)).match(project).hasMatch();
    };
    // The video: second 1 of its 8 in the first media slot (7 seconds long), at 40 % volume.
    EXPECT_TRUE(has(R"(<Clip Kind="6" Position="5000" TrimIn="1000" TrimOut="8000" )")) << all;
    EXPECT_TRUE(has(R"(<Audio Volume="40" )"));
    // The photo: turned, cropped to 16:9, with the second effect.
    EXPECT_TRUE(has(R"(<Attr Name="CropRatio" Value="1"/>)"));
    EXPECT_TRUE(has(R"(<Video CropL="0" CropT="0" CropR="101" CropB="180" Flip="0" Angle="270" )"));
    EXPECT_TRUE(has(R"(<Effect Id="2" )"));
    EXPECT_TRUE(project.contains(QStringLiteral("Summer at the lake")));
}

// The output page as a user walks it: the Simple theme with a generated photo, each mode shown,
// the MP4 profile clicked in the chooser, HD, the folder browsed to, Create with the shut-down
// chosen. The progress window converts in one step (no total bar), tells each tenth, counts down
// to the power-off and shows the file; nothing starts on the desktop. The file is H.264 and AAC
// at 1280 x 720 and as long as the project, less the converter's end margin of a tenth of a
// second, within a frame. Every window on the way is pictured.
TEST_F(QuellaryShotsTest, OutputFileScriptExportsAnHDMp4) {
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       qEnvironmentVariable("QUELLARY_SHOTS_PLATFORM", "offscreen"));
    const QString picture = SavePhoto(qRgb(200, 80, 40));
    const QString folder = Path(QStringLiteral("videos"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString shots = Path(QStringLiteral("shots"));
    const int code = RunScript(
        {"theme Simple", "files " + picture, "action actAddMedia", "page output", "mode device",
         "mode youtube", "mode dvd", "country 78", "mode file", "profile MP4", "quality hd",
         "folder " + folder, "labels", "create finish=shutdown shutdown=now"},
        {"--shots", shots});
    const std::string all = log.join(u'\n').toStdString();
    ASSERT_EQ(code, 0) << errors.toStdString() << all;
    EXPECT_TRUE(log.contains("profile id=1 MP4")) << all;
    EXPECT_TRUE(log.contains("label lblFormatResolutionValue 1280 x 720")) << all;
    const QRegularExpression created(QStringLiteral("^create mode=file duration=(\\d+\\.\\d+)$"));
    const QStringList creates = log.filter(created);
    ASSERT_EQ(creates.size(), 1) << all;
    const double duration = created.match(creates.front()).captured(1).toDouble();
    EXPECT_GT(duration, 1.0) << all;

    // The window's lines from Create to its end, in order.
    const qsizetype from = log.indexOf(creates.front());
    QStringList window;
    for (qsizetype i = from + 1; i < log.size() && !log[i].startsWith(u"caption "); ++i)
        if (!log[i].startsWith(u"dialog ")) window << log[i];
    const QString file = folder + QStringLiteral("/My Video.mp4");
    ASSERT_GE(window.size(), 10) << all;
    EXPECT_EQ(window.mid(0, 4).join(u'|'),
              "state 1|heading Creating movie...|step Step: Converting the video|progress 0 0")
        << all;
    // The heading follows the state to its end, as the step does.
    const QStringList ending = window.mid(window.size() - 8);
    EXPECT_EQ(ending.mid(0, 6).join(u'|'),
              "state 0|heading Your movie is ready|step Step: Completed|progress 100 100|action "
              "poweroff|action show " +
                  file)
        << all;
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^convert result=ok steps=1 previews=[1-9]\\d* seconds="))
            .match(ending[6])
            .hasMatch())
        << all;
    EXPECT_EQ(ending[7],
              QStringLiteral("output %1 bytes=%2").arg(file).arg(QFileInfo(file).size()));
    // A progress line for each tenth of the step, rising, the total bar hidden at 0.
    int last = -1;
    int tenths = 0;
    for (const QString& line : window.mid(4, window.size() - 12)) {
        const QStringList words = line.split(u' ');
        ASSERT_EQ(words.size(), 3) << all;
        ASSERT_EQ(words[0], "progress") << all;
        EXPECT_EQ(words[2], "0") << all;
        EXPECT_GT(words[1].toInt() / 10, last / 10) << all;
        last = words[1].toInt();
        ++tenths;
    }
    EXPECT_EQ(tenths, 10) << all;

    const QStringList streams = ProbeStreams(file);
    ASSERT_EQ(streams.size(), 3) << streams.join(u'|').toStdString();
    EXPECT_EQ(streams[0], "h264|1280|720");
    EXPECT_EQ(streams[1], "aac");
    const double frame = 1001.0 / 30000.0;
    EXPECT_NEAR(streams[2].toDouble(), duration - 0.1, frame) << all;

    const struct {
        const char* name;
        QSize size;
    } pictures[] = {
        {"output-file", {998, 623}},   {"output-youtube", {998, 623}}, {"output-dvd", {998, 623}},
        {"output-device", {998, 623}}, {"profiles", {382, 210}},       {"tvstandard", {297, 365}},
        {"convert", {559, 149}},       {"finished", {559, 149}},       {"shutdown", {460, 109}}};
    for (const auto& shot : pictures) {
        SCOPED_TRACE(shot.name);
        const QImage image(QDir(shots).filePath(QLatin1String(shot.name) + ".png"));
        EXPECT_EQ(image.size(), shot.size);
        EXPECT_TRUE(HasSeveralColours(image));
    }
    // The preview of the first frame sits left of the bars; the finished window shows its sign.
    EXPECT_NE(QImage(QDir(shots).filePath(QStringLiteral("convert.png"))),
              QImage(QDir(shots).filePath(QStringLiteral("finished.png"))));
}

// An MP3 from the Local Files tab as a user makes it: the page shows no picture size and
// estimates the sound alone, at the Standard and the HD rate, near the size of the file made;
// the progress window speaks of a sound file from its start to its end.
TEST_F(QuellaryShotsTest, OutputFileScriptMakesAnMp3EstimatedAsSound) {
    const QString picture = SavePhoto(qRgb(40, 160, 90));
    const QString folder = Path(QStringLiteral("sound"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const int code =
        RunScript({"theme Simple", "files " + picture, "action actAddMedia", "page output",
                   "mode file", "profile MP3", "quality std", "labels", "quality hd", "labels",
                   "folder " + folder, "create finish=nothing"});
    const std::string all = log.join(u'\n').toStdString();
    ASSERT_EQ(code, 0) << errors.toStdString() << all;
    EXPECT_TRUE(log.contains("profile id=6 MP3")) << all;
    EXPECT_TRUE(log.filter(QStringLiteral("label lblFormatResolution")).isEmpty()) << all;
    const QRegularExpression created(QStringLiteral("^create mode=file duration=(\\d+\\.\\d+)$"));
    const QStringList creates = log.filter(created);
    ASSERT_EQ(creates.size(), 1) << all;
    const double duration = created.match(creates.front()).captured(1).toDouble();
    // A size under 1 MB shows its leading 0 ("0.3 MB").
    const QRegularExpression sized(
        QStringLiteral("^label lblFormatSizeValue (\\d+(?:\\.\\d)?) MB$"));
    const QStringList sizes = log.filter(sized);
    ASSERT_EQ(sizes.size(), 2) << all;
    // 96000 and 128000 bits a second, in megabytes of 1024 x 1024 bytes to one decimal.
    const auto megabytes = [&](int rate) { return rate * duration / 8 / 1048576; };
    EXPECT_NEAR(sized.match(sizes[0]).captured(1).toDouble(), megabytes(96000), 0.051) << all;
    EXPECT_NEAR(sized.match(sizes[1]).captured(1).toDouble(), megabytes(128000), 0.051) << all;

    const QString file = folder + QStringLiteral("/My Video.mp3");
    EXPECT_NEAR(double(QFileInfo(file).size()), megabytes(128000) * 1048576,
                0.15 * megabytes(128000) * 1048576)
        << all;
    const QStringList streams = ProbeStreams(file);
    ASSERT_EQ(streams.size(), 2) << streams.join(u'|').toStdString();
    EXPECT_EQ(streams[0], "mp3");
    EXPECT_EQ(log.filter(QStringLiteral("heading ")).join(u'|').toStdString(),
              "heading Creating sound file...|heading Your sound file is ready")
        << all;
    EXPECT_TRUE(log.contains("step Step: Converting the sound")) << all;
    EXPECT_TRUE(log.filter(QRegularExpression(QStringLiteral("^step .*(video|movie)"))).isEmpty())
        << all;
}

// The Local Files tab without its resolution row: with MP3 chosen the rows below it move up into
// its place, each by the same step, and with MP4 chosen again they are back where they were. The
// video site, DVD and device tabs keep their places whatever the Local Files profile.
TEST_F(QuellaryShotsTest, OutputFileScriptClosesUpTheRowsUnderTheHiddenResolution) {
    const QString picture = SavePhoto(qRgb(40, 90, 160));
    const QStringList otherModes = {"mode youtube", "labels",      "mode dvd",
                                    "labels",       "mode device", "labels"};
    const int code = RunScript(
        QStringList{"theme Simple", "files " + picture, "action actAddMedia", "page output"} +
        otherModes +
        QStringList{"mode file", "profile MP4", "labels", "profile MP3", "labels", "profile MP4",
                    "labels"} +
        otherModes);
    const std::string all = log.join(u'\n').toStdString();
    ASSERT_EQ(code, 0) << errors.toStdString() << all;
    const QStringList tops = log.filter(QRegularExpression(QStringLiteral("^tops ")));
    ASSERT_EQ(tops.size(), 9) << all;
    // The tops of one `labels` line, by control name.
    const auto topsOf = [](const QString& line) {
        std::map<QString, int> places;
        for (const QString& word : line.split(u' ').mid(1))
            places[word.section(u'=', 0, 0)] = word.section(u'=', 1).toInt();
        return places;
    };
    const std::map<QString, int> video = topsOf(tops[3]);
    const std::map<QString, int> sound = topsOf(tops[4]);
    ASSERT_TRUE(video.count(QStringLiteral("lblFormatResolution"))) << all;
    ASSERT_TRUE(video.count(QStringLiteral("lblFormatSize"))) << all;
    EXPECT_FALSE(sound.count(QStringLiteral("lblFormatResolution"))) << all;
    EXPECT_FALSE(sound.count(QStringLiteral("lblFormatResolutionValue"))) << all;
    const int row = video.at(QStringLiteral("lblFormatResolution"));
    const int step = video.at(QStringLiteral("lblFormatSize")) - row;
    EXPECT_GT(step, 0) << all;
    for (const auto& [name, top] : video) {
        if (name.startsWith(u"lblFormatResolution")) continue;
        ASSERT_TRUE(sound.count(name)) << name.toStdString() << '\n' << all;
        EXPECT_EQ(sound.at(name), top > row ? top - step : top) << name.toStdString() << '\n'
                                                                << all;
    }
    EXPECT_EQ(sound.at(QStringLiteral("lblFormatSize")), row) << all;
    EXPECT_EQ(tops[5], tops[3]) << all;
    for (int mode = 0; mode < 3; ++mode) EXPECT_EQ(tops[6 + mode], tops[mode]) << all;
}

// The Local Files rows name what the profile makes: with a sound profile a file and its format,
// with a video profile a video and its format, in English and in German.
TEST_F(QuellaryShotsTest, OutputFileRowsNameASoundFileForASoundProfile) {
    const QString picture = SavePhoto(qRgb(90, 40, 160));
    struct Case {
        const char* language;
        QStringList sound;
        QStringList video;
    };
    const Case cases[] = {
        {"ENG",
         {"label lblFormatName File name:", "label lblFormat Format:"},
         {"label lblFormatName Video name:", "label lblFormat Video format:"}},
        {"DEU",
         {"label lblFormatName Dateiname:", "label lblFormat Format:"},
         {"label lblFormatName Videoname:", "label lblFormat Videoformat:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_NO_FATAL_FAILURE(StartInLanguage(QString::fromLatin1(c.language)));
        const int code =
            RunScript({"theme Simple", "files " + picture, "action actAddMedia", "page output",
                       "mode file", "profile MP3", "labels", "profile MP4", "labels"});
        const std::string all = log.join(u'\n').toStdString();
        ASSERT_EQ(code, 0) << errors.toStdString() << all;
        const QStringList rows =
            log.filter(QRegularExpression(QStringLiteral("^label (lblFormatName|lblFormat) ")));
        EXPECT_EQ(rows.join(u'|').toStdString(), (c.sound + c.video).join(u'|').toStdString())
            << all;
    }
}

// The device mode exports through a device profile into the folder chosen for it.
TEST_F(QuellaryShotsTest, OutputDeviceScriptExportsForAPhone) {
    const QString picture = SavePhoto(qRgb(90, 40, 160));
    const QString folder = Path(QStringLiteral("device"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const int code =
        RunScript({"theme Simple", "files " + picture, "action actAddMedia", "page output",
                   "mode device", "profile 101", "folder " + folder, "create finish=nothing"});
    const std::string all = log.join(u'\n').toStdString();
    ASSERT_EQ(code, 0) << errors.toStdString() << all;
    EXPECT_TRUE(log.contains("profile id=101 Phone MP4 (H.264/AAC)")) << all;
    const QString file = folder + QStringLiteral("/My Video.mp4");
    EXPECT_TRUE(
        log.contains(QStringLiteral("output %1 bytes=%2").arg(file).arg(QFileInfo(file).size())))
        << all;
    const QStringList streams = ProbeStreams(file);
    ASSERT_EQ(streams.size(), 3) << streams.join(u'|').toStdString();
    EXPECT_EQ(streams.mid(0, 2), QStringList({"h264|1280|720", "aac"}));
}

// Pause and Cancel in the progress window: a conversion paused at a fifth and resumed ends
// complete; the next one over the same file, cancelled at 30 % with Yes to the question, leaves
// the first video as it was, no partial file beside it, and does nothing on the desktop.
TEST_F(QuellaryShotsTest, OutputScriptPausesResumesAndCancelsTheConversion) {
    const QString picture = SavePhoto(qRgb(120, 120, 30));
    const QString folder = Path(QStringLiteral("videos"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const int code =
        RunScript({"theme Simple", "files " + picture, "action actAddMedia", "page output",
                   "mode file", "folder " + folder, "create pause=20:300 finish=nothing",
                   "answer yes", "answer yes", "create cancel=30"});
    const std::string all = log.join(u'\n').toStdString();
    ASSERT_EQ(code, 0) << errors.toStdString() << all;
    const QStringList steps = log.filter(
        QRegularExpression(QStringLiteral("^(pause|resume|cancel|convert|output|message|action)")));
    ASSERT_EQ(steps.size(), 10) << all;
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^pause (2\\d|[3-9]\\d)$")).match(steps[0]).hasMatch())
        << all;
    EXPECT_EQ(steps[1], "resume") << all;
    const QString file = folder + QStringLiteral("/My Video.mp4");
    EXPECT_EQ(steps[2], "action show " + file) << all;
    EXPECT_TRUE(steps[3].startsWith("convert result=ok steps=1 ")) << all;
    EXPECT_TRUE(steps[4].startsWith("output " + file + " bytes=")) << all;
    EXPECT_EQ(steps[5], "message INF_FileExists") << all;
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^cancel ([3-9]\\d)$")).match(steps[6]).hasMatch())
        << all;
    EXPECT_EQ(steps[7], QStringLiteral("message INF_CancelConversion")) << all;
    EXPECT_TRUE(steps[8].startsWith("convert result=cancel steps=1 ")) << all;
    // The cancelled conversion leaves the video it was to replace as it was.
    EXPECT_EQ(steps[9], steps[4]) << all;
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("My Video.mp4")});
}

// The DVD mode as a user walks it: the TV-standard help asked twice (row 81, USA, is an NTSC
// country, row 0, Albania, is not), a label with a refused character (the page's hint), the label
// typed again, PAL, the lowest quality, a single-layer disc, a folder, burning to the pseudo drive
// Z: and an image. The window runs its four steps, the total bar taking a quarter per step; the
// folder, the image and the disc hold the DVD with its label.
TEST_F(QuellaryShotsTest, OutputDvdScriptBurnsToThePseudoDrive) {
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       qEnvironmentVariable("QUELLARY_SHOTS_PLATFORM", "offscreen"));
    const QString disc = Path(QStringLiteral("disc.img"));
    environment.insert(QStringLiteral("QUELLARY_PSEUDO_DRIVE"), disc);
    const QString picture = SavePhoto(qRgb(40, 160, 80));
    const QString folder = Path(QStringLiteral("dvd"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const int code = RunScript(
        {"theme Simple", "files " + picture, "action actAddMedia", "page output", "mode dvd",
         "country 81", "country 0",
         "dvd label=MY+DISC standard=pal quality=0 disc=d5 folder=" + folder + " burn=Z: iso=yes",
         "type edtDVDLabel Holiday 2026", "leave edtDVDLabel", "labels", "create finish=nothing"});
    const std::string all = log.join(u'\n').toStdString();
    ASSERT_EQ(code, 0) << errors.toStdString() << all;
    EXPECT_EQ(log.filter(QStringLiteral("tvstandard ")).join(u'|'),
              "tvstandard answer=1|tvstandard answer=0")
        << all;
    EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral("^hint "))).join(u'|'),
              "hint The character \"+\" cannot be used in a DVD label. Use letters, digits and "
              "blanks.")
        << all;
    const QStringList gauges = log.filter(QRegularExpression(QStringLiteral("^gauge ")));
    ASSERT_EQ(gauges.size(), 1) << all;
    EXPECT_TRUE(gauges.front().contains(" D5 ticks=0:0,")) << all;

    // The window's states in order, and the total bar at a quarter after the conversion.
    QStringList states = log.filter(QRegularExpression(QStringLiteral("^state ")));
    EXPECT_EQ(states.join(u'|'), "state 1|state 3|state 4|state 5|state 0") << all;
    EXPECT_TRUE(log.contains("progress 100 25")) << all;
    EXPECT_TRUE(log.contains("progress 100 100")) << all;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^convert result=ok steps=4 previews=[1-9]"))
                    .match(log.filter(QStringLiteral("convert ")).value(0))
                    .hasMatch())
        << all;
    EXPECT_TRUE(log.filter(QStringLiteral("action sound")).isEmpty()) << all;
    const QStringList shown = log.filter(QStringLiteral("action show "));
    ASSERT_EQ(shown.size(), 1) << all;
    const QString made = shown.front().mid(12);
    EXPECT_TRUE(QFileInfo(made + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB")).size() > 0) << all;
    // The folder and the image are named by the label; dvdauthor's records went with the success.
    EXPECT_EQ(made, folder + QStringLiteral("/Holiday 2026")) << all;
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"Holiday 2026", "Holiday 2026.iso"}));

    // The image and the pseudo drive's disc carry the label.
    for (const QString& image : {made + QStringLiteral(".iso"), disc}) {
        QProcess info;
        info.start(QStringLiteral("isoinfo"), {"-d", "-i", image});
        ASSERT_TRUE(info.waitForFinished(30000));
        EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput())
                        .contains(QStringLiteral("Volume id: Holiday 2026")))
            << image.toStdString();
    }
}

// The video site mode against the fake video site: the account and the password from its file,
// a title, tags and the private box. Create converts, signs in, uploads (two steps), shows the
// video's address; the share dialog's two sites are clicked and the result opens the video. The
// site keeps the video with its title, tags and privacy; the password never reaches the log, and
// the settings file (private to the user) keeps the account's name alone, no password in any form.
TEST_F(QuellaryShotsTest, OutputYoutubeScriptUploadsToTheVideoSiteAndShares) {
    const std::string account = "tester@example.com";
    const std::string password = "s3cret pass";
    const QString site = Path(QStringLiteral("site"));
    QProcess server;
    server.start(QStringLiteral(FAKE_VIDEO_SITE),
                 {"--dir", site, "--account", QString::fromStdString(account + ":" + password),
                  "--seconds", SiteSeconds()});
    QFile port(site + QStringLiteral("/port"));
    for (int i = 0; i < 1000 && !(port.exists() && port.size() > 0); ++i) QThread::msleep(10);
    ASSERT_TRUE(port.open(QIODevice::ReadOnly));
    const QString address = "https://127.0.0.1:" + QString::fromUtf8(port.readAll().trimmed());
    QFile ini(Path(QStringLiteral("Quellary.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[YouTobe]\nDeveloperKey=fake-developer-key\nLoginUrl=" + address +
               "/youtube/accounts/ClientLogin\nUploadUrl=" + address +
               "/resumable/feeds/api/users/default/uploads\nCategoryUrl=" + address +
               "/categories.cat\n")
                  .toUtf8());
    ini.close();
    environment.insert(QStringLiteral("SSL_CERT_FILE"), site + QStringLiteral("/ca.pem"));
    QFile secret(Path(QStringLiteral("password")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write(QByteArray::fromStdString(password) + "\nnot the password\n");
    secret.close();
    const QString picture = SavePhoto(qRgb(40, 80, 200));

    const int code = RunScript(
        {"theme Simple", "files " + picture, "action actAddMedia", "page output", "mode youtube",
         "youtube account=" + QString::fromStdString(account) +
             " password-file=" + secret.fileName() + " title=Lake tags=summer,lake private=yes",
         "create finish=nothing share=facebook,twitter"},
        {"--shots", Path(QStringLiteral("shots"))});
    server.kill();
    server.waitForFinished();
    const std::string all = log.join(u'\n').toStdString();
    ASSERT_EQ(code, 0) << errors.toStdString() << all;
    EXPECT_FALSE(log.join(u'\n').contains(QString::fromStdString(password))) << all;
    EXPECT_FALSE(errors.contains(QString::fromStdString(password)));

    const QString video = address + QStringLiteral("/watch?v=QV0001");
    EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral("^state "))).join(u'|'),
              "state 1|state 2|state 0")
        << all;
    EXPECT_TRUE(log.contains("url " + video)) << all;
    EXPECT_TRUE(log.contains("progress 100 50")) << all;
    // The temporary file the upload sent is gone.
    EXPECT_TRUE(log.contains("output none")) << all;
    const QStringList actions = log.filter(QRegularExpression(QStringLiteral("^action ")));
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(video));
    ASSERT_EQ(actions.size(), 3) << all;
    EXPECT_TRUE(actions[0].startsWith(
        "action open https://www.facebook.com/sharer.php?u=" + encoded + "&t="))
        << all;
    EXPECT_TRUE(actions[1].startsWith(
        "action open https://twitter.com/intent/tweet?url=" + encoded + "&text="))
        << all;
    EXPECT_EQ(actions[2], "action open " + video) << all;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^convert result=ok steps=2 previews=[1-9]"))
                    .match(log.filter(QStringLiteral("convert ")).value(0))
                    .hasMatch())
        << all;

    QFile entry(site + QStringLiteral("/videos/QV0001.xml"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString metadata = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(metadata.contains(QStringLiteral("<media:title type='plain'>Lake</media:title>")));
    EXPECT_TRUE(metadata.contains(QStringLiteral("<media:keywords>summer,lake</media:keywords>")));
    EXPECT_TRUE(metadata.contains(QStringLiteral("<yt:private/>")));
    EXPECT_GT(QFileInfo(site + QStringLiteral("/videos/QV0001.video")).size(), 10000);
    EXPECT_TRUE(HasSeveralColours(QImage(Path(QStringLiteral("shots/share.png")))));

    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray settings = ini.readAll();
    EXPECT_TRUE(
        settings.contains("\n[Accounts]\nAccount0=" + QByteArray::fromStdString(account) + "\n"))
        << settings.toStdString();
    EXPECT_FALSE(settings.contains(QByteArray::fromStdString(password))) << settings.toStdString();
    EXPECT_FALSE(settings.contains("Password")) << settings.toStdString();
    EXPECT_EQ(ini.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
}

// A theme cell's caption button opens the text editor over its two titles: typing writes a
// title at once, a line's button empties it while the preview renders it, Enter in the second
// line closes the editor and so does losing the activation.
TEST_F(QuellaryShotsTest, CaptionEditorWritesTheTitlesAndCloses) {
    const int code = RunScript({"theme Simple", "caption 0", "type 0 Hello there", "clearline 0",
                                "type 0 Hello there", "type 1 Second", "textkey Return",
                                "caption 0", "deactivate"});
    const std::string all = log.join(u'\n').toStdString();
    ASSERT_EQ(code, 0) << errors.toStdString() << all;
    const QStringList editors = log.filter(QRegularExpression(QStringLiteral("^texteditor ")));
    ASSERT_EQ(editors.size(), 8) << all;
    const QRegularExpression shown(QStringLiteral(
        "^texteditor lines=2 height=98 left=-?\\d+ top=-?\\d+ count=(\\d+) / 50 \\w+$"));
    QStringList counts;
    for (const QString& line : editors.mid(0, 5)) counts << shown.match(line).captured(1);
    // Typed, emptied by the line's button and typed again, then the second line.
    EXPECT_EQ(counts, QStringList({"8", "11", "0", "11", "6"})) << all;
    EXPECT_EQ(editors[5], "texteditor closed");  // Return in the second line
    EXPECT_TRUE(shown.match(editors[6]).hasMatch()) << all;
    EXPECT_EQ(editors[7], "texteditor closed");
    const QStringList titles = log.filter(QRegularExpression(QStringLiteral("^title ")));
    ASSERT_EQ(titles.size(), 16) << all;
    EXPECT_EQ(titles[4], "title 0 0 ");
    EXPECT_EQ(titles.mid(14), QStringList({"title 0 0 Hello there", "title 0 1 Second"}));
}

// The whole script is read before its first line runs, so a bad line stops it before anything
// happened.
TEST_F(QuellaryShotsTest, BadLinesFailNamingThem) {
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"frobnicate now", "line 3: unknown command 'frobnicate'"},
        {"answer perhaps", "line 3: the answer must be one of yes no cancel ok, not 'perhaps'"},
        {"settings lang=DEU", "line 3: the last settings word must be one of ok cancel"},
        {"recent 0", "line 3: recent counts from 1"},
        {"sample stop", "line 3: the sample ending must be one of ok close, not 'stop'"},
        {"drag 1 2 middle", "line 3: the drag side must be one of before after, not 'middle'"},
        {"scrub 1 2 0", "line 3: scrub takes 1 step or more"},
        {"editor rotate up", "line 3: the rotation must be one of left right, not 'up'"},
        {"editor flip x", "line 3: the flip must be one of h v, not 'x'"},
        {"editor close",
         "line 3: the editor button must be one of ok esc done cancelcrop, not 'close'"},
        {"textkey Tab", "line 3: the text key must be one of Return Escape, not 'Tab'"},
        {"editor ratio 3:2", "line 3: the crop ratio must be one of free 16:9 4:3 none"},
        {"editor volume 101", "line 3: the editor's volume goes from 0 to 100"},
        {"editor rotate left after -1", "line 3: MS must be from 0 to 60000"},
        {"editor cut middle 0.5", "line 3: the cut handle must be one of start end, not 'middle'"},
        {"editor cut end 1.5", "line 3: '1.5' is no share of the bar from 0 to 1"},
        {"editor handle xx 1 1", "line 3: the crop handle must be one of tl tm tr ml mr bl bm br"},
        {"editor reset maybe", "line 3: the reset answer must be one of yes no, not 'maybe'"},
        {"editor play soon", "line 3: 'soon' is no time in seconds"},
        {"mode tape", "line 3: the output mode must be one of file youtube dvd device, not 'tape'"},
        {"quality best", "line 3: the quality must be one of hd std, not 'best'"},
        {"create finish=reboot",
         "line 3: finish's value must be one of sound shutdown nothing, not 'reboot'"},
        {"create result=open result=close", "line 3: result= given twice"},
        {"create when=now",
         "line 3: a create word must be one of finish result share shutdown pause cancel, not "
         "'when'"},
        {"dvd disc=d7", "line 3: the disc must be one of d5 d9, not 'd7'"},
        {"dvd burn=drive", "line 3: burn takes a drive (X:) or no, not 'drive'"},
        {"dvd iso=yes iso=no", "line 3: iso= given twice"},
        {"country 84", "line 3: the country list has rows 0 to 83"},
        {"type edtTitle", "line 3: type takes a line number or a box, and a text"},
        {"create share=facebook,mastodon",
         "line 3: share's value must be one of facebook twitter, not 'mastodon'"},
        {"youtube account=a", "line 3: youtube takes account= and password-file="},
        {"create pause=50", "line 3: pause takes P:MS (0-100 %, 1-60000 ms), not '50'"},
        {"create cancel=101", "line 3: cancel takes a percentage 0-100, not '101'"},
        {"box help INF_ProjModified box",
         "line 3: the icon must be one of info warning error question, not 'help'"},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.line);
        EXPECT_EQ(RunScript({"modify", "", bad.line}), 1);
        EXPECT_TRUE(errors.contains(QLatin1String(bad.error))) << errors.toStdString();
        EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
    }
}

// A refused command ends the run there; the log keeps the lines before it.
TEST_F(QuellaryShotsTest, RefusedCommandsStopTheScript) {
    const struct {
        const char* line;
        const char* error;
        QStringList logged;  // by the refused line before it failed
    } cases[] = {
        {"action actNothing", "line 2: no action actNothing in alMain", {}},
        {"settings lang=XX period=1 ok",
         "line 2: no language XX in the settings dialog",
         {"dialog TfrmSettings"}},
        {"recent 5", "line 2: the file menu has no recent project 5", {}},
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.line);
        EXPECT_EQ(RunScript({"modify", refused.line, "modify"}), 1);
        EXPECT_TRUE(errors.contains(QLatin1String(refused.error))) << errors.toStdString();
        EXPECT_EQ(log, QStringList{"caption Quellary - Untitled *"} + refused.logged);
    }
}

}  // namespace
