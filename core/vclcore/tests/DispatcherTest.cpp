/*
 * Checks how work passes from other threads to the main thread: Synchronize waits for its method
 * to run, Queue does not, and both are served by the Qt event loop or by a direct
 * CheckSynchronize. Workers in the event loop tests end it by queueing a quit behind their other
 * work. Exceptions return to the caller of Synchronize, or go to the application handler when the
 * work was queued.
 */
#include "vcl/Dispatcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <thread>

#include "vcl/Exceptions.h"
#include "vcl/Object.h"
#include "vcltest/ApplicationTest.h"
#include "vcltest/QtPrinters.h"

namespace {

using DispatcherTest = vcltest::ApplicationTest;

TEST_F(DispatcherTest, SynchronizeOnTheMainThreadRunsAtOnce) {
    bool ran = false;
    Synchronize([&] { ran = true; });
    EXPECT_TRUE(ran);
    // The method ran directly, so nothing is left in the queue and the result is false.
    EXPECT_FALSE(CheckSynchronize());
}

TEST_F(DispatcherTest, AWorkersSynchronizeRunsInTheEventLoopAndWaits) {
    std::thread::id ranOn;
    // A plain int suffices because the worker waits for each Synchronize. The second method gives
    // 2 only if it finds the 1 of the first, and -1 otherwise.
    int step = 0;
    std::thread worker([&] {
        Synchronize([&] {
            ranOn = std::this_thread::get_id();
            step = 1;
        });
        // The call above returned only after it ran.
        Synchronize([&] { step = step == 1 ? 2 : -1; });
        Queue([] { QCoreApplication::quit(); });
    });
    // Ends the loop with code 1 after ten seconds, so that a lost wake-up fails the test instead
    // of hanging it.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    worker.join();
    EXPECT_EQ(ranOn, MainThreadID());
    EXPECT_EQ(step, 2);
}

TEST_F(DispatcherTest, ASynchronizedExceptionReachesTheWorker) {
    bool caught = false;
    std::thread worker([&] {
        try {
            // Thrown on the main thread while the worker waits, and raised again in the worker
            // with its type and message intact.
            Synchronize([] { throw EConvertError(QStringLiteral("bad value")); });
        } catch (const EConvertError& error) {
            caught = QString::fromUtf8(error.what()) == QStringLiteral("bad value");
        }
        Queue([] { QCoreApplication::quit(); });
    });
    QCoreApplication::exec();
    worker.join();
    EXPECT_TRUE(caught);
}

TEST_F(DispatcherTest, AQueuedExceptionGoesToTheApplicationHandler) {
    QString message;
    bool senderWasNull = false;
    SetApplicationExceptionHandler([&](TObject* sender, std::exception_ptr error) {
        senderWasNull = sender == nullptr;
        message = ExceptionMessage(error);
    });
    std::thread worker([] {
        Queue([] { throw EListError(QStringLiteral("queued failure")); });
        Queue([] { QCoreApplication::quit(); });
    });
    // Joining before the loop starts works only because Queue returns without waiting; with
    // Synchronize this would be a deadlock.
    worker.join();
    QCoreApplication::exec();
    // The handler holds references to this test's locals, so it must be gone before they are.
    SetApplicationExceptionHandler(nullptr);
    EXPECT_EQ(message, QStringLiteral("queued failure"));
    EXPECT_TRUE(senderWasNull);
}

TEST_F(DispatcherTest, ReplacedWakeHookIsCalledAndCheckSynchronizeRunsTheQueue) {
    std::atomic<int> wakes{0};
    SetWakeMainThread([&] { ++wakes; });
    bool ran = false;
    std::thread([&] { Queue([&] { ran = true; }); }).join();
    EXPECT_EQ(wakes, 1);
    // Queue has called the hook but run nothing: with the hook replaced, the method waits until
    // the main thread asks for it.
    EXPECT_FALSE(ran);
    EXPECT_TRUE(CheckSynchronize());
    EXPECT_TRUE(ran);
    SetWakeMainThread(nullptr);
}

TEST_F(DispatcherTest, CheckSynchronizeRefusesOtherThreads) {
    bool raised = false;
    std::thread([&] {
        // Caught inside the thread, since an exception leaving a std::thread's function ends the
        // program.
        try {
            CheckSynchronize();
        } catch (const EThread&) {
            raised = true;
        }
    }).join();
    EXPECT_TRUE(raised);
}

}  // namespace
