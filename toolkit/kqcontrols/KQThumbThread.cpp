/*
 * Runs a last-in, first-out queue of thumbnail requests on a worker thread and posts each result
 * to the main thread. Add and Remove edit the queue under m_mutex; Execute takes one request at a
 * time with TakeNewest, builds it with the lock released, hands it to Deliver, and sleeps in
 * WaitForWork when nothing is left. The code here calls Terminate under the same mutex, so
 * accepting a request and ending the thread cannot overlap. Posted calls share m_delivering, which
 * Stop clears.
 */
#include "kqcontrols/KQThumbThread.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "vcl/Dispatcher.h"

std::chrono::milliseconds TThumbClock::Now() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

void TThumbClock::Sleep(std::chrono::milliseconds delay) {
    std::this_thread::sleep_for(delay);
}

void TThumbClock::WaitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                            std::chrono::milliseconds deadline, const std::function<bool()>& done) {
    // Now() counts from steady_clock's epoch, so the deadline converts straight back to a time
    // point of that clock.
    changed.wait_until(lock, std::chrono::steady_clock::time_point(deadline), done);
}

TThumbThread::TThumbThread(TThumbDecoder decoder, TReceiver receiver, std::function<void()> drained,
                           std::shared_ptr<TThumbClock> clock)
    : TKQThread(true),
      m_decoder(std::move(decoder)),
      m_receiver(std::move(receiver)),
      m_drained(std::move(drained)),
      m_clock(clock ? std::move(clock) : std::make_shared<TThumbClock>()),
      m_delivering(std::make_shared<std::atomic<bool>>(true)) {
    SetPriority(tpLower);
}

TThumbThread::~TThumbThread() {
    Stop();
}

bool TThumbThread::Add(const TThumbRequest& request) {
    {
        std::lock_guard lock(m_mutex);
        if (Terminated()) return false;
        if (m_building == request.id) return true;
        const auto queued =
            std::find_if(m_queue.begin(), m_queue.end(),
                         [&](const TThumbRequest& r) { return r.id == request.id; });
        if (queued != m_queue.end())
            *queued = request;
        else
            m_queue.push_back(request);
    }
    m_changed.notify_all();
    Resume();
    return true;
}

void TThumbThread::Remove(int id) {
    // No wake-up is needed: a shorter queue cannot end the wait.
    std::lock_guard lock(m_mutex);
    std::erase_if(m_queue, [id](const TThumbRequest& r) { return r.id == id; });
}

void TThumbThread::Stop() {
    // Cleared first, so calls already posted to the main thread find false and do nothing.
    m_delivering->store(false);
    {
        std::lock_guard lock(m_mutex);
        Terminate();
        m_queue.clear();
    }
    m_changed.notify_all();
    StopThread();
}

void TThumbThread::TimeChanged() {
    // Holding the lock keeps the notify from falling between a waiter's check and its sleep.
    std::lock_guard lock(m_mutex);
    m_changed.notify_all();
}

std::optional<TThumbRequest> TThumbThread::TakeNewest() {
    std::lock_guard lock(m_mutex);
    // The previous build is over once the thread asks again. With 1, 2, 3 queued in that order it
    // gets 3 first.
    m_building.reset();
    if (Terminated() || m_queue.empty()) return std::nullopt;
    TThumbRequest request = std::move(m_queue.back());
    m_queue.pop_back();
    m_building = request.id;
    return request;
}

bool TThumbThread::WaitForWork() {
    std::unique_lock lock(m_mutex);
    m_waiting = true;
    const std::chrono::milliseconds deadline = m_clock->Now() + kIdleEnd;
    m_clock->WaitUntil(m_changed, lock, deadline,
                       [this] { return !m_queue.empty() || Terminated(); });
    m_waiting = false;
    // Ending is decided under the lock, so an Add either comes first or sees the end.
    if (m_queue.empty()) Terminate();
    return !Terminated();
}

// The posted call holds copies and the shared flag, not this, so it can still run after the thread
// object is freed.
void TThumbThread::Deliver(TThumbResult result) {
    ::Queue([delivering = m_delivering, receiver = m_receiver, result = std::move(result)] {
        if (*delivering) receiver(result);
    });
}

TThumbResult TThumbThread::Build(const TThumbRequest& request) {
    if (m_decoder) return m_decoder(request);
    TThumbResult refused;
    refused.request = request;
    refused.status = TThumbStatus::Refused;
    return refused;
}

void TThumbThread::Execute() {
    try {
        m_clock->Sleep(kStartDelay);
        while (!Terminated()) {
            while (const std::optional<TThumbRequest> request = TakeNewest()) {
                const std::chrono::milliseconds started = m_clock->Now();
                TThumbResult result = Build(*request);
                result.buildTime = m_clock->Now() - started;
                Deliver(std::move(result));
            }
            if (Terminated()) break;
            // Also reached without a new result when Remove empties the queue during the start
            // delay.
            if (m_drained) {
                ::Queue([delivering = m_delivering, drained = m_drained] {
                    if (*delivering) drained();
                });
            }
            if (!WaitForWork()) break;
            // Sleeps without the lock, so Add can queue the rest of a burst meanwhile.
            m_clock->Sleep(kStartDelay);
        }
    } catch (...) {
        // The thread ends: later requests must go to a new one.
        {
            std::lock_guard lock(m_mutex);
            Terminate();
            m_queue.clear();
        }
        HandleException();
    }
}
