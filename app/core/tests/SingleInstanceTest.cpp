/*
 * Tests the hand-over between a first running program and later starts of it. Each fixture test
 * gets a scratch runtime folder, set in the environment before a TSingleInstance is made, so that
 * lock and socket are its own. The first instance is served by the main thread's event loop, so a
 * sender runs in a worker thread or in a process of its own while the test keeps processing
 * events. The child process is this same test program, started with a filter for the one test that
 * plays the later start.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "core/SingleInstance.h"
#include "testsupport/RunProgram.h"
#include "vcl/Atoms.h"
#include "vcltest/WidgetTest.h"

namespace {

// Holds the project's path for the child process; where it is not set, the child's test skips
// itself.
constexpr char kRoleVariable[] = "QUELLARY_TEST_INSTANCE_ROLE";

// A scratch runtime folder for the instance's lock and socket, and a project file in it.
class SingleInstanceTest : public vcltest::WidgetTest {
protected:
    SingleInstanceTest() {
        const QString runtime = scratch.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        // An XDG runtime folder is meant to be open to its owner only.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setenv("XDG_RUNTIME_DIR", runtime.toUtf8().constData(), 1);
        project = MakeFile(QStringLiteral("Holiday Trip.VXP"));
    }

    QString MakeFile(const QString& name) {
        const QString path = scratch.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("<project/>");
        return path;
    }

    // Collects what the first instance's main window and callbacks get.
    struct TReceiver {
        QStringList posted;
        void WndProc(TMessage& message) {
            // Messages carry the path as a global atom, which is freed here once its text has been
            // read.
            if (message.Msg != WM_OPENPROJECTFILE) return;
            posted.append(GlobalGetAtomName(ATOM(message.LParam)));
            GlobalDeleteAtom(ATOM(message.LParam));
        }
    };

    // Sends from a worker while the main thread serves, until the worker is done and the
    // connection has been handled.
    bool SendWhileServing(const QByteArray& payload, const std::function<bool()>& handled) {
        std::atomic<bool> done{false};
        std::atomic<bool> sent{false};
        std::thread sender([&] {
            sent = TSingleInstance::SendRaw(payload) == THandOver::HandedOver;
            done = true;
        });
        // Up to 1000 rounds of 5 ms, so at least five seconds before it gives up. Both conditions
        // count: the sender may be done before the connection has been handled, or the other way
        // round. The result is read after the join, when the worker has surely written it.
        for (int i = 0; i < 1000 && !(done && handled()); ++i) {
            QCoreApplication::processEvents();
            usleep(5000);
        }
        sender.join();
        QCoreApplication::processEvents();
        return sent;
    }

    QTemporaryDir scratch;
    QString project;
};

TEST_F(SingleInstanceTest, ReceivedPathsAreCheckedBeforeAnythingIsOpened) {
    const QString folder = scratch.filePath(QStringLiteral("folder.vxp"));
    QDir().mkpath(folder);
    const QString text = MakeFile(QStringLiteral("notes.txt"));
    struct TCase {
        QString path;
        const char* reason;  // empty: accepted
    };
    const TCase cases[] = {
        {project, ""},
        {QString(), ""},  // only brings the first window forward
        {QStringLiteral("Holiday Trip.VXP"), "not an absolute path"},
        {text, "not a project file"},
        {scratch.filePath(QStringLiteral("gone.vxp")), "no such file"},
        {folder, "not a regular file"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CheckHandOverPath(c.path), QString::fromLatin1(c.reason)) << c.path.toStdString();
}

TEST_F(SingleInstanceTest, TheFirstHoldsTheLockAndTakesOnlyWholeAcceptablePaths) {
    EXPECT_FALSE(TSingleInstance::IsRunning());
    TSingleInstance first;
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(first.IsListening());
    EXPECT_TRUE(TSingleInstance::IsRunning());
    {
        // A second object in the same process is refused too while the first holds the lock.
        TSingleInstance later;
        EXPECT_FALSE(later.Start());
    }
    TReceiver receiver;
    const HWND window = AllocateHWnd(TWndMethod(&receiver, &TReceiver::WndProc));
    first.SetMainWindow(window);
    QStringList events;
    first.OnReceived = [&](const QString& path) {
        events.append(QStringLiteral("received: ") + path);
    };
    first.OnRefused = [&](const QString&, const QString& reason) {
        events.append(QStringLiteral("refused: ") + reason);
    };

    // A long path comes through whole.
    const QString deep = scratch.filePath(QString(40, QLatin1Char('d')) + QStringLiteral("/") +
                                          QString(200, QLatin1Char('n')));
    QDir().mkpath(deep);
    const QString longProject =
        deep + QStringLiteral("/") + QString(200, QLatin1Char('p')) + QStringLiteral(".vxp");
    QFile(project).copy(longProject);
    // Below the scratch folder alone the path has 40 + 1 + 200 + 1 + 200 + 4 = 446 characters, and
    // each name in it stays under the usual limit of 255.
    ASSERT_GT(longProject.size(), 400);

    struct TCase {
        QByteArray payload;
        QString expected;
    };
    // An empty payload is accepted and reports an empty path; 4097 bytes is one over the limit.
    const TCase cases[] = {
        {project.toUtf8(), QStringLiteral("received: ") + project},
        {longProject.toUtf8(), QStringLiteral("received: ") + longProject},
        {QByteArray(), QStringLiteral("received: ")},
        {QByteArray("relative.vxp"), QStringLiteral("refused: not an absolute path")},
        {QByteArray("/etc/passwd"), QStringLiteral("refused: not a project file")},
        {QByteArray("\xff\xfe/x.vxp"), QStringLiteral("refused: not UTF-8 text")},
        {QByteArray(4097, '/'), QStringLiteral("refused: longer than 4096 bytes")},
    };
    for (const TCase& c : cases) {
        const qsizetype before = events.size();
        const bool sent = SendWhileServing(c.payload, [&] { return events.size() > before; });
        // What the sender is told about a refused path is left open here; that exactly one event
        // follows is checked for each case.
        if (c.expected.startsWith(QLatin1String("received"))) {
            EXPECT_TRUE(sent);
        }
        ASSERT_EQ(events.size(), before + 1) << c.expected.toStdString();
        EXPECT_EQ(events.last(), c.expected);
    }
    // Only the accepted files were posted to the window, each in an atom of its whole path.
    EXPECT_EQ(receiver.posted, (QStringList{project, longProject}));
    DeallocateHWnd(window);
}

TEST_F(SingleInstanceTest, ALaterProcessHandsItsPathToTheFirstAndEnds) {
    TSingleInstance first;
    ASSERT_TRUE(first.Start());
    QStringList received;
    first.OnReceived = [&](const QString& path) { received.append(path); };

    // The child inherits the environment as it is when started, so the variable is set just around
    // that.
    setenv(kRoleVariable, project.toUtf8().constData(), 1);
    const std::filesystem::path self = QCoreApplication::applicationFilePath().toStdString();
    const std::filesystem::path output =
        scratch.filePath(QStringLiteral("child.out")).toStdString();
    const pid_t child = testsupport::StartProgram(
        self, {"--gtest_filter=SingleInstanceChild.HandsOverTheNamedProject"}, output,
        scratch.filePath(QStringLiteral("child.err")).toStdString());
    unsetenv(kRoleVariable);
    ASSERT_GT(child, 0);
    int status = -1;
    // The child's hand-over needs this process to answer, so a blocking wait would hold up both;
    // WNOHANG lets events go on being processed for at least ten seconds. Status stays -1 while
    // the child runs and becomes 99 if it did not exit normally.
    for (int i = 0; i < 2000 && status == -1; ++i) {
        QCoreApplication::processEvents();
        int raw = 0;
        if (waitpid(child, &raw, WNOHANG) == child) status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 99;
        usleep(5000);
    }
    // The child may have ended before its path was read from the socket.
    for (int i = 0; i < 100 && received.isEmpty(); ++i) {
        QCoreApplication::processEvents();
        usleep(5000);
    }
    QFile errors(scratch.filePath(QStringLiteral("child.err")));
    errors.open(QIODevice::ReadOnly);
    EXPECT_EQ(status, 0) << errors.readAll().toStdString();
    EXPECT_EQ(received, QStringList{project});
}

// The later start of the test above, run as a process of its own.
TEST(SingleInstanceChild, HandsOverTheNamedProject) {
    const char* path = std::getenv(kRoleVariable);
    if (!path) GTEST_SKIP() << "runs only as the later process of the hand-over test";
    int argc = 1;
    char name[] = "child";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    EXPECT_TRUE(TSingleInstance::IsRunning());
    TSingleInstance later;
    EXPECT_FALSE(later.Start());
    EXPECT_EQ(TSingleInstance::HandOver(QString::fromUtf8(path)), THandOver::HandedOver);
}

TEST_F(SingleInstanceTest, WithoutAFirstInstanceNothingIsHandedOver) {
    EXPECT_FALSE(TSingleInstance::IsRunning());
    EXPECT_EQ(TSingleInstance::HandOver(project), THandOver::NoRunningInstance);
}

}  // namespace
