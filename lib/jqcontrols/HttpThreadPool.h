// The process-wide download pool: at most MaxWorkers worker threads, each owning an HTTP client
// and serving the tasks of one host and port in turn, so that consecutive downloads from one
// server share a kept connection. Tasks that find no worker wait in the shared queue; a worker
// takes them before it idles or ends, and when a worker ends its left-over and the shared tasks
// are handed out again.
//
// AddTask, Cancel and the end notifications of workers run on the main thread; tasks run on the
// workers and report to the main thread (HttpTask.h). An idle worker keeps its connection for
// the server's keep-alive time and itself for IdleTimeout, then ends.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "jqcontrols/HTTPClient.h"
#include "jqcontrols/HttpTask.h"
#include "kqcontrols/KQThread.h"
#include "kqcontrols/ThreadedQueue.h"
#include "vcl/Method.h"
#include "vcl/SyncObjs.h"

class THttpThreadPool;

class THttpWorkerThread : public TKQThread {
public:
    THttpWorkerThread(THttpThreadPool& pool, const std::string& host, const std::string& port);
    ~THttpWorkerThread() override;

    void AddTask(THttpTask* task, bool wake);
    // Wakes the worker when it waits for work, so that it looks at the shared queue.
    void WakeIfIdle();
    void Cancel(const TMethod& key);
    bool ServesHost(const std::string& host, const std::string& port);
    // Waiting for work with nothing queued or running (it may keep a connection).
    bool Idle() const;
    // Main thread, after the thread ended: the tasks it never took, in order.
    std::vector<THttpTask*> TakeLeftOverTasks();

    THTTPClient& Client() { return m_client; }
    const int IdleTimeout;

protected:
    void Execute() override;

private:
    THttpTask* TakeOwnTask();
    // The next own task, else a shared one, made the running task; null when there is none.
    THttpTask* NextTask();
    void Run(THttpTask* task);
    // Waits for work; false when the idle time ran out with nothing to do.
    bool AwaitWork();
    void Remember(const std::string& url);
    void Wake();

    THttpThreadPool& m_pool;
    THTTPClient m_client;
    mutable TThreadedQueue m_queue;
    TEvent m_event{true, false};
    // Guards the running task between the worker (set, clear, free) and a cancel.
    mutable std::mutex m_runningLock;
    THttpTask* m_running = nullptr;
    std::mutex m_hostLock;
    std::string m_host;
    std::string m_port;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_waiting{false};
};

class THttpThreadPool : public TObject {
public:
    THttpThreadPool();
    ~THttpThreadPool() override;
    THttpThreadPool(const THttpThreadPool&) = delete;
    THttpThreadPool& operator=(const THttpThreadPool&) = delete;

    // Takes ownership of the task. Always true.
    bool AddTask(THttpTask* task, bool wake = true);
    void Cancel(const TMethod& key);
    void CancelOwner(TObject* owner);

    int WorkerCount();
    // For workers: the oldest shared task, or null.
    THttpTask* TakeSharedTask();
    bool HasSharedTasks();

    // Settings read when a worker is made: how long an idle worker lives, and its client's
    // time-out for response data.
    std::atomic<int> IdleTimeout{30000};
    std::atomic<int> WorkerTimeout{20000};
    int MaxWorkers = 10;
    // Raised with each new worker.
    TNotifyEvent OnWorkerCreated;

private:
    THttpWorkerThread* GetWorker(const std::string& host, const std::string& port);
    THttpWorkerThread* NewWorker(const std::string& host, const std::string& port);
    void WorkerTerminated(TObject* sender);

    TThreadedQueue m_shared;
    std::vector<THttpWorkerThread*> m_workers;
    std::mutex m_lock;
    bool m_destroying = false;
};

// The pool, made on first use (on the main thread) and freed when the program ends.
THttpThreadPool& GetHttpThreadPool();
// Frees every task that `key` names in `queue`, without calling their handlers.
void RemoveOwnedTasks(TThreadedQueue& queue, const TMethod& key);
