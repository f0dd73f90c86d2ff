/*
 * Checks when a timer runs, which setters restart it and on which thread it fires. Running needs
 * three things at once: a non-zero interval, Enabled and a handler. Ticks receives the timer
 * events and can end the Qt event loop after a given number of them, which lets a test wait for
 * real ticks.
 */
#include "kqcontrols/WndLessTimer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <thread>

#include "vcl/Exceptions.h"
#include "vcltest/ApplicationTest.h"
#include "vcltest/QtPrinters.h"

namespace {

using TimerTest = vcltest::ApplicationTest;

struct Ticks {
    int count = 0;
    TObject* sender = nullptr;
    // With 0 the loop is not ended, as count is already 1 at the first comparison.
    int quitAfter = 0;
    void Tick(TObject* from) {
        sender = from;
        if (++count == quitAfter) QCoreApplication::quit();
    }
};

TEST_F(TimerTest, RunsOnlyWithAnIntervalEnabledAndAHandler) {
    Ticks ticks;
    TKQTimer timer(nullptr);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 1000u);
    EXPECT_FALSE(timer.Running());
    timer.SetOnTimer(TNotifyEvent(&ticks, &Ticks::Tick));
    EXPECT_TRUE(timer.Running());
    timer.SetInterval(0);
    EXPECT_FALSE(timer.Running());
    timer.SetInterval(50);
    EXPECT_TRUE(timer.Running());
    timer.SetEnabled(false);
    EXPECT_FALSE(timer.Running());
    timer.SetEnabled(true);
    timer.SetOnTimer(nullptr);
    EXPECT_FALSE(timer.Running());
}

TEST_F(TimerTest, EqualValuesKeepThePeriodAndAssigningTheHandlerRestartsIt) {
    Ticks ticks;
    TWndLessTimer timer(nullptr);
    EXPECT_EQ(timer.TimerID(), 0u);
    timer.SetOnTimer(TNotifyEvent(&ticks, &Ticks::Tick));
    // A new TimerID means the timer was restarted. Setting Enabled and Interval to the values they
    // already hold (true and 1000) must keep the ID, while assigning the same handler again must
    // change it.
    const std::uint32_t started = timer.TimerID();
    timer.SetEnabled(true);
    timer.SetInterval(1000);
    EXPECT_EQ(timer.TimerID(), started);
    timer.SetOnTimer(TNotifyEvent(&ticks, &Ticks::Tick));
    EXPECT_NE(timer.TimerID(), started);
}

TEST_F(TimerTest, FiresOnTheCreatingThreadOnlyWhileItsLoopRuns) {
    Ticks ticks;
    ticks.quitAfter = 3;
    TKQTimer timer(nullptr);
    timer.SetInterval(5);
    timer.SetOnTimer(TNotifyEvent(&ticks, &Ticks::Tick));
    // Sleeps through several 5 ms periods with no event loop running, so no tick may arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(ticks.count, 0);
    // If the ticks never come, this ends the loop with code 1 after ten seconds, while quit() in
    // Tick gives 0.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(ticks.count, 3);
    EXPECT_EQ(ticks.sender, &timer);
}

TEST_F(TimerTest, AThreadWithoutAnEventLoopHasNoTimers) {
    QString message;
    std::thread([&] {
        Ticks ticks;
        TKQTimer timer(nullptr);
        try {
            // Assigning the handler is what starts the timer, so the failure surfaces here and not
            // in the constructor.
            timer.SetOnTimer(TNotifyEvent(&ticks, &Ticks::Tick));
        } catch (const EOutOfResources& error) {
            message = error.Message();
        }
    }).join();
    EXPECT_EQ(message, QStringLiteral("Not enough timers available"));
}

}  // namespace
