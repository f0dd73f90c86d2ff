#include "RenderPool.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <future>
#include <memory>

namespace {

constexpr int kLargestDefault = 8;
constexpr int kLargestConfigured = 64;

}  // namespace

RowBand BandOf(int rows, int count, int index, int alignment) {
    const auto start = [&](int band) {
        const long long row = static_cast<long long>(rows) * band / count;
        return static_cast<int>(row - row % alignment);
    };
    return {index, start(index), index + 1 == count ? rows : start(index + 1)};
}

RenderPool::RenderPool(int threads) {
    for (int k = 0; k < threads; ++k) m_threads.emplace_back([this] { Work(); });
}

RenderPool::~RenderPool() {
    {
        std::lock_guard hold(m_lock);
        m_stopping = true;
    }
    m_ready.notify_all();
    for (std::thread& thread : m_threads) thread.join();
}

RenderPool& RenderPool::Shared() {
    static RenderPool pool(ConfiguredThreads());
    return pool;
}

int RenderPool::ConfiguredThreads() {
    if (const char* text = std::getenv("QUELLARY_RENDER_THREADS")) {
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && value >= 1 && value <= kLargestConfigured)
            return static_cast<int>(value);
    }
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, kLargestDefault);
}

void RenderPool::Submit(std::function<void()> task) {
    {
        std::lock_guard hold(m_lock);
        m_tasks.push_back(std::move(task));
    }
    m_ready.notify_one();
}

void RenderPool::RunTogether(const std::function<void()>& first,
                             const std::function<void()>& second) {
    struct Shared {
        std::atomic<bool> claimed{false};
        std::promise<void> done;
    };
    auto shared = std::make_shared<Shared>();
    std::future<void> done = shared->done.get_future();
    Submit([shared, &second] {
        if (shared->claimed.exchange(true)) return;
        try {
            second();
        } catch (...) {
            // The drawing lost is traced by whoever drew; the caller must not wait forever.
        }
        shared->done.set_value();
    });
    std::exception_ptr failure;
    try {
        first();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!shared->claimed.exchange(true)) {
        try {
            second();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    } else {
        done.wait();  // `second` runs on a pool thread and must finish before it goes
    }
    if (failure) std::rethrow_exception(failure);
}

int RenderPool::BandCount(int rows, int alignment) const {
    const int smallest = std::max(alignment, kMinBandRows);
    return std::clamp(rows / smallest, 1, std::max(1, ThreadCount()));
}

void RenderPool::RunInBands(int rows, int alignment, const std::function<void(RowBand)>& work) {
    const int count = BandCount(rows, alignment);
    if (count == 1) {
        if (rows > 0) work({0, 0, rows});
        return;
    }
    struct Bands {
        std::atomic<int> next{0};
        std::mutex lock;
        std::condition_variable finished;
        int done = 0;
    };
    auto bands = std::make_shared<Bands>();
    // `work` is reached only through a band claimed before the last one finished, while the
    // caller still waits: a helper that starts later finds nothing left and goes.
    const auto claimAndRun = [&work, rows, count, alignment](Bands& state) {
        for (int index; (index = state.next.fetch_add(1)) < count;) {
            work(BandOf(rows, count, index, alignment));
            std::lock_guard hold(state.lock);
            if (++state.done == count) state.finished.notify_all();
        }
    };
    for (int helper = 1; helper < count; ++helper)
        Submit([bands, claimAndRun] { claimAndRun(*bands); });
    claimAndRun(*bands);
    std::unique_lock hold(bands->lock);
    bands->finished.wait(hold, [&] { return bands->done == count; });
}

void RenderPool::Work() {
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
        task();
    }
}
