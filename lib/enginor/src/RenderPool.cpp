/*
 * Runs queued tasks on a fixed set of threads and splits loops into items or row bands shared
 * between the caller and those threads. Submit puts a task in the queue that Work empties;
 * RunInBands cuts rows with BandCount and BandOf and passes the bands to RunEach. RunEach queues
 * helpers, but the caller claims items too, so a call made from a pool task finishes even when
 * every thread is busy. A thread-local flag, set by RunAlone, turns the splitting off.
 */
#include "RenderPool.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <memory>

#include <sys/resource.h>
#include <unistd.h>

#include "base/com/OrderedWork.h"

namespace {

constexpr int kLargestDefault = 8;
constexpr int kLargestConfigured = 64;

thread_local bool t_alone = false;

}  // namespace

// With 1080 rows, 4 bands and alignment 16, the even cuts 270, 540 and 810 drop to 256, 528 and
// 800, and the last band runs from 800 to 1080. Each end is computed as the next band's start, so
// there are no gaps or overlaps.
RowBand BandOf(int rows, int count, int index, int alignment) {
    const auto start = [&](int band) {
        const long long row = static_cast<long long>(rows) * band / count;
        return static_cast<int>(row - row % alignment);
    };
    return {index, start(index), index + 1 == count ? rows : start(index + 1)};
}

RenderPool::RenderPool(int threads, Priority priority) {
    for (int k = 0; k < threads; ++k) m_threads.emplace_back([this, priority] { Work(priority); });
}

RenderPool::~RenderPool() {
    {
        std::lock_guard hold(m_lock);
        // Set under the lock so that a thread about to wait cannot miss the wake-up that follows.
        m_stopping = true;
    }
    m_ready.notify_all();
    for (std::thread& thread : m_threads) thread.join();
}

RenderPool& RenderPool::Shared() {
    static RenderPool pool(ConfiguredThreads());
    return pool;
}

RenderPool& RenderPool::Background() {
    static RenderPool pool(1, Priority::Background);
    return pool;
}

int RenderPool::ConfiguredThreads() {
    if (const char* text = std::getenv("QUELLARY_RENDER_THREADS")) {
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        // The whole text must be a number in range: "16" is taken, while "16x", "0" and "65" fall
        // back to the default.
        if (end != text && *end == '\0' && value >= 1 && value <= kLargestConfigured)
            return static_cast<int>(value);
    }
    return std::min(UsableCores(), kLargestDefault);
}

void RenderPool::Submit(std::function<void()> task) {
    {
        std::lock_guard hold(m_lock);
        m_tasks.push_back(std::move(task));
    }
    m_ready.notify_one();
}

// The earlier flag is kept and put back, so an inner RunAlone does not end the outer one.
RenderPool::RunAlone::RunAlone() : m_wasAlone(t_alone) {
    t_alone = true;
}

RenderPool::RunAlone::~RunAlone() {
    t_alone = m_wasAlone;
}

int RenderPool::BandCount(int rows, int alignment) const {
    if (t_alone) return 1;
    const int smallest = std::max(alignment, kMinBandRows);
    // 100 rows at alignment 2 make 3 bands if there are that many threads. The inner max keeps the
    // upper bound from falling below 1, which clamp requires.
    return std::clamp(rows / smallest, 1, std::max(1, ThreadCount()));
}

void RenderPool::RunEach(int count, const std::function<void(int)>& work) {
    if (count <= 0) return;
    struct Items {
        std::atomic<int> next{0};
        std::mutex lock;
        std::condition_variable finished;
        int done = 0;
        std::exception_ptr failure;
    };
    auto items = std::make_shared<Items>();
    // `work` is reached only through an item claimed before the last one finished, while the
    // caller still waits: a helper that starts later finds nothing left and goes.
    const auto claimAndRun = [&work, count](Items& state) {
        for (int index; (index = state.next.fetch_add(1)) < count;) {
            std::exception_ptr failure;
            try {
                work(index);
            } catch (...) {
                failure = std::current_exception();
            }
            // The count goes up even when the item threw; otherwise the caller would wait forever.
            std::lock_guard hold(state.lock);
            if (failure && !state.failure) state.failure = failure;
            if (++state.done == count) state.finished.notify_all();
        }
    };
    // The caller works as well, so count - 1 helpers are enough. In a RunAlone there are none, and
    // the caller runs the items in index order.
    const int helpers = t_alone ? 0 : std::min(count - 1, ThreadCount());
    for (int helper = 0; helper < helpers; ++helper)
        Submit([items, claimAndRun] { claimAndRun(*items); });
    claimAndRun(*items);
    std::unique_lock hold(items->lock);
    // Finding no item left to claim is not the end: helpers may still be working on theirs, and
    // they use the caller's `work`.
    items->finished.wait(hold, [&] { return items->done == count; });
    if (items->failure) std::rethrow_exception(items->failure);
}

void RenderPool::RunInBands(int rows, int alignment, const std::function<void(RowBand)>& work) {
    const int count = BandCount(rows, alignment);
    if (count == 1) {
        // Zero rows also give a count of 1, and `work` is then not called.
        if (rows > 0) work({0, 0, rows});
        return;
    }
    RunEach(count, [&](int index) { work(BandOf(rows, count, index, alignment)); });
}

void RenderPool::Work(Priority priority) {
    // A thread may always lower its own priority (the nice value of the thread alone).
    if (priority == Priority::Background)
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock hold(m_lock);
            m_ready.wait(hold, [&] { return m_stopping || !m_tasks.empty(); });
            // Tasks left when the library unloads are dropped: their frames have no reader.
            if (m_stopping) return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // Runs with the lock released, so a task may submit others. It must not let an exception
        // out: nothing here catches it, and one that leaves a thread ends the process.
        task();
    }
}
