// Where the program's windows open on a screen narrower than the main window: the main window
// shows its left part, the caption text editor of the first cell and the media editor, opened
// twice, lie inside the screen's available area. At the main window's smallest size every page
// leaves the guide's marks free. On an X server, the main window's frame sizes it when its
// borders are dragged, and its title row maximises and restores it when double-clicked.
#include <QFile>
#include <QMargins>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <vector>

#include "ShotsFixture.h"

namespace {

using namespace shotstest;

// The left, top, right and bottom of a "bounds" line's window and of the area it names.
struct TBoundsLine {
    QRect window;
    QRect available;
};

QRect RectOf(const QRegularExpressionMatch& match, int first) {
    const int left = match.captured(first).toInt();
    const int top = match.captured(first + 1).toInt();
    return QRect(QPoint(left, top), QPoint(match.captured(first + 2).toInt() - 1,
                                           match.captured(first + 3).toInt() - 1));
}

std::vector<TBoundsLine> BoundsOf(const QStringList& log, const QString& form) {
    const QRegularExpression line(QStringLiteral("^bounds %1 (-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+) "
                                                 "available (-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+)$")
                                      .arg(form));
    std::vector<TBoundsLine> found;
    for (const QString& text : log) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch()) found.push_back({RectOf(match, 1), RectOf(match, 5)});
    }
    return found;
}

TEST_F(QuellaryShotsTest, EditorsOpenInsideTheScreen) {
    QFile screens(Path(QStringLiteral("screens.json")));
    ASSERT_TRUE(screens.open(QIODevice::WriteOnly));
    screens.write(R"({"screens": [{"name": "narrow", "x": 0, "y": 0, "width": 960,
                      "height": 720, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    screens.close();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       QStringLiteral("offscreen:configfile=") + screens.fileName());
    const QString photo = SavePhoto(qRgb(40, 160, 90));
    const int code = RunScript({"theme Simple", "files " + photo, "action actAddMedia", "caption 0",
                                "textkey Escape", "edit 1", "editor ok", "edit 1", "editor ok"});
    const std::string all = log.join(u'\n').toStdString();
    ASSERT_EQ(code, 0) << errors.toStdString() << all;
    const QRect screen(0, 0, 960, 720);
    const auto main = BoundsOf(log, QStringLiteral("TfrmKQMain"));
    ASSERT_FALSE(main.empty()) << all;
    EXPECT_EQ(main.front().available, screen) << all;
    EXPECT_TRUE(screen.contains(main.front().window.topLeft())) << all;
    const auto caption = BoundsOf(log, QStringLiteral("TfrmEditText"));
    ASSERT_EQ(caption.size(), 1u) << all;
    EXPECT_TRUE(screen.contains(caption.front().window)) << all;
    const auto media = BoundsOf(log, QStringLiteral("TfrmEditMedia"));
    ASSERT_EQ(media.size(), 2u) << all;
    EXPECT_EQ(media[0].window, media[1].window) << all;
    for (const TBoundsLine& editor : media) {
        EXPECT_TRUE(screen.contains(editor.window)) << all;
        // Centred over the main window as far as the screen lets it.
        EXPECT_TRUE(editor.window.intersects(main.front().window)) << all;
    }
}

// At its smallest size the window shows every page, and the output page in each of its modes,
// below the guide's marks: the guide's rows of marks and rule (382 x 48 at 33, 51 of the client)
// look as they do at the window's first size.
TEST_F(QuellaryShotsTest, EveryPageLeavesTheGuidesMarksFreeDownToTheSmallestWindow) {
    const QStringList names{"theme", "make", "file", "youtube", "dvd", "device"};
    QStringList walk;
    for (const QString& name : names) {
        if (name == u"theme" || name == u"make")
            walk << QStringLiteral("page ") + name;
        else
            walk << QStringLiteral("page output") << QStringLiteral("mode ") + name;
        walk << QStringLiteral("shot ") + name;
    }
    const QString shots = Path(QStringLiteral("shots"));
    const int code =
        RunScript(walk + QStringList{QStringLiteral("size smallest")} + walk, {"--shots", shots});
    ASSERT_EQ(code, 0) << errors.toStdString() << log.join(u'\n').toStdString();
    const QRect marks(33, 51, 382, 48);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QStringList smallest = QDir(shots).entryList({name + QStringLiteral("-*.png")});
        ASSERT_EQ(smallest.size(), 1);
        const QImage first(QDir(shots).filePath(name + QStringLiteral(".png")));
        const QImage small(QDir(shots).filePath(smallest.front()));
        ASSERT_FALSE(first.isNull());
        EXPECT_LT(small.height(), first.height());
        EXPECT_TRUE(small.copy(marks) == first.copy(marks));
    }
}

// The main window's place and size from each `window` line of the log, in order.
std::vector<QRect> WindowsOf(const QStringList& log) {
    const QRegularExpression line(
        QStringLiteral("^window left=(-?\\d+) top=(-?\\d+) width=(\\d+) height=(\\d+) "));
    std::vector<QRect> found;
    for (const QString& text : log) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch())
            found.emplace_back(match.captured(1).toInt(), match.captured(2).toInt(),
                               match.captured(3).toInt(), match.captured(4).toInt());
    }
    return found;
}

// The window that a window's _NET_SUPPORTING_WM_CHECK names, or an empty text.
QString SupportingWindow(const QStringList& window) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), window + QStringList{"_NET_SUPPORTING_WM_CHECK"});
    xprop.waitForFinished();
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("window id # (0x[0-9a-f]+)"))
            .match(QString::fromLatin1(xprop.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1) : QString();
}

// Whether a window manager has taken the X server: the root names its check window, which names
// itself (a manager that was ended leaves the root naming a window that is gone).
bool ManagerRunning() {
    const QString check = SupportingWindow({QStringLiteral("-root")});
    return !check.isEmpty() && SupportingWindow({QStringLiteral("-id"), check}) == check;
}

// Starts the window manager that WINDOW_MANAGER names, if any, and waits until it has taken the
// X server; the process ends the manager when it is destroyed.
void StartWindowManager(QProcess& manager) {
    const QString program = qEnvironmentVariable("WINDOW_MANAGER");
    if (program.isEmpty()) return;
    manager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    manager.setStandardOutputFile(QProcess::nullDevice());
    manager.start(program, {});
    ASSERT_TRUE(manager.waitForStarted()) << program.toStdString();
    bool running = false;
    for (int tries = 0; tries < 100 && !(running = ManagerRunning()); ++tries) QThread::msleep(100);
    ASSERT_TRUE(running) << program.toStdString();
}

// A `window` line of the log: the main window's place and size, whether it believes itself
// maximised, whether the window manager has it maximised ("yes", "no", or "none" where none runs)
// and the screen's available area.
struct TWindowLine {
    QRect bounds;
    bool maximized = false;
    QString manager;
    QRect available;
};

std::vector<TWindowLine> WindowLinesOf(const QStringList& log) {
    const QRegularExpression line(QStringLiteral(
        "^window left=(-?\\d+) top=(-?\\d+) width=(\\d+) height=(\\d+) maximized=(yes|no) "
        "frameless=\\w+ wm=(yes|no|none) available=(-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+)$"));
    std::vector<TWindowLine> found;
    for (const QString& text : log) {
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch()) continue;
        found.push_back({QRect(match.captured(1).toInt(), match.captured(2).toInt(),
                               match.captured(3).toInt(), match.captured(4).toInt()),
                         match.captured(5) == u"yes", match.captured(6), RectOf(match, 7)});
    }
    return found;
}

// What a person sees agrees with what the window believes: the window manager (where one runs)
// has the window maximised exactly when the window believes so, a maximised window covers the
// available area and a normal one lies whole inside it.
void ExpectSettled(const TWindowLine& window) {
    if (window.manager != u"none") {
        EXPECT_EQ(window.manager == u"yes", window.maximized) << window.manager.toStdString();
    }
    if (window.maximized) {
        EXPECT_TRUE(window.bounds.contains(window.available));
    } else {
        EXPECT_TRUE(window.available.contains(window.bounds));
    }
}

// The frame's borders and corners, dragged by the X server's own pointer, size the window from
// the dragged sides while the others stay; far inward the window stops at its smallest size. The
// window follows the mouse itself on a bare X server; under the window manager that
// WINDOW_MANAGER names (started by the test) the manager sizes it.
TEST_F(QuellaryShotsTest, WindowBordersScriptSizeTheWindow) {
    const QString platform = qEnvironmentVariable("QUELLARY_SHOTS_PLATFORM", "offscreen");
    if (platform != u"xcb") GTEST_SKIP() << "the X server's pointer drags the frame (xcb only)";
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    QProcess manager;
    ASSERT_NO_FATAL_FAILURE(StartWindowManager(manager));
    const struct {
        const char* line;
        QMargins change;  // of the window's left, top, right and bottom
    } steps[] = {
        {"border right -60 0", {0, 0, -60, 0}},       {"border bottom 5 -3", {0, 0, 0, -3}},
        {"border left 20 7", {20, 0, 0, 0}},          {"border top -3 2", {0, 2, 0, 0}},
        {"border topleft -20 -10", {-20, -10, 0, 0}}, {"border bottomright 25 15", {0, 0, 25, 15}},
        {"border topright 10 4", {0, 4, 10, 0}},      {"border bottomleft -6 -8", {-6, 0, 0, -8}},
    };
    QStringList lines{QStringLiteral("window")};
    for (const auto& step : steps) lines << QString::fromLatin1(step.line);
    lines << QStringLiteral("border bottomright -2000 -2000");
    const int code = RunScript(lines);
    const std::string all = log.join(u'\n').toStdString();
    ASSERT_EQ(code, 0) << errors.toStdString() << all;
    const std::vector<QRect> windows = WindowsOf(log);
    ASSERT_EQ(windows.size(), std::size(steps) + 2) << all;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(steps[i].line);
        const QMargins& c = steps[i].change;
        const QRect& before = windows[i];
        EXPECT_EQ(windows[i + 1],
                  QRect(QPoint(before.left() + c.left(), before.top() + c.top()),
                        QPoint(before.right() + c.right(), before.bottom() + c.bottom())))
            << all;
    }
    // The smallest window: the smallest page area (900 x 617) with the page margins (25 x 62)
    // and the frame around the client area the window starts with (1023 x 685).
    const QRect& start = windows.front();
    const QRect& smallest = windows.back();
    EXPECT_EQ(smallest.topLeft(), windows[windows.size() - 2].topLeft()) << all;
    EXPECT_EQ(smallest.size(), QSize(900 + 25, 617 + 62) + start.size() - QSize(1023, 685)) << all;
}

// The title row, double-clicked by the X server's own pointer, acts as a title bar: on the
// caption's lower rows, on the title picture and on the empty header below the caption a double
// click maximises the window or restores it to where it was; in the background band below the
// title row it changes nothing. A window started maximised restores to the same size. Under the
// window manager that WINDOW_MANAGER names as well.
TEST_F(QuellaryShotsTest, WindowBordersScriptDoubleClicksOnTheTitleRowMaximiseAndRestore) {
    const QString platform = qEnvironmentVariable("QUELLARY_SHOTS_PLATFORM", "offscreen");
    if (platform != u"xcb") GTEST_SKIP() << "the X server's pointer double-clicks (xcb only)";
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    QProcess manager;
    ASSERT_NO_FATAL_FAILURE(StartWindowManager(manager));
    // Client points: the caption (228, 7, 638 x 14) at its last row but one, the title picture
    // (62, 3, 90 x 23), the header under the caption and the background band (from row 28).
    const struct {
        const char* line;
        bool maximized;
    } steps[] = {
        {"header 300 19", true},  {"header 300 19", false}, {"header 500 25", true},
        {"header 100 14", false}, {"header 600 40", false},
    };
    QStringList lines{QStringLiteral("window")};
    for (const auto& step : steps) lines << QString::fromLatin1(step.line);
    const int code = RunScript(lines);
    const std::string all = log.join(u'\n').toStdString();
    ASSERT_EQ(code, 0) << errors.toStdString() << all;
    const std::vector<TWindowLine> windows = WindowLinesOf(log);
    ASSERT_EQ(windows.size(), std::size(steps) + 1) << all;
    EXPECT_FALSE(windows.front().maximized) << all;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(steps[i].line);
        EXPECT_EQ(windows[i + 1].maximized, steps[i].maximized) << all;
        ExpectSettled(windows[i + 1]);
    }
    // Restored, the window is back where it started.
    const QRect normal = windows.front().bounds;
    EXPECT_EQ(windows[2].bounds, normal) << all;

    // A window started maximised (the state stored at the last exit) restores to the same size.
    QFile settings(Path(QStringLiteral("Quellary.ini")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[System]\nWindowState=2\n");
    settings.close();
    ASSERT_EQ(RunScript({"window", "header 300 19"}), 0) << errors.toStdString();
    const std::string restored = log.join(u'\n').toStdString();
    const std::vector<TWindowLine> states = WindowLinesOf(log);
    ASSERT_EQ(states.size(), 2u) << restored;
    EXPECT_TRUE(states[0].maximized) << restored;
    EXPECT_FALSE(states[1].maximized) << restored;
    for (const TWindowLine& state : states) ExpectSettled(state);
    EXPECT_EQ(states[1].bounds.size(), normal.size()) << restored;
}

// Runs of double-clicks on the title row, from one to twelve, back to back or up to 200 ms apart,
// so that they come before, while and after the window manager answers the one before: each run
// leaves the window maximised when it holds an odd number of double-clicks, the window manager
// agreeing, and once restored the window is where it was before the first maximise, whole on the
// screen. The window lies at the top of the screen, so that the pointer stays on the title row
// whether it is maximised or not. Under the window manager that WINDOW_MANAGER names as well.
TEST_F(QuellaryShotsTest, WindowBordersScriptDoubleClicksAtAnyPaceKeepTheNormalWindow) {
    const QString platform = qEnvironmentVariable("QUELLARY_SHOTS_PLATFORM", "offscreen");
    if (platform != u"xcb") GTEST_SKIP() << "the X server's pointer double-clicks (xcb only)";
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    QProcess manager;
    ASSERT_NO_FATAL_FAILURE(StartWindowManager(manager));
    const struct {
        int count;
        int paceMs;  // between one click and the next
    } runs[] = {{1, 0},   {2, 0},   {12, 0},  {3, 20},  {4, 50},
                {6, 120}, {5, 120}, {2, 200}, {7, 200}, {1, 200}};
    QStringList lines{QStringLiteral("place 124 0")};
    for (const auto& run : runs) {
        lines << QStringLiteral("header 300 14 %1 pace %2").arg(run.count).arg(run.paceMs);
        if (run.count % 2) lines << QStringLiteral("header 300 14");
    }
    const int code = RunScript(lines);
    const std::string all = log.join(u'\n').toStdString();
    ASSERT_EQ(code, 0) << errors.toStdString() << all;
    const std::vector<TWindowLine> windows = WindowLinesOf(log);
    ASSERT_FALSE(windows.empty()) << all;
    const QRect normal = windows.front().bounds;
    EXPECT_EQ(normal.topLeft(), QPoint(124, 0)) << all;
    std::size_t next = 1;
    for (const auto& run : runs) {
        SCOPED_TRACE(testing::Message() << run.count << " double-clicks, " << run.paceMs << " ms");
        ASSERT_LT(next, windows.size()) << all;
        EXPECT_EQ(windows[next].maximized, run.count % 2 == 1) << all;
        if (run.count % 2) ++next;
        ASSERT_LT(next, windows.size()) << all;
        EXPECT_EQ(windows[next].bounds, normal) << all;
        ++next;
    }
    EXPECT_EQ(next, windows.size()) << all;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "window line " << i << "\n" << all);
        ExpectSettled(windows[i]);
    }
}

// Maximised or restored by the window manager (as a task bar asks it), the window takes the state
// the manager gave it, and the next double-click on the title row turns it from there. Under the
// window manager that WINDOW_MANAGER names only.
TEST_F(QuellaryShotsTest, WindowBordersScriptTheWindowTakesTheStateTheManagerGivesIt) {
    const QString platform = qEnvironmentVariable("QUELLARY_SHOTS_PLATFORM", "offscreen");
    if (platform != u"xcb" || qEnvironmentVariable("WINDOW_MANAGER").isEmpty())
        GTEST_SKIP() << "a window manager on an X server changes the state";
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    QProcess manager;
    ASSERT_NO_FATAL_FAILURE(StartWindowManager(manager));
    const struct {
        const char* line;
        bool maximized;
    } steps[] = {
        {"manager maximize", true}, {"header 300 19", false}, {"manager maximize", true},
        {"manager restore", false}, {"header 300 19", true},  {"header 300 19", false},
    };
    QStringList lines{QStringLiteral("window")};
    for (const auto& step : steps) lines << QString::fromLatin1(step.line);
    const int code = RunScript(lines);
    const std::string all = log.join(u'\n').toStdString();
    ASSERT_EQ(code, 0) << errors.toStdString() << all;
    const std::vector<TWindowLine> windows = WindowLinesOf(log);
    ASSERT_EQ(windows.size(), std::size(steps) + 1) << all;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(testing::Message() << steps[i].line << " (line " << i + 2 << ")\n" << all);
        EXPECT_EQ(windows[i + 1].maximized, steps[i].maximized);
        ExpectSettled(windows[i + 1]);
        if (!steps[i].maximized) {
            EXPECT_EQ(windows[i + 1].bounds, windows.front().bounds);
        }
    }
}

}  // namespace
