/*
 * Checks that the queue hands items back in push order although its list holds the newest at index
 * 0, that edits to the locked list decide what comes out next, and that a failed Pop or Peek
 * releases the lock. The queue stores bare pointers, so most tests push addresses of file-level
 * integers whose values never matter. LockList and UnlockList must be paired, with the list used
 * only in between.
 */
#include "kqcontrols/ThreadedQueue.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "vcl/Exceptions.h"
#include "vcltest/QtPrinters.h"

namespace {

int A, B, C, D, E;

TEST(TThreadedQueue, PopsInPushOrderAndShowsTheNewestFirstWhenLocked) {
    TThreadedQueue queue;
    for (int* item : {&A, &B, &C}) EXPECT_EQ(queue.Push(item), item);
    TList& list = queue.LockList();
    EXPECT_EQ(list.Get(0), &C);
    EXPECT_EQ(list.Get(1), &B);
    EXPECT_EQ(list.Get(2), &A);
    EXPECT_TRUE(queue.Contains(&B));
    queue.UnlockList();
    EXPECT_EQ(queue.Peek(), &A);
    EXPECT_EQ(queue.Pop(), &A);
    EXPECT_EQ(queue.Pop(), &B);
    EXPECT_EQ(queue.Pop(), &C);
    EXPECT_EQ(queue.Count(), 0);
}

TEST(TThreadedQueue, EditsOfTheLockedListDecideTheOrder) {
    TThreadedQueue queue;
    queue.Push(&A);
    queue.Push(&B);
    TList& list = queue.LockList();
    // Before the edits the list is B, A. Add puts D at the end, which is popped next, and Insert
    // at 0 puts E where the newest item stands, so the list E, B, A, D pops as D, A, B, E.
    list.Add(&D);
    list.Insert(0, &E);
    queue.UnlockList();
    std::vector<void*> order;
    while (queue.Count() > 0) order.push_back(queue.Pop());
    EXPECT_EQ(order, (std::vector<void*>{&D, &A, &B, &E}));
}

TEST(TThreadedQueue, PopOnAnEmptyQueueRaisesAndLeavesTheLockFree) {
    TThreadedQueue queue;
    for (auto operation : {&TThreadedQueue::Pop, &TThreadedQueue::Peek}) {
        try {
            (queue.*operation)();
            ADD_FAILURE();
        } catch (const EListError& error) {
            // The oldest item sits at index Count - 1, which is -1 for an empty queue.
            EXPECT_STREQ(error.what(), "List index out of bounds (-1)");
        }
    }
    // The push comes from another thread because a lock left held might still admit the thread
    // that owns it.
    auto other = std::async(std::launch::async, [&] { return queue.Push(&A); });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(queue.Count(), 1);
}

TEST(TThreadedQueue, RemovesAndClearsWithoutFreeing) {
    TThreadedQueue queue;
    queue.Push(&A);
    queue.Push(&B);
    EXPECT_EQ(queue.Remove(&C), -1);
    // The list is B, A, so A is found at index 1: the result is the list index, not the place in
    // pop order.
    EXPECT_EQ(queue.Remove(&A), 1);
    EXPECT_FALSE(queue.Contains(&A));
    queue.Clear();
    EXPECT_EQ(queue.Count(), 0);
}

TEST(TThreadedQueue, CarriesEveryItemAcrossThreadsOnce) {
    constexpr int kItems = 20000;
    std::vector<int> items(kItems);
    TThreadedQueue queue;
    std::thread producer([&] {
        for (int& item : items) queue.Push(&item);
    });
    std::vector<int*> received;
    while (static_cast<int>(received.size()) < kItems) {
        TList& list = queue.LockList();
        // Pop raises on an empty queue, so look first. This thread is the sole consumer, so an
        // item seen here is still there after the unlock.
        const bool any = list.Count() > 0;
        queue.UnlockList();
        if (any) {
            received.push_back(static_cast<int*>(queue.Pop()));
        } else {
            std::this_thread::yield();
        }
    }
    producer.join();
    for (int i = 0; i < kItems; ++i)
        ASSERT_EQ(received[static_cast<std::size_t>(i)], &items[static_cast<std::size_t>(i)]);
}

}  // namespace
