/*
 * Checks that RunInOrder makes items on several threads yet takes them one by one, in index order,
 * on the calling thread. BatchRecord supplies the three steps of a batch (proceed, make and take)
 * and notes what they did, and the tests compare those notes with the expected order, stop point
 * or exception. Further tests cover the number of threads, which comes from an environment
 * variable or from the cores this process may use.
 */
#include "base/com/OrderedWork.h"

#include <sched.h>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Records what a batch did. On two or more workers every even item waits until the item after it
// is made (or the batch was told to stop), so items are made out of order and the order of taking
// is the batch's own doing.
class BatchRecord {
public:
    explicit BatchRecord(int count) : m_made(static_cast<std::size_t>(count)), m_count(count) {}

    // stopAfter is the number of items to take before asking the batch to stop, and failing is the
    // index whose making throws; -1 turns either off.
    OrderedWorkSteps Steps(int threads, int stopAfter = -1, int failing = -1) {
        OrderedWorkSteps steps;
        steps.proceed = [this, stopAfter] {
            const bool goOn = stopAfter < 0 || static_cast<int>(taken.size()) < stopAfter;
            // Frees even items that are waiting for a neighbour which will not be made after the
            // stop; without it they would spin forever.
            if (!goOn) m_stopped = true;
            return goOn;
        };
        // One thread cannot make the next item while it waits for it. A batch ended by an
        // exception does not set m_stopped, so waiting is turned off for failing items too.
        const bool waitForNext = threads > 1 && failing < 0;
        steps.make = [this, failing, waitForNext](int index) {
            // The last item of an odd count has no successor: with 7 items, item 6 does not wait.
            if (waitForNext && index % 2 == 0 && index + 1 < m_count)
                while (!m_made[static_cast<std::size_t>(index + 1)].load() && !m_stopped.load())
                    std::this_thread::yield();
            if (std::this_thread::get_id() != m_caller) madeOnWorker = true;
            // Counted before the throw, so a failing item also appears as made.
            m_made[static_cast<std::size_t>(index)].fetch_add(1);
            if (index == failing) throw std::runtime_error("cannot make it");
        };
        steps.take = [this](int index) {
            EXPECT_EQ(std::this_thread::get_id(), m_caller) << "item " << index;
            // An item must be finished, and made exactly once, before it is taken.
            EXPECT_EQ(m_made[static_cast<std::size_t>(index)].load(), 1) << "item " << index;
            taken.push_back(index);
        };
        return steps;
    }

    int MadeCount(int index) const { return m_made[static_cast<std::size_t>(index)].load(); }
    int LastMade() const {
        for (int index = m_count - 1; index >= 0; --index)
            if (MadeCount(index)) return index;
        return -1;
    }

    std::vector<int> taken;
    std::atomic<bool> madeOnWorker{false};

private:
    std::atomic<bool> m_stopped{false};
    std::vector<std::atomic<int>> m_made;
    const int m_count;
    const std::thread::id m_caller = std::this_thread::get_id();
};

std::vector<int> Sequence(int count) {
    std::vector<int> items(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) items[static_cast<std::size_t>(i)] = i;
    return items;
}

TEST(OrderedWorkTest, EveryItemIsMadeOnceAndTakenInOrder) {
    for (const int threads : {1, 2, 3, 8}) {
        for (const int count : {0, 1, 2, 7, 40}) {
            BatchRecord record(count);
            EXPECT_EQ(RunInOrder(count, threads, record.Steps(threads)), count);
            EXPECT_EQ(record.taken, Sequence(count)) << threads << " threads, " << count;
            for (int index = 0; index < count; ++index) EXPECT_EQ(record.MadeCount(index), 1);
            // A single item is made on the calling thread even when more threads are allowed.
            EXPECT_EQ(record.madeOnWorker.load(), threads > 1 && count > 1) << threads;
        }
    }
}

TEST(OrderedWorkTest, StopEndsTheBatchWithinTheWorkersReach) {
    struct Case {
        int threads;
        int stopAfter;
    };
    for (const Case& c :
         {Case{1, 0}, Case{1, 3}, Case{4, 0}, Case{4, 1}, Case{4, 9}, Case{8, 29}}) {
        constexpr int kCount = 30;
        BatchRecord record(kCount);
        EXPECT_EQ(RunInOrder(kCount, c.threads, record.Steps(c.threads, c.stopAfter)), c.stopAfter);
        EXPECT_EQ(record.taken, Sequence(c.stopAfter));
        if (c.threads == 1) {
            EXPECT_EQ(record.LastMade(), c.stopAfter - 1) << "nothing is made past the stop";
        } else {
            EXPECT_GE(record.LastMade(), c.stopAfter) << "the item asked about was made";
            // With 4 threads and a stop after 9 items, the last item made must lie from 9 to 16.
            EXPECT_LT(record.LastMade(), c.stopAfter + 2 * c.threads)
                << "workers run at most two items each ahead";
        }
    }
}

TEST(OrderedWorkTest, FailureOfAnItemIsThrownAtItsTurn) {
    for (const int threads : {1, 4}) {
        BatchRecord record(20);
        // Items 0 to 5 come before the failing item 6 and are still taken, even if another thread
        // has already hit the failure.
        EXPECT_THROW(RunInOrder(20, threads, record.Steps(threads, -1, 6)), std::runtime_error);
        EXPECT_EQ(record.taken, Sequence(6)) << threads << " threads";
    }
}

TEST(OrderedWorkTest, FailureOfTakingStopsTheWorkers) {
    constexpr int kCount = 50;
    BatchRecord record(kCount);
    // Built for one thread although four run the batch, so that items do not wait for each other:
    // the exception below would not set m_stopped to release them.
    OrderedWorkSteps steps = record.Steps(1);
    const auto take = steps.take;
    steps.take = [&](int index) {
        take(index);
        if (index == 2) throw std::logic_error("cannot take it");
    };
    EXPECT_THROW(RunInOrder(kCount, 4, steps), std::logic_error);
    // Items 0, 1 and 2 were taken, so with 4 workers the last item made may be at most 10.
    EXPECT_LT(record.LastMade(), 3 + 2 * 4);
}

TEST(OrderedWorkTest, ThreadCountComesFromTheSettingOrTheCores) {
    // Without a usable setting the count is the number of usable cores, capped at 8.
    const int cores = std::min(UsableCores(), 8);
    struct Case {
        const char* setting;
        int threads;
    };
    // Settings from 1 to 64 are used as given, even above that cap. Zero, 65, negative numbers,
    // trailing letters and empty text fall back to the cores.
    for (const Case& c :
         {Case{nullptr, cores}, Case{"1", 1}, Case{"3", 3}, Case{"64", 64}, Case{"0", cores},
          Case{"65", cores}, Case{"-2", cores}, Case{"4x", cores}, Case{"", cores}}) {
        if (c.setting)
            setenv("QUELLARY_ADD_THREADS", c.setting, 1);
        else
            unsetenv("QUELLARY_ADD_THREADS");
        EXPECT_EQ(OrderedWorkThreads(), c.threads) << (c.setting ? c.setting : "(unset)");
    }
    unsetenv("QUELLARY_ADD_THREADS");
}

TEST(OrderedWorkTest, UsableCoresFollowTheAffinityNotTheMachine) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(UsableCores(), CPU_COUNT(&all));
    // CPU 0 may not be among those allowed, so the first permitted one is looked up.
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(UsableCores(), 1);
    // Holds only while QUELLARY_ADD_THREADS is unset, because a valid setting would override the
    // cores.
    EXPECT_EQ(OrderedWorkThreads(), 1);
    // Restores the affinity so that later tests in the same process are not confined to one core.
    sched_setaffinity(0, sizeof all, &all);
}

}  // namespace
