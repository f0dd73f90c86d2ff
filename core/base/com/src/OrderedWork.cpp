#include "base/com/OrderedWork.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kDefaultMostThreads = 8;
constexpr int kMostConfiguredThreads = 64;
constexpr int kItemsAheadPerWorker = 2;

// The state the workers and the caller share: which item is next to make, which are made, and how
// far the caller has taken them. Workers wait for the window to move on and the caller for the
// item it takes next, each on a condition of its own, and a change wakes only those waiting for
// it: a batch of hundreds of quick items would otherwise wake every thread for every item.
class Batch {
public:
    Batch(int count, int window, const std::function<void(int)>& make)
        : m_count(count), m_window(window), m_make(make), m_made(count), m_failures(count) {}

    // A worker's loop: the next item within the window, until none is left or the batch stops.
    void Work() {
        for (;;) {
            int item = 0;
            {
                std::unique_lock hold(m_lock);
                ++m_idleWorkers;
                m_windowMoved.wait(hold, [&] {
                    return m_stopping || m_next >= m_count || m_next < m_taken + m_window;
                });
                --m_idleWorkers;
                if (m_stopping || m_next >= m_count) return;
                item = m_next++;
            }
            std::exception_ptr failure;
            try {
                m_make(item);
            } catch (...) {
                failure = std::current_exception();
            }
            bool awaited = false;
            {
                std::lock_guard hold(m_lock);
                m_made[static_cast<std::size_t>(item)] = true;
                m_failures[static_cast<std::size_t>(item)] = failure;
                awaited = item == m_awaited;
            }
            if (awaited) m_itemMade.notify_one();
        }
    }

    // Waits until the item is made; its failure, or null.
    std::exception_ptr WaitFor(int item) {
        std::unique_lock hold(m_lock);
        m_awaited = item;
        m_itemMade.wait(hold, [&] { return bool(m_made[static_cast<std::size_t>(item)]); });
        m_awaited = -1;
        return m_failures[static_cast<std::size_t>(item)];
    }

    void SetTaken(int taken) {
        bool idle = false;
        {
            std::lock_guard hold(m_lock);
            m_taken = taken;
            idle = m_idleWorkers > 0;
        }
        if (idle) m_windowMoved.notify_all();
    }

    void Stop() {
        {
            std::lock_guard hold(m_lock);
            m_stopping = true;
        }
        m_windowMoved.notify_all();
    }

private:
    const int m_count;
    const int m_window;
    const std::function<void(int)>& m_make;
    std::mutex m_lock;
    std::condition_variable m_windowMoved;  // workers wait on it
    std::condition_variable m_itemMade;     // the caller waits on it
    std::vector<char> m_made;
    std::vector<std::exception_ptr> m_failures;
    int m_next = 0;
    int m_taken = 0;
    int m_awaited = -1;  // the item the caller waits for
    int m_idleWorkers = 0;
    bool m_stopping = false;
};

// Stops the batch and joins its workers on every way out of RunInOrder.
class Workers {
public:
    explicit Workers(Batch& batch) : m_batch(batch) {}
    ~Workers() {
        m_batch.Stop();
        for (std::thread& thread : m_threads) thread.join();
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    void Start(int count) {
        for (int i = 0; i < count; ++i) m_threads.emplace_back(&Batch::Work, &m_batch);
    }

private:
    Batch& m_batch;
    std::vector<std::thread> m_threads;
};

int RunOneByOne(int count, const OrderedWorkSteps& steps) {
    int taken = 0;
    for (; taken < count && steps.proceed(); ++taken) {
        steps.make(taken);
        steps.take(taken);
    }
    return taken;
}

}  // namespace

int OrderedWorkThreads() {
    if (const char* text = std::getenv("QUELLARY_ADD_THREADS")) {
        char* end = nullptr;
        const long long value = std::strtoll(text, &end, 10);
        if (end != text && *end == '\0' && value >= 1 && value <= kMostConfiguredThreads)
            return static_cast<int>(value);
    }
    return std::min(UsableCores(), kDefaultMostThreads);
}

int UsableCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) return std::max(CPU_COUNT(&cores), 1);
    return std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
}

int RunInOrder(int count, int threads, const OrderedWorkSteps& steps) {
    if (count <= 0) return 0;
    if (threads <= 1 || count == 1) return RunOneByOne(count, steps);
    const int workerCount = std::min(threads, count);
    Batch batch(count, workerCount * kItemsAheadPerWorker, steps.make);
    Workers workers(batch);
    workers.Start(workerCount);
    int taken = 0;
    for (; taken < count; ++taken) {
        const std::exception_ptr failure = batch.WaitFor(taken);
        if (!steps.proceed()) break;
        if (failure) std::rethrow_exception(failure);
        steps.take(taken);
        batch.SetTaken(taken + 1);
    }
    return taken;
}
