/*
 * Checks the life of a worker thread: suspended start, resuming, termination, waiting, priority
 * and self-destruction. Each test hands a lambda to a small TThread subclass that runs it as its
 * Execute. Lambdas that capture test locals by reference rely on the thread ending before those
 * locals go, through WaitFor(), the destructor or a polled counter. Calls meant for the main
 * thread are served while that thread sits in WaitFor().
 */
#include "vcl/Thread.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <stdexcept>

#include "vcl/Dispatcher.h"
#include "vcl/Exceptions.h"
#include "vcltest/QtPrinters.h"

namespace {

// Atomic because workers and the test's thread both touch them. They run on from test to test, so
// a test that reads one sets it to 0 first.
std::atomic<int> g_executes{0};
std::atomic<int> g_destroyed{0};

// Runs a given body as its Execute.
class BodyThread : public TThread {
public:
    using Body = std::function<void(BodyThread&)>;
    BodyThread(bool suspended, Body body) : TThread(suspended), m_body(std::move(body)) {}
    ~BodyThread() override {
        // Execute uses m_body: stop before it goes.
        if (!Finished()) {
            // Terminate() has to come before Resume(): a thread that was never started then wakes
            // up already terminated and skips Execute. Without Resume() a suspended thread would
            // never finish and WaitFor() would hang.
            Terminate();
            Resume();
            WaitFor();
        }
        ++g_destroyed;
    }
    using TThread::Synchronize;

protected:
    void Execute() override {
        ++g_executes;
        m_body(*this);
    }

private:
    Body m_body;
};

TEST(TThread, WaitsSuspendedUntilResumedAndAnswersItsReturnValue) {
    g_executes = 0;
    BodyThread thread(true, [](BodyThread& self) { self.SetReturnValue(7); });
    // Gives a thread that wrongly started by itself the time to show it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(g_executes, 0);
    EXPECT_TRUE(thread.Suspended());
    thread.Resume();
    EXPECT_EQ(thread.WaitFor(), 7);
    EXPECT_TRUE(thread.Finished());
    EXPECT_FALSE(thread.Suspended());
    EXPECT_EQ(thread.FatalException(), nullptr);
    EXPECT_NE(thread.ThreadID(), 0);
}

TEST(TThread, ASuspendedThreadDestroyedNeverRunsExecute) {
    g_executes = 0;
    g_destroyed = 0;
    delete new BodyThread(true, [](BodyThread&) {});
    EXPECT_EQ(g_executes, 0);
    EXPECT_EQ(g_destroyed, 1);
}

TEST(TThread, DestroyingARunningThreadTerminatesAndWaits) {
    // Set from inside Execute. The block waits for it, so the destructor meets a thread that is
    // really running and leaves its loop only through Terminated().
    std::atomic<bool> looped{false};
    {
        BodyThread thread(true, [&](BodyThread& self) {
            while (!self.Terminated()) {
                looped = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        thread.Resume();
        while (!looped) std::this_thread::yield();
    }
    SUCCEED();
}

TEST(TThread, KeepsTheExceptionThatEscapedExecute) {
    BodyThread thread(true, [](BodyThread&) { throw std::runtime_error("worker failed"); });
    thread.Resume();
    // The exception does not come out of WaitFor(); it is kept in the thread object and read from
    // there.
    thread.WaitFor();
    ASSERT_NE(thread.FatalException(), nullptr);
    EXPECT_EQ(ExceptionMessage(thread.FatalException()), QStringLiteral("worker failed"));
}

TEST(TThread, StartsAfterConstructionUnlessMadeSuspended) {
    BodyThread thread(false, [](BodyThread& self) { self.SetReturnValue(3); });
    // Called by hand because the constructor does not start the thread: m_body is built only after
    // the TThread part, and Execute needs it.
    thread.AfterConstruction();
    EXPECT_EQ(thread.WaitFor(), 3);
}

struct TerminateListener {
    std::thread::id ranOn;
    void Terminated(TObject*) { ranOn = std::this_thread::get_id(); }
};

TEST(TThread, RunsOnTerminateOnTheMainThreadWhileTheMainThreadWaits) {
    TerminateListener listener;
    BodyThread thread(true, [](BodyThread&) {});
    thread.OnTerminate = TNotifyEvent(&listener, &TerminateListener::Terminated);
    thread.Resume();
    thread.WaitFor();
    EXPECT_EQ(listener.ranOn, MainThreadID());
}

TEST(TThread, AWorkerInsideSynchronizeDoesNotDeadlockAMainThreadInWaitFor) {
    // A plain int is enough, as it is changed only on the main thread, which is the one that reads
    // it.
    int synchronized = 0;
    BodyThread thread(true, [&](BodyThread& self) {
        for (int i = 0; i < 50; ++i) {
            // Each call needs the main thread, which is already in WaitFor(). Unless the wait
            // serves these calls, both sides would block on the first of the 50.
            self.Synchronize([&] {
                if (IsMainThread()) ++synchronized;
            });
        }
    });
    thread.Resume();
    thread.WaitFor();
    EXPECT_EQ(synchronized, 50);
}

TEST(TThread, FreesItselfWhenFreeOnTerminateIsSetAtItsEnd) {
    g_destroyed = 0;
    std::atomic<bool> release{false};
    auto* thread = new BodyThread(true, [&](BodyThread&) {
        while (!release) std::this_thread::yield();
    });
    thread->Resume();
    // Set while Execute runs: the thread reads it only at its end.
    thread->SetFreeOnTerminate(true);
    release = true;
    // The object may vanish at any moment after release, so the test polls the counter for some
    // five seconds instead of calling WaitFor() on it.
    for (int i = 0; i < 5000 && g_destroyed == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(g_destroyed, 1);
}

TEST(TThread, LowersItsPriorityBeforeAndWhileItRuns) {
    std::atomic<bool> release{false};
    // Nice values run from -20 to 19, so -100 can only mean that the thread has not read its own
    // yet.
    std::atomic<int> niceAtStart{-100};
    BodyThread thread(true, [&](BodyThread& self) {
        niceAtStart = getpriority(PRIO_PROCESS, static_cast<id_t>(self.ThreadID()));
        while (!release) std::this_thread::yield();
    });
    // Set while the thread is still suspended, and it must already hold when Execute begins: the
    // thread reads 5.
    thread.SetPriority(tpLower);
    thread.Resume();
    while (niceAtStart == -100) std::this_thread::yield();
    EXPECT_EQ(niceAtStart, 5);
    thread.SetPriority(tpIdle);
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(thread.ThreadID())), 19);
    EXPECT_EQ(thread.Priority(), tpIdle);
    release = true;
    thread.WaitFor();
}

TEST(TThread, WaitForOnItselfRaises) {
    bool raised = false;
    BodyThread thread(true, [&](BodyThread& self) {
        try {
            // A thread waiting for its own end would wait forever, so this has to raise. The error
            // is caught here, inside Execute, and the thread ends normally.
            self.WaitFor();
        } catch (const EThread&) {
            raised = true;
        }
    });
    thread.Resume();
    thread.WaitFor();
    EXPECT_TRUE(raised);
}

}  // namespace
