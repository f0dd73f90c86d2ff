// The stall watchdog: a main thread blocked past the threshold is logged with the operation in
// hand; short blocks and idle waits are not.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <thread>

#include "core/StallWatch.h"
#include "vcltest/WidgetTest.h"

namespace {

// Runs the event loop for `ms` milliseconds.
void RunLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Blocks the main thread for `ms` milliseconds from inside an event handler, under `name`.
void BlockInHandler(int ms, const char* name) {
    QTimer::singleShot(0, [ms, name] {
        const TStallScope scope(name);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    });
    RunLoop(100);
}

QString ReadLog(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class StallWatchTest : public vcltest::WidgetTest {};

TEST_F(StallWatchTest, ABlockedMainThreadIsLoggedWithItsOperationAndAShortOneIsNot) {
    QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("stalls.txt"));
    {
        const TStallWatch watch(log);
        RunLoop(200);
        BlockInHandler(5, "short step");
        BlockInHandler(150, "add photos");
        RunLoop(100);
    }
    // A loaded machine may stall the test's own loop as well; those lines are not the blocks'.
    const QString all = ReadLog(log);
    const QStringList blocked =
        all.split(u'\n', Qt::SkipEmptyParts).filter(QStringLiteral(": add photos"));
    ASSERT_EQ(blocked.size(), 1) << all.toStdString();
    EXPECT_TRUE(blocked[0].startsWith(QStringLiteral("stall "))) << blocked[0].toStdString();
    EXPECT_GE(blocked[0].section(u' ', 1, 1).toInt(), 150);
    EXPECT_FALSE(all.contains(QStringLiteral(": short step"))) << all.toStdString();
}

TEST_F(StallWatchTest, AStallThatStillLastsIsLoggedByTheWatchdogThread) {
    QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("stalls.txt"));
    {
        const TStallWatch watch(log);
        RunLoop(20);
        QTimer::singleShot(0, [&log] {
            const TStallScope scope("open project");
            // Blocked until the watchdog has written, as a hung window would stay.
            for (int i = 0; i < 100 && !ReadLog(log).contains(QStringLiteral("still")); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        });
        RunLoop(50);
    }
    const QStringList lines = ReadLog(log).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << ReadLog(log).toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("stall still lasting ")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(": open project"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(": open project"))) << lines[1].toStdString();
}

TEST_F(StallWatchTest, WithoutTheVariableNothingWatches) {
    qunsetenv("QUELLARY_STALL_LOG");
    EXPECT_EQ(StallWatchFromEnvironment(), nullptr);
    const TStallScope scope("nothing watches");
}

}  // namespace
