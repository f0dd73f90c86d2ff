/*
 * Drives the thumbnail thread through its queue, idle end, stop, failure and destruction, with a
 * clock that moves only when a test moves it. Requests go in through Add on the main thread, the
 * worker builds them with QtDecodeThumb, and the results come back through the main thread's
 * queue, so nothing reaches m_results until a test pumps that queue. Tests that advance the time
 * first wait until the worker has begun its idle wait, since the deadline is fixed at that moment.
 * Subclasses replace Build to hold a build open or to make it throw.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ThumbTestFiles.h"
#include "kqcontrols/KQThumbThread.h"
#include "vcl/Dispatcher.h"

namespace {

using std::chrono::milliseconds;

// Pumps the main thread's queue until `done` answers true (at most about 10 s).
template <class Done>
bool PumpUntil(Done done) {
    // The condition is asked before each round, so one that already holds pumps nothing. It is
    // asked again at the return, so a change made by the last round still counts; `done` must
    // therefore bear being called repeatedly.
    for (int round = 0; round < 1000 && !done(); ++round) CheckSynchronize(milliseconds(10));
    return done();
}

// A clock the test moves: sleeps are recorded (and held while the gate is closed), the idle wait
// ends when the test has moved the time past its deadline.
class TestClock : public TThumbClock {
public:
    milliseconds Now() const override { return milliseconds(m_now.load()); }
    void Sleep(milliseconds delay) override {
        std::unique_lock lock(m_gateMutex);
        // Recorded before the gate is waited for, so a delay shows up in Sleeps() even while the
        // worker is still held in it.
        m_sleeps.push_back(delay);
        m_gateChanged.wait(lock, [this] { return m_open; });
    }
    void WaitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                   milliseconds deadline, const std::function<bool()>& done) override {
        // Stored before m_waits goes up: a test that has seen the new count can then read the wait
        // that belongs to it.
        m_lastWait = (deadline - Now()).count();
        ++m_waits;
        // There is no timeout here. Moving the clock wakes nobody, so after Advance a test has to
        // call the thread's TimeChanged() to have the deadline looked at again.
        changed.wait(lock, [&] {
            ++m_checks;
            return done() || Now() >= deadline;
        });
    }
    void Advance(milliseconds step) { m_now += step.count(); }
    void SetGate(bool open) {
        {
            std::lock_guard lock(m_gateMutex);
            m_open = open;
        }
        m_gateChanged.notify_all();
    }
    std::vector<milliseconds> Sleeps() {
        std::lock_guard lock(m_gateMutex);
        return m_sleeps;
    }
    std::atomic<long long> m_lastWait{0};
    std::atomic<int> m_waits{0};   // idle waits begun (their deadlines are set)
    std::atomic<int> m_checks{0};  // looks at the time and the queue while waiting

private:
    std::atomic<long long> m_now{1000};
    std::mutex m_gateMutex;
    std::condition_variable m_gateChanged;
    std::vector<milliseconds> m_sleeps;
    bool m_open = true;
};

class ThumbThreadTest : public ThumbFiles {
protected:
    void SetUp() override {
        ThumbFiles::SetUp();
        m_clock = std::make_shared<TestClock>();
    }
    std::unique_ptr<TThumbThread> MakeThread() {
        // The callbacks write plain members without a lock, which works because they run on the
        // main thread while it pumps its queue.
        return std::make_unique<TThumbThread>(
            QtDecodeThumb, [this](const TThumbResult& result) { m_results.push_back(result); },
            [this] { ++m_drained; }, m_clock);
    }
    std::vector<int> Ids() const {
        std::vector<int> ids;
        for (const TThumbResult& result : m_results) ids.push_back(result.request.id);
        return ids;
    }

    std::shared_ptr<TestClock> m_clock;
    std::vector<TThumbResult> m_results;
    int m_drained = 0;
};

TEST_F(ThumbThreadTest, NewestRequestFirstAfterTheStartDelay) {
    const QString a = Picture("a.png", Stripes(40, 30));
    const QString b = Picture("b.png", Stripes(80, 60));
    auto thread = MakeThread();
    // Closed before the first Add; otherwise the worker could take request 1 before the later ones
    // are queued, and the order would depend on timing.
    m_clock->SetGate(false);  // requests pile up during the start delay
    for (int id : {1, 2, 3, 4}) ASSERT_TRUE(thread->Add({id, a, {20, 20}, 0}));
    thread->Remove(3);
    ASSERT_TRUE(thread->Add({1, b, {40, 40}, 0}));  // replaces the queued request in its place
    m_clock->SetGate(true);
    ASSERT_TRUE(PumpUntil([&] { return m_drained > 0; }));
    // The queue is 1, 2, 4 after the removal, and the new request 1 keeps the oldest place. Taken
    // from the newest end that gives 4, 2, 1; had the replacement moved to the end, 1 would come
    // first.
    EXPECT_EQ(Ids(), (std::vector<int>{4, 2, 1}));
    EXPECT_EQ(m_results.back().request.path, b);
    // 80 x 60 fitted into 40 x 40 halves to 40 x 30, and 40 x 30 into 20 x 20 halves to 20 x 15.
    EXPECT_EQ(m_results.back().picture.size(), QSize(40, 30));
    EXPECT_EQ(m_results.front().picture.size(), QSize(20, 15));
    // One delay covers the whole batch, not one for each request.
    EXPECT_EQ(m_clock->Sleeps(), std::vector<milliseconds>{TThumbThread::kStartDelay});
}

TEST_F(ThumbThreadTest, EndsAfterTwentySecondsIdleAndWakesBeforeThat) {
    const QString path = Picture("a.png", Stripes(40, 30));
    auto thread = MakeThread();
    ASSERT_TRUE(thread->Add({1, path, {20, 20}, 0}));
    // Drained alone is not enough: if the clock moved before the idle wait began, the deadline
    // would be counted from the later time.
    ASSERT_TRUE(PumpUntil([&] { return m_drained == 1 && m_clock->m_waits == 1; }));
    EXPECT_TRUE(thread->Idle());
    EXPECT_EQ(m_clock->m_lastWait, TThumbThread::kIdleEnd.count());

    // A request within the idle time wakes the same thread.
    m_clock->Advance(milliseconds(15000));
    ASSERT_TRUE(thread->Add({2, path, {20, 20}, 0}));
    ASSERT_TRUE(PumpUntil([&] { return m_drained == 2 && m_clock->m_waits == 2; }));
    EXPECT_EQ(Ids(), (std::vector<int>{1, 2}));
    // Each waking from idle takes the start delay again, hence two sleeps for two requests.
    EXPECT_EQ(m_clock->Sleeps().size(), 2u);

    // Just short of the idle time it keeps waiting; at the idle time it ends.
    m_clock->Advance(milliseconds(19999));
    // Read before TimeChanged(), so a higher count shows that the worker has looked at the new
    // time and gone on waiting. The second wait began at 16000, so its deadline is 36000 and the
    // clock now stands at 35999.
    const int checks = m_clock->m_checks;
    thread->TimeChanged();
    ASSERT_TRUE(PumpUntil([&] { return m_clock->m_checks > checks; }));
    EXPECT_FALSE(thread->Finished());
    EXPECT_TRUE(thread->Idle());
    m_clock->Advance(milliseconds(1));
    thread->TimeChanged();
    ASSERT_TRUE(PumpUntil([&] { return thread->Finished(); }));
    EXPECT_FALSE(thread->Add({3, path, {20, 20}, 0}));
}

// The owner's side of a thread that frees itself: it forgets the thread when told it ends.
struct Owner {
    TThumbThread* thread = nullptr;
    void Terminated(TObject*) { thread = nullptr; }
};

TEST_F(ThumbThreadTest, AThreadThatFreesItselfIsForgottenOnTheMainThread) {
    const QString path = Picture("a.png", Stripes(40, 30));
    Owner owner;
    // The thread deletes itself at its end, so the unique_ptr must give it up; keeping it would
    // delete the object twice.
    owner.thread = MakeThread().release();
    owner.thread->OnTerminate = TNotifyEvent(&owner, &Owner::Terminated);
    owner.thread->SetFreeOnTerminate(true);
    ASSERT_TRUE(owner.thread->Add({1, path, {20, 20}, 0}));
    ASSERT_TRUE(PumpUntil([&] { return m_drained == 1 && m_clock->m_waits == 1; }));
    m_clock->Advance(TThumbThread::kIdleEnd);
    owner.thread->TimeChanged();
    ASSERT_TRUE(PumpUntil([&] { return owner.thread == nullptr; }));
    EXPECT_EQ(Ids(), std::vector<int>{1});
}

// A build that holds until the thread is told to end.
class HeldThread : public TThumbThread {
public:
    using TThumbThread::TThumbThread;
    std::atomic<int> m_builds{0};

protected:
    TThumbResult Build(const TThumbRequest& request) override {
        // Counted before the spin, so a test that sees 1 knows a build is in progress. The spin
        // ends only once termination is requested, so Stop() has to request it before it waits for
        // the thread.
        ++m_builds;
        while (!Terminated()) std::this_thread::yield();
        return TThumbThread::Build(request);
    }
};

TEST_F(ThumbThreadTest, StopWhileBuildingDeliversNothingMore) {
    const QString path = Picture("a.png", Stripes(40, 30));
    auto thread = std::make_unique<HeldThread>(
        QtDecodeThumb, [this](const TThumbResult& result) { m_results.push_back(result); }, nullptr,
        m_clock);
    for (int id : {1, 2, 3}) ASSERT_TRUE(thread->Add({id, path, {20, 20}, 0}));
    ASSERT_TRUE(PumpUntil([&] { return thread->m_builds == 1; }));
    thread->Stop();
    EXPECT_TRUE(thread->Finished());
    // Still 1: the two requests left in the queue are not begun after the stop.
    EXPECT_EQ(thread->m_builds, 1);
    EXPECT_FALSE(thread->Add({4, path, {20, 20}, 0}));
    thread.reset();
    CheckSynchronize();
    EXPECT_TRUE(m_results.empty());
}

// A build that fails.
class FailingThread : public TThumbThread {
public:
    using TThumbThread::TThumbThread;

protected:
    TThumbResult Build(const TThumbRequest&) override { throw std::runtime_error("no memory"); }
};

TEST_F(ThumbThreadTest, AFailedBuildEndsTheThreadThroughTheApplicationsHandler) {
    std::atomic<int> handled{0};
    SetApplicationExceptionHandler([&handled](TObject*, std::exception_ptr) { ++handled; });
    auto thread = std::make_unique<FailingThread>(
        QtDecodeThumb, [this](const TThumbResult& result) { m_results.push_back(result); }, nullptr,
        m_clock);
    // The picture is never written to the folder; Build throws before any path is looked at.
    ASSERT_TRUE(thread->Add({1, File("a.png"), {20, 20}, 0}));
    ASSERT_TRUE(PumpUntil([&] { return thread->Finished(); }));
    SetApplicationExceptionHandler(nullptr);
    EXPECT_EQ(handled, 1);
    EXPECT_FALSE(thread->Add({2, File("a.png"), {20, 20}, 0}));
    EXPECT_TRUE(m_results.empty());
}

TEST_F(ThumbThreadTest, ResultsQueuedForTheMainThreadAreDroppedWithTheThread) {
    const QString path = Picture("a.png", Stripes(40, 30));
    auto thread = MakeThread();
    for (int id : {1, 2}) ASSERT_TRUE(thread->Add({id, path, {20, 20}, 0}));
    // The results wait in the main thread's queue, which is not run before the thread goes.
    for (int round = 0; round < 10000 && m_clock->m_waits == 0; ++round)
        std::this_thread::sleep_for(milliseconds(1));
    // Polled with plain sleeps because PumpUntil would deliver the results. The first idle wait
    // begins only after both requests are built, so their results are queued by now.
    ASSERT_EQ(m_clock->m_waits, 1);
    thread.reset();
    CheckSynchronize();
    EXPECT_TRUE(m_results.empty());
    EXPECT_EQ(m_drained, 0);
}

}  // namespace
