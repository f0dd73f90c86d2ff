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
#include "testsupport/Patience.h"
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
    const auto named = [&log] {
        return ReadLog(log)
            .split(u'\n', Qt::SkipEmptyParts)
            .filter(QStringLiteral(": open project"));
    };
    {
        const TStallWatch watch(log);
        RunLoop(20);
        QTimer::singleShot(0, [&named] {
            const TStallScope scope("open project");
            // Blocked until the watchdog has written, as a hung window would stay.
            const auto deadline = std::chrono::steady_clock::now() + testsupport::kPatience;
            while (named().isEmpty() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        });
        RunLoop(50);
    }
    // A loaded machine may stall the test's own loop as well; those lines are not the block's.
    const QStringList lines = named();
    ASSERT_EQ(lines.size(), 2) << ReadLog(log).toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("stall still lasting ")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("stall "))) << lines[1].toStdString();
    EXPECT_FALSE(lines[1].contains(QStringLiteral("still"))) << lines[1].toStdString();
}

TEST_F(StallWatchTest, WithoutTheVariableNothingWatches) {
    qunsetenv("QUELLARY_STALL_LOG");
    EXPECT_EQ(StallWatchFromEnvironment(), nullptr);
    const TStallScope scope("nothing watches");
}

}  // namespace
