/*
 * Checks the locks and events by letting real threads compete for them. Mutual exclusion is shown
 * in two ways: an atomic count of the threads inside, which must not pass one, and a plain integer
 * that comes out right only if no increment is lost. Each helper thread is joined before its test
 * ends, since it works on the test's locals.
 */
#include "vcl/SyncObjs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(TCriticalSection, IsReentrantForItsHolder) {
    TCriticalSection lock;
    lock.Enter();
    // The holder gets in again, one level deeper, so it takes two Leave() calls before another
    // thread can enter.
    EXPECT_TRUE(lock.TryEnter());
    bool otherGotIn = true;
    std::thread([&] { otherGotIn = lock.TryEnter(); }).join();
    EXPECT_FALSE(otherGotIn);
    lock.Leave();
    lock.Leave();
    std::thread([&] {
        otherGotIn = lock.TryEnter();
        if (otherGotIn) lock.Leave();
    }).join();
    EXPECT_TRUE(otherGotIn);
}

TEST(TCriticalSection, KeepsThreadsOutWhileItsHolderIsInsideAtAnyDepth) {
    TCriticalSection lock;
    // Deliberately not atomic: the lock alone protects it. Four threads with 20000 rounds each
    // must give 80000.
    int counter = 0;
    std::atomic<bool> overlap{false};
    std::atomic<int> inside{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                lock.Enter();
                lock.Enter();
                if (++inside > 1) overlap = true;
                ++counter;
                --inside;
                lock.Leave();
                lock.Leave();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(counter, 80000);
    EXPECT_FALSE(overlap);
}

TEST(TEvent, AutomaticEventsResetOnTheWaitTheyEnd) {
    TEvent automatic(false, true);
    // The event starts signaled and this wait uses the signal up, so the next one times out. The
    // manual event below answers each wait until ResetEvent().
    EXPECT_EQ(automatic.WaitFor(0), wrSignaled);
    EXPECT_EQ(automatic.WaitFor(10), wrTimeout);
    TEvent manual(true, false);
    std::thread setter([&] { manual.SetEvent(); });
    EXPECT_EQ(manual.WaitFor(), wrSignaled);
    EXPECT_EQ(manual.WaitFor(0), wrSignaled);
    setter.join();
    manual.ResetEvent();
    EXPECT_EQ(manual.WaitFor(0), wrTimeout);
}

TEST(TMultiReadExclusiveWriteSynchronizer, KeepsWritersAloneAndLetsReadersUpgrade) {
    TMultiReadExclusiveWriteSynchronizer sync;
    std::atomic<int> inside{0};
    std::atomic<bool> overlap{false};
    int value = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                sync.BeginRead();
                sync.BeginRead();
                // Asked for while this thread, and maybe the other three, hold read locks. If an
                // upgrade waited for the other readers without giving way, two upgrading threads
                // would block each other for good.
                sync.BeginWrite();
                if (++inside > 1) overlap = true;
                ++value;
                --inside;
                sync.EndWrite();
                sync.EndRead();
                sync.EndRead();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_FALSE(overlap);
    EXPECT_EQ(value, 2000);
}

TEST(TMultiReadExclusiveWriteSynchronizer, AnUpgradingReaderLetsAWaitingWriterGoFirst) {
    TMultiReadExclusiveWriteSynchronizer sync;
    sync.BeginRead();
    std::atomic<bool> otherWrote{false};
    std::thread other([&] {
        sync.BeginWrite();
        otherWrote = true;
        sync.EndWrite();
    });
    // Gives the other thread time to reach BeginWrite() and wait there for this reader.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(otherWrote);
    // The other writer waits for this reader, which now wants to write too: the answer says
    // that someone wrote in between.
    EXPECT_FALSE(sync.BeginWrite());
    // While this thread waited for its upgrade the other one wrote, so anything read before
    // BeginWrite() may be out of date and has to be read again.
    EXPECT_TRUE(otherWrote);
    sync.EndWrite();
    sync.EndRead();
    other.join();
    // Nobody else wrote in between this time, so the answer is true.
    EXPECT_TRUE(sync.BeginWrite());
    sync.EndWrite();
}

}  // namespace
