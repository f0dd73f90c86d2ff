/*
 * Checks a singleton base whose whole family of classes shares one counted slot: Acquire makes the
 * object or adds a holder, Release drops one, and the last one out frees it. Each test must give
 * back what it acquired, as the slot outlives the test and would upset the next.
 */
#include "kqcontrols/Singleton.h"
#include "vcltest/QtPrinters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

std::atomic<int> g_made{0};

class LanguageManager : public TSingleton {
public:
    LanguageManager() { ++g_made; }
};

class OtherMember : public TSingleton {};

TEST(TSingleton, CountsHoldersAndFreesWithTheLast) {
    g_made = 0;
    LanguageManager* first = TSingleton::Acquire<LanguageManager>();
    LanguageManager* second = TSingleton::Acquire<LanguageManager>();
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->RefCount(), 2);
    EXPECT_EQ(g_made, 1);
    TSingleton::Release(second);
    EXPECT_EQ(first->RefCount(), 1);
    TSingleton::Release(first);
    LanguageManager* fresh = TSingleton::Acquire<LanguageManager>();
    // Constructions are counted because a new object may get the freed one's address, so comparing
    // pointers would prove nothing.
    EXPECT_EQ(g_made, 2);
    EXPECT_EQ(fresh->RefCount(), 1);
    TSingleton::Release(fresh);
    TSingleton::Release(nullptr);
}

TEST(TSingleton, TheWholeFamilySharesOneSlot) {
    LanguageManager* manager = TSingleton::Acquire<LanguageManager>();
    EXPECT_THROW(TSingleton::Acquire<OtherMember>(), EInvalidCast);
    // The failed request must not have added a holder.
    EXPECT_EQ(manager->RefCount(), 1);
    TSingleton::Release(manager);
    OtherMember* other = TSingleton::Acquire<OtherMember>();
    EXPECT_EQ(other->RefCount(), 1);
    TSingleton::Release(other);
}

TEST(TSingleton, ThreadsThatAcquireAtOnceShareOneInstance) {
    for (int round = 0; round < 50; ++round) {
        g_made = 0;
        // Holds the threads back until all eight exist, so that they reach Acquire close together;
        // 50 rounds give a race more chances to show.
        std::atomic<bool> go{false};
        std::vector<LanguageManager*> got(8);
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < got.size(); ++t) {
            threads.emplace_back([&, t] {
                while (!go) std::this_thread::yield();
                got[t] = TSingleton::Acquire<LanguageManager>();
            });
        }
        go = true;
        for (auto& thread : threads) thread.join();
        EXPECT_EQ(g_made, 1);
        for (LanguageManager* instance : got) EXPECT_EQ(instance, got[0]);
        EXPECT_EQ(got[0]->RefCount(), 8);
        for (LanguageManager* instance : got) TSingleton::Release(instance);
    }
}

}  // namespace
