/*
 * Drives CatchUpThread with step functions the test controls: one that can be held in mid-step,
 * one that fails from a certain target on, and one that throws. The test thread sets targets with
 * Advance and reads the outcome through WaitFor or WaitForTarget, while Recorder's mutex and
 * condition variable tell it when a step is running. A held step has to be released before the
 * test waits for a target or lets the thread object go, or by a second thread meanwhile.
 */
#include "CatchUpThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

// Records the targets the steps were given; a step can be held until released.
struct Recorder {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<double> targets;
    bool holding = false;
    bool inStep = false;

    HRESULT Step(double target) {
        std::unique_lock hold(lock);
        targets.push_back(target);
        inStep = true;
        changed.notify_all();
        // The wait gives up the mutex, which lets WaitInStep and Release in while the step is
        // held.
        changed.wait(hold, [&] { return !holding; });
        inStep = false;
        return S_OK;
    }
    void WaitInStep() {
        std::unique_lock hold(lock);
        changed.wait(hold, [&] { return inStep; });
    }
    void Release() {
        std::lock_guard hold(lock);
        holding = false;
        changed.notify_all();
    }
};

TEST(CatchUpThreadTest, FollowsTheLatestTargetAndWaitsUntilAPointIsReached) {
    Recorder recorder;
    recorder.holding = true;
    CatchUpThread thread([&](double target, std::u16string&) { return recorder.Step(target); });
    thread.Advance(1.0);
    recorder.WaitInStep();
    // While the step for 1 runs, the target moves on twice and back once: the next step takes
    // the latest.
    thread.Advance(2.0);
    thread.Advance(3.0);
    thread.Advance(2.5);
    recorder.Release();
    std::u16string error;
    EXPECT_EQ(thread.WaitForTarget(error), S_OK);
    // 3.0 overtook 2.0 during the held step and 2.5 does not pull the target back, so two steps
    // cover all four calls.
    EXPECT_EQ(recorder.targets, (std::vector<double>{1.0, 3.0}));
    EXPECT_EQ(thread.WaitFor(-1.0, error), S_OK) << "a point already passed";
}

TEST(CatchUpThreadTest, AFailureStopsTheWorkAndEveryWaitAnswersIt) {
    std::atomic<int> steps{0};
    CatchUpThread thread([&](double target, std::u16string& error) -> HRESULT {
        ++steps;
        if (target < 2.0) return S_OK;
        error = u"the sound broke";
        return E_FAIL;
    });
    std::u16string error;
    thread.Advance(1.0);
    EXPECT_EQ(thread.WaitFor(1.0, error), S_OK);
    thread.Advance(2.0);
    EXPECT_EQ(thread.WaitFor(2.0, error), E_FAIL);
    EXPECT_EQ(error, u"the sound broke");
    thread.Advance(5.0);
    // Cleared so that the text checked below must come from this second wait.
    error.clear();
    EXPECT_EQ(thread.WaitForTarget(error), E_FAIL);
    EXPECT_EQ(error, u"the sound broke");
    EXPECT_EQ(steps, 2) << "no step after the failure";
}

TEST(CatchUpThreadTest, AThrowingStepFailsAndTheEndWaitsForTheStepInHand) {
    std::u16string error;
    {
        CatchUpThread thread([](double, std::u16string&) -> HRESULT { throw std::bad_alloc(); });
        thread.Advance(1.0);
        EXPECT_EQ(thread.WaitForTarget(error), E_OUTOFMEMORY);
    }
    Recorder recorder;
    recorder.holding = true;
    // Declared outside the block so that it can be joined after the CatchUpThread is gone.
    std::thread releaser;
    {
        CatchUpThread thread([&](double target, std::u16string&) { return recorder.Step(target); });
        thread.Advance(1.0);
        recorder.WaitInStep();
        releaser = std::thread([&] {
            // Gives the destructor time to begin while the step is still held.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            recorder.Release();
        });
    }  // the end waits for the held step
    EXPECT_FALSE(recorder.inStep);
    releaser.join();
}

}  // namespace
