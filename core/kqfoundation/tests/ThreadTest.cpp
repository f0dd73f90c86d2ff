/*
 * Checks how a TKQThread ends when user code raises, either in its OnTerminate handler or in
 * Execute, and what happens when it is deleted while still suspended. Worker counts its runs and
 * destructions in two atomics shared by the tests, so a test resets the counters it reads before
 * it makes a worker. ExceptionHandlerScope routes what the library reports into a Handled record,
 * which the tests read once the thread has ended.
 */
#include "kqcontrols/KQThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "vcl/Dispatcher.h"
#include "vcl/Exceptions.h"
#include "vcltest/QtPrinters.h"

namespace {

std::atomic<int> g_executes{0};
std::atomic<int> g_destroyed{0};

class Worker : public TKQThread {
public:
    explicit Worker(bool failInLoop = false) : TKQThread(true), m_failInLoop(failInLoop) {}
    ~Worker() override { ++g_destroyed; }

protected:
    void Execute() override {
        ++g_executes;
        try {
            if (m_failInLoop) throw EConvertError(QStringLiteral("loop failed"));
        } catch (...) {
            HandleException();
        }
    }

private:
    bool m_failInLoop;
};

struct Handled {
    TObject* sender = nullptr;
    QString message;
    int count = 0;
};

class ExceptionHandlerScope {
public:
    // The handler keeps a reference to the record, so the record must be declared before the scope
    // in order to outlive it.
    explicit ExceptionHandlerScope(Handled& handled) {
        SetApplicationExceptionHandler([&handled](TObject* sender, std::exception_ptr error) {
            handled.sender = sender;
            handled.message = ExceptionMessage(error);
            ++handled.count;
        });
    }
    ~ExceptionHandlerScope() { SetApplicationExceptionHandler(nullptr); }
};

struct RaisingListener {
    void Terminated(TObject*) { throw std::runtime_error("listener failed"); }
};

TEST(TKQThread, AnOnTerminateThatRaisesStillEndsAndFreesTheThread) {
    Handled handled;
    ExceptionHandlerScope scope(handled);
    RaisingListener listener;
    g_destroyed = 0;
    auto* worker = new Worker;
    worker->OnTerminate = TNotifyEvent(&listener, &RaisingListener::Terminated);
    worker->SetFreeOnTerminate(true);
    worker->Resume();
    // The main thread runs the synchronised OnTerminate while it waits for the end.
    for (int i = 0; i < 500 && g_destroyed == 0; ++i) {
        // Up to 500 rounds of 10 ms, about five seconds, so a thread that is never freed fails the
        // test instead of hanging it.
        CheckSynchronize(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(handled.count, 1);
    // By now the worker has freed itself, so its address may be compared but not dereferenced.
    EXPECT_EQ(handled.sender, worker);
    EXPECT_EQ(handled.message, QStringLiteral("listener failed"));
}

TEST(TKQThread, AnOnTerminateThatRaisesStillWakesItsWaiter) {
    Handled handled;
    ExceptionHandlerScope scope(handled);
    RaisingListener listener;
    // A worker on the stack must not free itself, so SetFreeOnTerminate is not called here.
    Worker worker;
    worker.OnTerminate = TNotifyEvent(&listener, &RaisingListener::Terminated);
    worker.Resume();
    worker.WaitFor();
    EXPECT_TRUE(worker.Finished());
    EXPECT_EQ(handled.count, 1);
}

TEST(TKQThread, ASuspendedThreadDestroyedNeverRunsExecute) {
    g_executes = 0;
    g_destroyed = 0;
    auto* worker = new Worker;
    worker->SetFreeOnTerminate(true);
    // Never resumed, so Execute has no chance to run; the destructor must still run exactly once
    // with FreeOnTerminate set.
    delete worker;
    EXPECT_EQ(g_executes, 0);
    EXPECT_EQ(g_destroyed, 1);
}

TEST(TKQThread, HandleExceptionPassesTheLoopsExceptionOn) {
    Handled handled;
    ExceptionHandlerScope scope(handled);
    Worker worker(true);
    worker.Resume();
    worker.WaitFor();
    EXPECT_EQ(handled.message, QStringLiteral("loop failed"));
    EXPECT_EQ(handled.sender, &worker);
    // Execute caught the exception itself and passed it to HandleException, so nothing escaped to
    // be kept as fatal.
    EXPECT_EQ(worker.FatalException(), nullptr);
}

}  // namespace
