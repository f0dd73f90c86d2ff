/*
 * Checks the application object and the free functions around its start, such as the settings
 * tidying, the command line's project path and the start and exit hooks, against real files in a
 * temporary home. The fixture points the environment variables into that home before a test body
 * runs, so an application object made afterwards finds its settings, data and skin there. Most
 * tests make one, act on it and then read the files it left, some only after the object has ended.
 * The application pointer, the settings records, the window list and the environment belong to the
 * whole process, so each test depends on the fixture setting or clearing them again.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/App.h"
#include "core/Global.h"
#include "core/OperBase.h"
#include "core/PathMgr.h"
#include "core/RegistryValues.h"
#include "core/Startup.h"
#include "core/SysConfigs.h"
#include "journa/Journa.h"
#include "kqcontrols/ImagingUnits.h"
#include "kqcontrols/KQBaseFrame.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinUnits.h"
#include "vcl/Dispatcher.h"
#include "vcltest/WidgetTest.h"

namespace {

// A file that cannot be opened reads as empty, so a comparison with expected text fails for a
// missing file as it does for an empty one.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the missing parent folders first. The file is closed on return, so the next reader sees
// the whole content. A failed ASSERT_TRUE leaves only this helper: the test is marked as failed
// but its body goes on.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A scratch home: the user's folders, the settings file and a program folder of its own with
// the shipped English language file.
class AppTest : public vcltest::WidgetTest {
protected:
    // The variables are set here, before a test body can make the application object. They stay
    // set in the process after the test, and the next fixture overwrites them with its own
    // folders.
    AppTest() {
        home = scratch.path() + QStringLiteral("/home/");
        // The first entry spells out std::pair so that the list's element type can be deduced; the
        // others are converted to it. HOME has an empty folder name and so becomes the scratch
        // home itself.
        for (const auto& [name, folder] : {std::pair{"HOME", ""},
                                           {"XDG_CONFIG_HOME", ".config"},
                                           {"XDG_DATA_HOME", ".local/share"},
                                           {"XDG_STATE_HOME", ".local/state"},
                                           {"XDG_RUNTIME_DIR", "run"}}) {
            QDir().mkpath(home + QLatin1String(folder));
            setenv(name, (home + QLatin1String(folder)).toUtf8().constData(), 1);
        }
        // Mode 0700, which the XDG base directory specification requires of a runtime folder.
        QFile::setPermissions(home + QStringLiteral("run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        SetIni(home + QStringLiteral("Quellary.ini"));
        program = scratch.path() + QStringLiteral("/program/");
        QDir().mkpath(program + QStringLiteral("Languages"));
        QFile::copy(QStringLiteral(DATA_FOLDER "/Languages/ENG.xml"),
                    program + QStringLiteral("Languages/ENG.xml"));
        // Only a path: no file is made there. The application object takes its program folder from
        // it, so the languages, skins and default settings are looked for under the scratch
        // folder.
        exe = program + QStringLiteral("Quellary");
    }
    // Runs after the test body's local objects are gone, so App may still hold the address of a
    // freed object. The window list outlives the test too, and a handle left in it would get the
    // next test's language messages.
    ~AppTest() override {
        App = nullptr;
        RegisteredWindows().clear();
    }

    // Call it before MakeApp, because the new application object takes its settings file from the
    // variable.
    void SetIni(const QString& path) {
        ini = path;
        setenv("QUELLARY_INI", path.toUtf8().constData(), 1);
    }

    // The application object with its path manager over a data folder in the scratch home,
    // without the resource library the data-folder step would bind.
    std::unique_ptr<TApp> MakeApp() {
        // The caller owns the object; App only points at it. The data folder is normalized to end
        // in a slash before the path manager is built from it, so paths are formed by plain
        // joining, as in DataFolder + "Temp/".
        auto app = std::make_unique<TApp>(exe);
        App = app.get();
        app->DataFolder = NormalizeFolderPath(home + QStringLiteral("Documents/Corvanta Quellary"));
        app->PathMgr = std::make_unique<TPathMgr>(app->DataFolder);
        return app;
    }

    // Deletes the whole tree when the fixture is destroyed. The paths below are all built from it
    // in the constructor.
    QTemporaryDir scratch;
    QString home;
    QString ini;
    QString program;
    QString exe;
};

// With "old 0" to "old 9" in log0 to log9, InitLog shifts each file up by one: log1 then holds
// "old 0" and log9 holds "old 8". The text "old 9" is dropped, since no log10 may appear.
TEST_F(AppTest, TheLogRotatesTenFilesAndTheNewOneStartsWithTheVersion) {
    auto app = MakeApp();
    app->FileVersion = QStringLiteral("3.1.4.1");
    const QString logs = app->PathMgr->GetLogPath();
    for (int n = 0; n <= 9; ++n)
        WriteAll(logs + QStringLiteral("log%1.txt").arg(n),
                 QByteArray("old ") + QByteArray::number(n));
    app->InitLog();
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(ReadAll(logs + QStringLiteral("log%1.txt").arg(n)),
                  QByteArray("old ") + QByteArray::number(n - 1));
    EXPECT_FALSE(QFile::exists(logs + QStringLiteral("log10.txt")));
    WriteLog(QStringLiteral("second line"), llWarning);
    // The log is read once the application object has ended, so the check does not depend on when
    // lines reach the disk during the run.
    app.reset();
    const QByteArray current = ReadAll(logs + QStringLiteral("log0.txt"));
    EXPECT_TRUE(current.contains("Info: Quellary Start... Version: 3.1.4.1")) << current.data();
    EXPECT_TRUE(current.contains("Warning: second line")) << current.data();
    // Finding no "old" shows that log0 was begun anew and not appended to.
    EXPECT_FALSE(current.contains("old"));
}

// The libraries' trace log beside the run logs rotates as they do, at most 1 MB a file: one
// already past that (a day of traces) moves to the next name at the first trace line.
TEST_F(AppTest, TheTraceLogMovesToTheNextNamePastOneMegabyte) {
    auto app = MakeApp();
    const QString logs = app->PathMgr->GetLogPath();
    QDir().mkpath(logs);
    // 5,200,000 bytes, well past the limit, so the first trace line has to rotate the file.
    const QByteArray day(5200000, 'x');
    WriteAll(logs + QStringLiteral("log.txt"), day);
    WriteAll(logs + QStringLiteral("log.1.txt"), "older");
    app->InitLog();
    WriteTrace(u"first trace of the run");
    // The shift has to start at the high end: log.1.txt must become log.2.txt before log.txt takes
    // its name, or "older" would be overwritten.
    EXPECT_EQ(ReadAll(logs + QStringLiteral("log.1.txt")), day);
    EXPECT_EQ(ReadAll(logs + QStringLiteral("log.2.txt")), "older");
    const QByteArray current = ReadAll(logs + QStringLiteral("log.txt"));
    EXPECT_TRUE(current.endsWith("first trace of the run\r\n")) << current.left(200).data();
    // Under 100 bytes leaves room for one line with its prefix, so none of the 5,200,000 old bytes
    // were carried over.
    EXPECT_LT(current.size(), 100);
}

// One installation for every user: the program folder's Quellary.ini gives the defaults and is
// never written; each user's settings (and the folders they name) go to the user's own file.
TEST_F(AppTest, TheProgramFoldersSettingsAreDefaultsNeverWritten) {
    // The fixture's variable would take precedence; without it the settings path comes from
    // XDG_CONFIG_HOME.
    unsetenv("QUELLARY_INI");
    // ProductName stands only in the shipped file and so must be read through from it. WindowState
    // stands in both with different values, 1 here and 0 in the user's file, which shows which one
    // wins.
    const QByteArray shipped = "[Product]\nProductName=Shared Quellary\n[System]\nWindowState=1\n";
    WriteAll(program + QStringLiteral("Quellary.ini"), shipped);
    const QString own = home + QStringLiteral(".config/Quellary/Quellary.ini");
    WriteAll(own, "[System]\nWindowState=0\n");
    {
        auto app = MakeApp();
        EXPECT_EQ(AppConfig.FileName, own);
        EXPECT_EQ(app->ProductName, "Shared Quellary");
        EXPECT_FALSE(app->GetWindowState()) << "the user's own value wins";
        app->AddRecentProject(QStringLiteral("/home/me/a.vxp"));
        app->SetDefLanguage(QStringLiteral("ENG"));
    }
    // Compared after the block, so that whatever the application object writes while it is being
    // destroyed is covered as well.
    EXPECT_EQ(ReadAll(program + QStringLiteral("Quellary.ini")), shipped);
    const QByteArray written = ReadAll(own);
    EXPECT_TRUE(written.contains("Project0=/home/me/a.vxp")) << written.data();
    EXPECT_TRUE(written.contains("DefLanguage=ENG")) << written.data();
}

TEST_F(AppTest, RecentProjectsMoveToTheFrontAndKeepFive) {
    auto app = MakeApp();
    const QString paths[] = {QStringLiteral("/p/a.vxp"), QStringLiteral("/p/b.vxp"),
                             QStringLiteral("/p/c.vxp"), QStringLiteral("/p/d.vxp"),
                             QStringLiteral("/p/e.vxp"), QStringLiteral("/p/f.vxp")};
    struct TStep {
        QString add;
        QStringList expected;
    };
    // The steps share one application object, so each expected list builds on the one before.
    // "/P/A.vxp" is listed beside "/p/a.vxp", because paths are compared with their case. The
    // sixth step fills the list to five, and the seventh pushes out its last entry, "/p/b.vxp".
    const TStep steps[] = {
        {paths[0], {paths[0]}},
        {paths[1], {paths[1], paths[0]}},
        {paths[0], {paths[0], paths[1]}},  // moved, not duplicated
        {QStringLiteral("/P/A.vxp"), {QStringLiteral("/P/A.vxp"), paths[0], paths[1]}},
        {paths[2], {paths[2], QStringLiteral("/P/A.vxp"), paths[0], paths[1]}},
        {paths[3], {paths[3], paths[2], QStringLiteral("/P/A.vxp"), paths[0], paths[1]}},
        {paths[4], {paths[4], paths[3], paths[2], QStringLiteral("/P/A.vxp"), paths[0]}},
    };
    for (const TStep& step : steps) {
        app->AddRecentProject(step.add);
        EXPECT_EQ(app->RecentProjects(), step.expected) << step.add.toStdString();
    }
    // The keys count from 0, so five projects end at Project4, and a Project5 would be an entry
    // beyond the limit.
    const QByteArray file = ReadAll(ini);
    EXPECT_TRUE(file.contains("Project0=/p/e.vxp")) << file.data();
    EXPECT_TRUE(file.contains("Project4=/p/a.vxp")) << file.data();
    EXPECT_FALSE(file.contains("Project5"));
}

// How often a file was replaced (a file renamed over it) since the count was made, as inotify
// reports the renames in its folder: each rename's two halves share a cookie, and the half that
// names the file renamed away is never merged with another (inotify merges equal events).
class TReplacementCount {
public:
    // The folder is watched and not the file, because a watch follows the inode and would stay
    // with the old file once another is renamed over it. IN_NONBLOCK lets Take stop when the queue
    // is empty instead of waiting for another event.
    explicit TReplacementCount(const QString& file)
        : m_watch(inotify_init1(IN_NONBLOCK)), m_name(QFileInfo(file).fileName().toUtf8()) {
        inotify_add_watch(m_watch, QFile::encodeName(QFileInfo(file).absolutePath()).constData(),
                          IN_MOVED_FROM | IN_MOVED_TO);
    }
    ~TReplacementCount() { close(m_watch); }
    // A copy would close the same descriptor a second time.
    TReplacementCount(const TReplacementCount&) = delete;
    TReplacementCount& operator=(const TReplacementCount&) = delete;

    // Counts the renames within the folder that ended at the watched name. A temporary file
    // renamed to Quellary.ini gives a moved-from and a moved-to event with one cookie and counts
    // as 1; a rename to another name has no cookie in movedHere and counts as 0. Reading takes the
    // events off the queue, so a second call counts only later renames.
    int Take() {
        std::vector<std::uint32_t> movedAway;
        std::vector<std::uint32_t> movedHere;
        // The records are read in place through a cast pointer, so the bytes need the alignment of
        // inotify_event.
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t length = read(m_watch, buffer, sizeof buffer);
            // An empty queue gives -1 here, and a failed read ends the loop in the same way.
            if (length <= 0) break;
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_MOVED_FROM) movedAway.push_back(event->cookie);
                // The name field exists only when len is above 0. It is padded with zero bytes,
                // which the comparison ignores because it stops at the first one.
                if ((event->mask & IN_MOVED_TO) && event->len > 0 && m_name == event->name)
                    movedHere.push_back(event->cookie);
                // Records vary in length: len counts the name with its padding. For
                // "Quellary.ini", 12 letters and the terminator are padded to 16, so with the
                // 16-byte header the next record starts 32 bytes on.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return int(std::count_if(movedAway.begin(), movedAway.end(), [&](std::uint32_t cookie) {
            return std::find(movedHere.begin(), movedHere.end(), cookie) != movedHere.end();
        }));
    }

private:
    int m_watch;
    QByteArray m_name;
};

// The recent list reaches the settings file with one replacement, whatever it changes: each
// replacement waits for the disk, and the list is written at the end of every open.
TEST_F(AppTest, RecentProjectsAreWrittenWithOneReplacementOfTheSettings) {
    auto app = MakeApp();
    for (const char* path : {"/p/a.vxp", "/p/b.vxp", "/p/c.vxp", "/p/d.vxp"})
        app->AddRecentProject(QString::fromUtf8(path));
    struct TCase {
        const char* what;
        QString add;
        QString last;
    };
    // The cases follow on from the four projects added above, listed as d, c, b, a. Adding e gives
    // e, d, c, b, a; adding f drops a and leaves b last; adding c again moves it to the front, and
    // b stays last.
    const TCase cases[] = {
        {"a fifth project fills the list", QStringLiteral("/p/e.vxp"), QStringLiteral("/p/a.vxp")},
        {"a sixth drops the oldest", QStringLiteral("/p/f.vxp"), QStringLiteral("/p/b.vxp")},
        {"a listed one moves to the front", QStringLiteral("/p/c.vxp"), QStringLiteral("/p/b.vxp")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new inotify instance reports only what happens after its watch is added, so the four
        // projects above and the earlier cases are not counted.
        TReplacementCount replacements(ini);
        app->AddRecentProject(c.add);
        EXPECT_EQ(replacements.Take(), 1);
        const QStringList recent = app->RecentProjects();
        // Must hold before first() and last() are called, which need a list that is not empty.
        ASSERT_EQ(recent.size(), 5);
        EXPECT_EQ(recent.first(), c.add);
        EXPECT_EQ(recent.last(), c.last);
    }
}

TEST_F(AppTest, ALanguageChangeReachesEveryWindowInThreeStagesAndWritesTheProductId) {
    auto app = MakeApp();
    struct TWindow {
        // Both windows write to one list, so the order between them is recorded and not just the
        // order within each.
        std::vector<std::pair<int, WPARAM>>* log;
        int id;
        void WndProc(TMessage& message) {
            if (message.Msg == WM_LANGUAGECHANGED) log->emplace_back(id, message.WParam);
        }
    };
    std::vector<std::pair<int, WPARAM>> log;
    TWindow first{&log, 1};
    TWindow second{&log, 2};
    // The window method holds the address of `first`, so the object has to outlive the handle,
    // which is deallocated at the end of the test.
    const HWND one = AllocateHWnd(TWndMethod(&first, &TWindow::WndProc));
    const HWND two = AllocateHWnd(TWndMethod(&second, &TWindow::WndProc));
    app->RegisterWindow(one);
    app->RegisterWindow(two);
    app->ApplyLanguage();
    // The pairs are window and stage (wParam). Stage 0 reaches both windows before stage 1 begins,
    // so a window may rely on every window having finished the stage before.
    EXPECT_EQ(
        log, (std::vector<std::pair<int, WPARAM>>{{1, 0}, {2, 0}, {1, 1}, {2, 1}, {1, 2}, {2, 2}}));
    // The settings file names no ProductID here, so the default one is answered and also written
    // to the registry values.
    EXPECT_EQ(app->GetProductID(), kDefaultProductID);
    EXPECT_EQ(
        RegReadInteger(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Corvanta\\Corvanta Quellary"),
                       QStringLiteral("PID"), 0),
        kDefaultProductID);
    DeallocateHWnd(one);
    DeallocateHWnd(two);
}

TEST_F(AppTest, ALanguageChangeReloadsTheDefaultSkinFromItsOwnFolder) {
    WriteAll(
        program + QStringLiteral("Skin/Default/Controls.xml"),
        R"(<Skin><Item name="Button"><Part><State Width="4" Height="4"/></Part></Item></Skin>)");
    // Declared before the application object, so the imaging and skin units are ready when it
    // loads the skin and are destroyed after it.
    const TImagingUnits imaging;
    const TSkinUnits skin;
    auto app = MakeApp();
    TKQSkinEngine* engine = SkinEngine();
    const QString folder = program + QStringLiteral("Skin/Default");
    EXPECT_EQ(engine->GetSkinFolder().toStdString(), folder.toStdString());
    // Shows that making the application object already loaded the skin; without this, the check
    // after ApplyLanguage could not tell a reload from a first load.
    ASSERT_NE(engine->FindLoadedItem(QStringLiteral("Button")), nullptr);
    app->ApplyLanguage();
    EXPECT_EQ(engine->GetSkinFolder().toStdString(), folder.toStdString());
    EXPECT_NE(engine->FindLoadedItem(QStringLiteral("Button")), nullptr);
}

TEST_F(AppTest, SettingsAreTidiedAtCreationAndAccessorsUseTheirKeys) {
    // Holds both things to tidy: section headers without a blank line before them, and a run of
    // three blank lines after [Product]. The last line has no line break, and none is added to it.
    WriteAll(ini, "[System]\nDefLanguage=ENG\n[Product]\n\n\n\nProductID=77\n[Projects]");
    ASSERT_EQ(chmod(ini.toUtf8().constData(), 0644), 0);
    auto app = MakeApp();
    EXPECT_EQ(ReadAll(ini),
              QByteArray("[System]\nDefLanguage=ENG\n\n[Product]\n\nProductID=77\n\n[Projects]"));
    struct stat info {};
    ASSERT_EQ(stat(ini.toUtf8().constData(), &info), 0);
    // The file was made readable by others with mode 0644; creating the application object must
    // narrow it to its owner.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_EQ(app->GetProductID(), 77);
    EXPECT_EQ(app->ProductName, QStringLiteral("Corvanta Quellary"));
    EXPECT_EQ(app->DefInstallLang, QStringLiteral("ENG"));
    EXPECT_EQ(app->ProgramFolder, program);
    EXPECT_EQ(TApp::GetProjectExt(), QStringLiteral(".vxp"));
    EXPECT_FALSE(app->GetWindowState());
    app->SetWindowState(swsMaximized);
    EXPECT_TRUE(app->GetWindowState());
    // The maximized state is stored as the number 2, and GetWindowState reduces the stored number
    // to a yes or no.
    EXPECT_TRUE(ReadAll(ini).contains("WindowState=2"));
    app->SetWindowState(swsNormal);
    EXPECT_FALSE(app->GetWindowState());
    EXPECT_EQ(DefaultConfig.FileName, AppConfig.FileName);
}

// The program folder is only read: a language's own skin images go into a per-user copy of the
// skin, which the engine draws from, and the shipped skin stays as it is.
TEST_F(AppTest, TheLanguagesOwnSkinImagesReplaceTheDefaultOnesInAPerUserCopy) {
    // The files cover each case of the merge: Button is in both folders and the language's one
    // wins, Frame is only in the default skin and stays, Title is only in the language's and is
    // added, and a file in a subfolder is left out. Only bytes are compared, so the contents need
    // not be pictures.
    WriteAll(program + QStringLiteral("Skin/Default/Button.png"), "default button");
    WriteAll(program + QStringLiteral("Skin/Default/Frame.png"), "default frame");
    WriteAll(program + QStringLiteral("Skin/ENG/Button.png"), "english button");
    WriteAll(program + QStringLiteral("Skin/ENG/Title.png"), "english title");
    WriteAll(program + QStringLiteral("Skin/ENG/nested/Ignored.png"), "not copied");
    auto app = MakeApp();
    const QString copy = home + QStringLiteral(".local/share/Quellary/Skin/");
    EXPECT_EQ(app->SkinFolder().toStdString(), copy.toStdString());
    EXPECT_EQ(ReadAll(copy + QStringLiteral("Default/Button.png")), "english button");
    EXPECT_EQ(ReadAll(copy + QStringLiteral("Default/Title.png")), "english title");
    EXPECT_EQ(ReadAll(copy + QStringLiteral("Default/Frame.png")), "default frame");
    EXPECT_FALSE(QFile::exists(copy + QStringLiteral("Default/Ignored.png")));
    EXPECT_FALSE(QDir(copy + QStringLiteral("Default/nested")).exists());
    EXPECT_EQ(ReadAll(program + QStringLiteral("Skin/Default/Button.png")), "default button");
    EXPECT_EQ(QDir(program + QStringLiteral("Skin/Default")).entryList(QDir::Files),
              (QStringList{QStringLiteral("Button.png"), QStringLiteral("Frame.png")}));
}

// A language without skin images of its own draws from the shipped skin, which the start and a
// language switch only read: nothing in the skin folders changes, not even their times (a probe
// file made and removed again would change the folder's).
TEST_F(AppTest, TheShippedSkinIsOnlyRead) {
    const QString skin = program + QStringLiteral("Skin/");
    WriteAll(skin + QStringLiteral("Default/Button.png"), "default button");
    QFile::copy(QStringLiteral(DATA_FOLDER "/Languages/DEU.xml"),
                program + QStringLiteral("Languages/DEU.xml"));
    // Times well in the past, so that any change shows.
    const timespec past[2] = {{946684800, 0}, {946684800, 0}};
    const QStringList entries{skin, skin + QStringLiteral("Default"),
                              skin + QStringLiteral("Default/Button.png")};
    // Done after the files are in place, since creating a file in a folder sets that folder's
    // modification time to the present.
    for (const QString& entry : entries)
        ASSERT_EQ(utimensat(AT_FDCWD, entry.toUtf8().constData(), past, 0), 0);
    // Takes the change time besides the modification time. A program can set the latter back with
    // utimensat but not the former, so a change that restored the modification time would still
    // show.
    const auto times = [&entries] {
        std::vector<std::int64_t> found;
        for (const QString& entry : entries) {
            struct stat info {};
            EXPECT_EQ(stat(entry.toUtf8().constData(), &info), 0);
            found.push_back(std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec);
            found.push_back(std::int64_t(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec);
        }
        return found;
    };
    // Taken after the times were set, because utimensat itself moves the change time.
    const std::vector<std::int64_t> before = times();
    auto app = MakeApp();
    EXPECT_EQ(app->SkinFolder().toStdString(), skin.toStdString());
    app->SetDefLanguage(QStringLiteral("DEU"));
    app->ApplyLanguage();
    EXPECT_EQ(app->SkinFolder().toStdString(), skin.toStdString());
    EXPECT_EQ(times(), before);
    // Hidden files are listed as well, so a leftover probe file with a leading dot would be found.
    EXPECT_EQ(QDir(skin + QStringLiteral("Default")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Button.png")});
}

TEST_F(AppTest, TidyingAddsOneBlankBeforeSectionsAndShrinksBlankRuns) {
    struct TCase {
        QStringList lines;
        QStringList expected;
        bool changed;
    };
    // A line of blanks alone counts as empty, and a header is recognised behind leading blanks. A
    // run of empty lines shrinks to one, even at the top of the file, while a header on the first
    // line gets none before it. The third case is already tidy and must answer false, as must an
    // empty list.
    const TCase cases[] = {
        {{"[A]", "x=1", "[B]"}, {"[A]", "x=1", "", "[B]"}, true},
        {{"[A]", "", "", "  ", "x=1"}, {"[A]", "", "x=1"}, true},
        {{"[A]", "x=1", "", "[B]"}, {"[A]", "x=1", "", "[B]"}, false},
        {{"", "", "[A]"}, {"", "[A]"}, true},
        {{"  [A]", "  [B]"}, {"  [A]", "", "  [B]"}, true},
        {{}, {}, false},
    };
    for (const TCase& c : cases) {
        // The lines are changed in place, so the case keeps its own for the failure message.
        QStringList lines = c.lines;
        EXPECT_EQ(TidyIniLines(lines), c.changed) << c.lines.join('|').toStdString();
        EXPECT_EQ(lines, c.expected) << c.lines.join('|').toStdString();
    }
}

TEST_F(AppTest, TheTempFolderIsEmptiedWholeOnlyWhenItIsTheDefaultOne) {
    auto app = MakeApp();
    const QString outside = scratch.path() + QStringLiteral("/outside.txt");
    WriteAll(outside, "keep");

    // The data folder's own Temp: everything in it goes, the folder stays.
    const QString defaultTemp = app->PathMgr->GetTempPath();
    // Stops the test before anything is emptied if the folder is not the default one inside the
    // scratch home.
    ASSERT_EQ(defaultTemp, app->DataFolder + QStringLiteral("Temp/"));
    WriteAll(defaultTemp + QStringLiteral("work/part.bin"), "x");
    WriteAll(defaultTemp + QStringLiteral("Snapshot.png"), "x");
    app->EmptyTempFolder();
    EXPECT_TRUE(QDir(defaultTemp).exists());
    EXPECT_TRUE(QDir(defaultTemp).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    // A folder the user chose: only the program's own files, and never through a link.
    const QString chosen = scratch.path() + QStringLiteral("/chosen/");
    QDir().mkpath(chosen);
    app->PathMgr->SetTempPath(chosen);
    ASSERT_EQ(NormalizeFolderPath(app->PathMgr->GetTempPath()), chosen);
    // YouTube.mp4 and Snapshot.png are names the program uses for its own files, so they may be
    // removed here; holiday.mp4 is not and must stay.
    WriteAll(chosen + QStringLiteral("YouTube.mp4"), "x");
    WriteAll(chosen + QStringLiteral("holiday.mp4"), "mine");
    // The link carries one of the program's own names but leads outside the folder. The check
    // below is that its target keeps its content.
    ASSERT_EQ(symlink(outside.toUtf8().constData(),
                      (chosen + QStringLiteral("Snapshot.png")).toUtf8().constData()),
              0);
    app->EmptyTempFolder();
    EXPECT_FALSE(QFile::exists(chosen + QStringLiteral("YouTube.mp4")));
    EXPECT_EQ(ReadAll(chosen + QStringLiteral("holiday.mp4")), QByteArray("mine"));
    EXPECT_EQ(ReadAll(outside), QByteArray("keep"));
}

TEST_F(AppTest, RecordsSaveInOrderAndAFailingFileIsReportedForEachRecord) {
    {
        auto app = MakeApp();
        app->LiveUpdate = std::make_unique<TLiveUpdate>(false);
        app->Output = std::make_unique<TOutput>(*app->PathMgr);
        app->Output->OutputType = 2;
        app->LiveUpdate->UpdatePeriod = 12;
        EXPECT_TRUE(app->SaveRecords());
        const QByteArray file = ReadAll(ini);
        EXPECT_TRUE(file.contains("OutputType=2")) << file.data();
        EXPECT_TRUE(file.contains("UpdatePeriod=12")) << file.data();
        EXPECT_TRUE(file.contains("[DVD]")) << file.data();
    }
    // A settings file that cannot be written: the failure is logged and reported once, and
    // nothing escapes the destructor.
    WriteAll(scratch.path() + QStringLiteral("/blocker"), "a file, not a folder");
    // A path below a regular file cannot be created by any user, whereas a write-protected folder
    // would not stop a test run as root.
    SetIni(scratch.path() + QStringLiteral("/blocker/Quellary.ini"));
    int reported = 0;
    // The handler refers to the local counter, so it is taken out again before the test returns.
    SetApplicationExceptionHandler([&](TObject*, std::exception_ptr) { ++reported; });
    {
        auto app = MakeApp();
        app->FileVersion = QStringLiteral("1.0.0.0");
        app->InitLog();
        app->LiveUpdate = std::make_unique<TLiveUpdate>(false);
        app->Output = std::make_unique<TOutput>(*app->PathMgr);
        EXPECT_FALSE(app->SaveRecords());
        EXPECT_EQ(reported, 1);
        EXPECT_TRUE(app->SaveRecords());  // once only
    }
    // Checked again after the block: destroying the application object must not report the failure
    // a second time.
    EXPECT_EQ(reported, 1);
    SetApplicationExceptionHandler({});
    const QByteArray log =
        ReadAll(home + QStringLiteral("Documents/Corvanta Quellary/log/log0.txt"));
    EXPECT_TRUE(log.contains("Error: Saving the option records failed: Unable to write to"))
        << log.data();
}

TEST_F(AppTest, TheHooksRunWithCNumbersAndPutTheUsersFormBack) {
    // German writes a decimal comma, so 1.5 shows as "1,5" until the hook switches to the C form.
    const QLocale german(QLocale::German, QLocale::Germany);
    QLocale::setDefault(german);
    ASSERT_EQ(QLocale().toString(1.5), QStringLiteral("1,5"));
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string numericBefore = std::setlocale(LC_NUMERIC, nullptr);

    // The hook creates the application object itself, so MakeApp is not used. The path given keeps
    // it in the scratch program folder and not in the folder of the running test program.
    InitProcHook(exe);
    ASSERT_NE(App, nullptr);
    EXPECT_EQ(QLocale().toString(1.5), QStringLiteral("1.5"));
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_EQ(AppConfig.FileName, ini);
    ExitProcHook();

    EXPECT_EQ(App, nullptr);
    EXPECT_EQ(QLocale().toString(1.5), QStringLiteral("1,5"));
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), numericBefore);
    // The exit hook put German back, which the tests that run later in this process must not
    // inherit.
    QLocale::setDefault(QLocale::c());
}

TEST_F(AppTest, OnlyAProjectFileArgumentIsKeptAndMadeAbsolute) {
    ASSERT_TRUE(QDir::setCurrent(scratch.path()));
    // Asked of the system and not taken from scratch.path(), since the current folder comes back
    // with links resolved and could differ in spelling.
    const QString here = QDir::currentPath() + QLatin1Char('/');
    struct TCase {
        QStringList arguments;
        QString expected;
    };
    // Only the first argument counts, so a project after "notes.txt" is ignored. The extension
    // matches in any case and keeps its spelling, and "dir/.." is resolved in the text although no
    // such folder exists. None of the files exist, so their presence is not required.
    const TCase cases[] = {
        {{"Trip.VXP"}, here + "Trip.VXP"},  {{"/abs/trip.vxp", "other.vxp"}, "/abs/trip.vxp"},
        {{"notes.txt", "trip.vxp"}, ""},    {{}, ""},
        {{"dir/../x.vxp"}, here + "x.vxp"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ProjectPathArgument(c.arguments), c.expected)
            << c.arguments.join(' ').toStdString();
}

}  // namespace
