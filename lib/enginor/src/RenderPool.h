// RenderPool: the process's render threads, min(8, usable cores) of them, or as many as
// $QUELLARY_RENDER_THREADS says (1..64). Streams hand it the frames they render ahead, the
// stills to decode ahead, the source pictures of a frame's clips, the two clips of a transition
// and the row bands of whole-frame pixel loops; tasks start in the order given. The stills
// decoded ahead go to a background pool of one thread instead. A frame rendered ahead runs whole
// on its thread (RunAlone): frames in sequence already run side by side, and splitting each into
// bands as well only adds hand-offs and cache traffic that slow an encoder sharing the cores.
// The threads are made on first use and joined when the library unloads (tasks not started by
// then are dropped).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Rows [first, end) of a picture, counted from the top; the band's index among its picture's.
struct RowBand {
    int index = 0;
    int first = 0;
    int end = 0;
};

// Band `index` of `count` over `rows`: each starts at a multiple of `alignment`, the last ends at
// `rows`, together they cover every row once.
RowBand BandOf(int rows, int count, int index, int alignment);

class RenderPool {
public:
    // Normal: the threads that make the frames asked for and rendered ahead. Background: work
    // done well ahead (the stills to come) at the lowest priority, so that on a busy or single
    // core it takes only the time the frames leave over.
    enum class Priority { Normal, Background };

    explicit RenderPool(int threads, Priority priority = Priority::Normal);
    ~RenderPool();
    RenderPool(const RenderPool&) = delete;
    RenderPool& operator=(const RenderPool&) = delete;

    static RenderPool& Shared();
    // One thread at the background priority.
    static RenderPool& Background();
    // The thread count the shared pool has (the environment read once).
    static int ConfiguredThreads();

    int ThreadCount() const { return static_cast<int>(m_threads.size()); }
    void Submit(std::function<void()> task);
    // Runs work(0) .. work(count - 1), here and on pool threads that take items up while it runs;
    // returns when all are done. Safe on a pool thread (it only waits for items being worked on).
    // When items throw, the others still run and the first failure is thrown here.
    void RunEach(int count, const std::function<void(int)>& work);
    // How many bands RunInBands splits `rows` into: one per thread, each of at least
    // kMinBandRows rows (a multiple of `alignment`); 1 on a pool of one thread and in a RunAlone.
    int BandCount(int rows, int alignment) const;
    // Runs `work` on each band of `rows`, here and on pool threads that take bands up while it
    // runs; returns when all are done, as RunEach. Bands must touch disjoint memory.
    void RunInBands(int rows, int alignment, const std::function<void(RowBand)>& work);

    static constexpr int kMinBandRows = 32;

    // While one lives, RunEach and RunInBands called on its thread run every item and band there,
    // one after another.
    class RunAlone {
    public:
        RunAlone();
        ~RunAlone();
        RunAlone(const RunAlone&) = delete;
        RunAlone& operator=(const RunAlone&) = delete;

    private:
        bool m_wasAlone;
    };

private:
    void Work(Priority priority);

    std::mutex m_lock;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};
