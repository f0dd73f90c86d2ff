// The main program's two ways across threads, beside what Qt and the standard library offer for
// the same work in the same run:
// - a worker's Synchronize round trip to a main thread that runs its event loop, beside
//   QMetaObject::invokeMethod with a blocking queued connection;
// - TThreadedQueue carrying items from a producer thread to a consumer thread, beside a
//   std::deque guarded by a std::mutex used the same way.
// Each iteration is a batch; the time is the batch's wall time (the measure's Time column), per
// item in the counters.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "kqcontrols/ThreadedQueue.h"
#include "vcl/Dispatcher.h"

namespace {

constexpr int kRoundTrips = 2000;
constexpr int kItems = 100000;

QCoreApplication& Application() {
    static int argc = 1;
    static char name[] = "DispatcherBench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return application;
}

// Runs `worker` on its own thread while this (the main) thread runs the event loop.
template <class Worker>
void WithEventLoop(Worker worker) {
    QCoreApplication& application = Application();
    std::thread thread([&] {
        worker();
        QMetaObject::invokeMethod(
            &application, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    QCoreApplication::exec();
    thread.join();
}

// Times batches of kRoundTrips calls of `call` from a worker to the main thread.
template <class Call>
void MeasureRoundTrips(benchmark::State& state, Call call) {
    for (auto _ : state) {
        WithEventLoop([&] {
            for (int i = 0; i < kRoundTrips; ++i) call();
        });
    }
    state.SetItemsProcessed(state.iterations() * kRoundTrips);
}

void SynchronizeRoundTrip(benchmark::State& state) {
    int counter = 0;
    MeasureRoundTrips(state, [&] { Synchronize([&] { ++counter; }); });
    benchmark::DoNotOptimize(counter);
    bench::GoalRatio(state, 1.5);
}
BENCHMARK(SynchronizeRoundTrip)->Name("SynchronizeRoundTrip/ours")->Unit(benchmark::kMillisecond);

void BlockingQueuedRoundTrip(benchmark::State& state) {
    int counter = 0;
    QCoreApplication& application = Application();
    MeasureRoundTrips(state, [&] {
        QMetaObject::invokeMethod(
            &application, [&] { ++counter; }, Qt::BlockingQueuedConnection);
    });
    benchmark::DoNotOptimize(counter);
    bench::Anchor(state, "Qt BlockingQueuedConnection");
}
BENCHMARK(BlockingQueuedRoundTrip)
    ->Name("SynchronizeRoundTrip/anchor")
    ->Unit(benchmark::kMillisecond);

// Times batches of kItems carried from a producer thread to this thread through `push` and `pop`
// (which answers null while the queue is empty). Both consumers work as the queue's callers do:
// they look at the count first and pop only when it is above zero.
template <class Push, class Pop>
void MeasureCarry(benchmark::State& state, Push push, Pop pop) {
    std::vector<int> items(kItems);
    for (auto _ : state) {
        std::thread producer([&] {
            for (int& item : items) push(&item);
        });
        for (int received = 0; received < kItems;) {
            if (pop()) {
                ++received;
            } else {
                std::this_thread::yield();
            }
        }
        producer.join();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

void ThreadedQueueCarry(benchmark::State& state) {
    TThreadedQueue queue;
    MeasureCarry(
        state, [&](int* item) { queue.Push(item); },
        [&]() -> void* { return queue.Count() > 0 ? queue.Pop() : nullptr; });
    bench::GoalRatio(state, 1.5);
}
BENCHMARK(ThreadedQueueCarry)->Name("ThreadedQueueCarry/ours")->Unit(benchmark::kMillisecond);

void MutexDequeCarry(benchmark::State& state) {
    std::mutex lock;
    std::deque<int*> queue;
    MeasureCarry(
        state,
        [&](int* item) {
            std::lock_guard guard(lock);
            queue.push_back(item);
        },
        [&]() -> void* {
            {
                std::lock_guard guard(lock);
                if (queue.empty()) return nullptr;
            }
            std::lock_guard guard(lock);
            int* item = queue.front();
            queue.pop_front();
            return item;
        });
    bench::Anchor(state, "std::mutex + std::deque");
}
BENCHMARK(MutexDequeCarry)->Name("ThreadedQueueCarry/anchor")->Unit(benchmark::kMillisecond);

}  // namespace
