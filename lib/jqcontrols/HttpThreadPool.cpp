#include "jqcontrols/HttpThreadPool.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "AsciiText.h"
#include "jqcontrols/HttpText.h"
#include "vcl/Dispatcher.h"

namespace {

// The oldest item of a queue, or null when it is empty.
THttpTask* PopOrNull(TThreadedQueue& queue) {
    TList& list = queue.LockList();
    THttpTask* task = list.Count() > 0 ? static_cast<THttpTask*>(queue.Pop()) : nullptr;
    queue.UnlockList();
    return task;
}

// Host and port of a URL as the pool groups tasks; an unreadable URL has neither.
void HostAndPort(const std::string& url, std::string& host, std::string& port) {
    TParsedURL parts;
    if (!ParseURL(url, parts)) return;
    host = parts.host;
    port = parts.port.empty() ? "80" : parts.port;
}

}  // namespace

void RemoveOwnedTasks(TThreadedQueue& queue, const TMethod& key) {
    TList& list = queue.LockList();
    for (std::int32_t i = list.Count() - 1; i >= 0; --i) {
        auto* task = static_cast<THttpTask*>(list.Get(i));
        if (!task->IsOwnedBy(key)) continue;
        list.Delete(i);
        delete task;
    }
    queue.UnlockList();
}

THttpWorkerThread::THttpWorkerThread(THttpThreadPool& pool, const std::string& host,
                                     const std::string& port)
    : TKQThread(true),
      IdleTimeout(pool.IdleTimeout.load()),
      m_pool(pool),
      m_host(host),
      m_port(port) {
    m_client.KeepAlive = true;
    m_client.AcceptCompressed = true;
    m_client.Timeout = pool.WorkerTimeout.load();
    SetFreeOnTerminate(true);
}

THttpWorkerThread::~THttpWorkerThread() {
    m_held = false;
    Terminate();
    {
        std::lock_guard lock(m_runningLock);
        if (m_running) m_running->Cancel();
    }
    m_client.Disconnect();
    m_event.SetEvent();
    StopThread();
    while (THttpTask* task = TakeOwnTask()) delete task;
}

std::vector<THttpTask*> THttpWorkerThread::TakeLeftOverTasks() {
    std::vector<THttpTask*> tasks;
    while (THttpTask* task = TakeOwnTask()) tasks.push_back(task);
    return tasks;
}

THttpTask* THttpWorkerThread::TakeOwnTask() {
    return PopOrNull(m_queue);
}

void THttpWorkerThread::Wake() {
    if (Suspended()) {
        Resume();
    } else if (m_waiting) {
        m_event.SetEvent();
    }
}

void THttpWorkerThread::WakeIfIdle() {
    if (m_waiting && !m_held) m_event.SetEvent();
}

bool THttpWorkerThread::Idle() const {
    std::lock_guard lock(m_runningLock);
    return m_waiting && !m_running && m_queue.Count() == 0;
}

void THttpWorkerThread::AddTask(THttpTask* task, bool wake) {
    // A worker given work while it has none now serves the task's server.
    if (Idle()) Remember(task->URL);
    m_queue.Push(task);
    if (wake && !m_held) Wake();
}

void THttpWorkerThread::Remember(const std::string& url) {
    std::string host;
    std::string port;
    HostAndPort(url, host, port);
    std::lock_guard lock(m_hostLock);
    m_host = host;
    m_port = port;
}

bool THttpWorkerThread::ServesHost(const std::string& host, const std::string& port) {
    bool idle;
    {
        std::lock_guard lock(m_runningLock);
        idle = !m_running;
    }
    // A free worker takes any server.
    if (idle && m_queue.Count() == 0 && !m_connected) return true;
    std::lock_guard lock(m_hostLock);
    return SameTextAscii(m_host, host) && SameTextAscii(m_port, port);
}

void THttpWorkerThread::Cancel(const TMethod& key) {
    m_held = true;
    m_event.ResetEvent();
    RemoveOwnedTasks(m_queue, key);
    {
        std::lock_guard lock(m_runningLock);
        if (m_running && m_running->IsOwnedBy(key)) {
            m_running->Cancel();
            m_client.Disconnect();
            m_connected = false;
            // The worker now serves what is queued next.
            TList& list = m_queue.LockList();
            if (list.Count() > 0) Remember(static_cast<THttpTask*>(list.Last())->URL);
            m_queue.UnlockList();
        }
    }
    m_held = false;
    Wake();
}

THttpTask* THttpWorkerThread::NextTask() {
    // Taken and made the running task in one step, so a cancel finds it in one place or the
    // other.
    std::lock_guard lock(m_runningLock);
    m_running = TakeOwnTask();
    if (!m_running) m_running = m_pool.TakeSharedTask();
    return m_running;
}

void THttpWorkerThread::Run(THttpTask* task) {
    Remember(task->URL);
    try {
        task->Execute(m_client);
    } catch (...) {
        // A handler that raised on the main thread: the task is over, the worker goes on.
    }
    while (m_held) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    {
        std::lock_guard lock(m_runningLock);
        m_running = nullptr;
        m_connected = m_client.KeepAliveRemaining() > 0;
    }
    delete task;
}

bool THttpWorkerThread::AwaitWork() {
    m_waiting = true;
    if (m_queue.Count() > 0 || m_pool.HasSharedTasks()) {
        m_waiting = false;
        return true;
    }
    const int keepAlive = m_client.KeepAliveRemaining() * 1000;
    int idle = std::max(0, IdleTimeout - keepAlive);
    bool woken = false;
    if (keepAlive > 0) {
        woken = m_event.WaitFor(static_cast<std::uint32_t>(keepAlive)) == wrSignaled;
        if (!woken) {
            // The server's keep-alive time has run out.
            m_client.Disconnect();
            m_connected = false;
        }
    }
    if (!woken && idle > 0) woken = m_event.WaitFor(static_cast<std::uint32_t>(idle)) == wrSignaled;
    m_event.ResetEvent();
    m_waiting = false;
    // A last look before ending: work that came in while the wait ran out is still done.
    return woken || m_queue.Count() > 0 || m_pool.HasSharedTasks();
}

void THttpWorkerThread::Execute() {
    while (!Terminated()) {
        if (THttpTask* task = NextTask()) {
            Run(task);
        } else if (!AwaitWork()) {
            return;
        }
    }
}

THttpThreadPool::THttpThreadPool() = default;

THttpThreadPool::~THttpThreadPool() {
    m_destroying = true;
    while (THttpTask* task = PopOrNull(m_shared)) delete task;
    std::vector<THttpWorkerThread*> workers;
    {
        std::lock_guard lock(m_lock);
        workers.swap(m_workers);
    }
    // Each worker stops freeing itself, cancels its running task and is waited for.
    for (THttpWorkerThread* worker : workers) {
        worker->SetFreeOnTerminate(false);
        delete worker;
    }
}

int THttpThreadPool::WorkerCount() {
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_workers.size());
}

THttpTask* THttpThreadPool::TakeSharedTask() {
    return PopOrNull(m_shared);
}

bool THttpThreadPool::HasSharedTasks() {
    return m_shared.Count() > 0;
}

THttpWorkerThread* THttpThreadPool::NewWorker(const std::string& host, const std::string& port) {
    auto* worker = new THttpWorkerThread(*this, host, port);
    m_workers.push_back(worker);
    worker->OnTerminate = TNotifyEvent(this, &THttpThreadPool::WorkerTerminated);
    if (OnWorkerCreated) OnWorkerCreated(worker);
    return worker;
}

THttpWorkerThread* THttpThreadPool::GetWorker(const std::string& host, const std::string& port) {
    std::lock_guard lock(m_lock);
    for (THttpWorkerThread* worker : m_workers) {
        if (worker->ServesHost(host, port)) return worker;
    }
    if (static_cast<int>(m_workers.size()) < MaxWorkers) return NewWorker(host, port);
    // Every worker exists: one that only waits, keeping a connection to its last server, serves
    // the new one rather than leave the task to the shared queue.
    for (THttpWorkerThread* worker : m_workers) {
        if (worker->Idle()) return worker;
    }
    return nullptr;
}

bool THttpThreadPool::AddTask(THttpTask* task, bool wake) {
    std::string host;
    std::string port;
    // A URL that is not http or https still runs (and fails) on a worker, so its handler hears.
    HostAndPort(task->URL, host, port);
    if (THttpWorkerThread* worker = GetWorker(host, port)) {
        worker->AddTask(task, wake);
        return true;
    }
    m_shared.Push(task);
    // Idle workers that keep a connection to their last server are not free for another one,
    // but they take shared tasks when they wake; without this a shared task would wait for the
    // end of their keep-alive time.
    std::lock_guard lock(m_lock);
    for (THttpWorkerThread* waiting : m_workers) waiting->WakeIfIdle();
    return true;
}

void THttpThreadPool::Cancel(const TMethod& key) {
    if (IsEmptyKey(key)) return;
    std::lock_guard lock(m_lock);
    RemoveOwnedTasks(m_shared, key);
    for (THttpWorkerThread* worker : m_workers) worker->Cancel(key);
}

void THttpThreadPool::CancelOwner(TObject* owner) {
    TMethod key;
    key.Data = owner;
    Cancel(key);
}

// Runs on the main thread as the worker's thread ends; the worker frees itself afterwards. The
// tasks it never took and those waiting in the shared queue are handed out again.
void THttpThreadPool::WorkerTerminated(TObject* sender) {
    if (m_destroying) return;
    auto* worker = static_cast<THttpWorkerThread*>(sender);
    {
        std::lock_guard lock(m_lock);
        const auto found = std::find(m_workers.begin(), m_workers.end(), worker);
        if (found == m_workers.end()) return;
        m_workers.erase(found);
    }
    std::vector<THttpTask*> waiting = worker->TakeLeftOverTasks();
    for (std::int32_t count = m_shared.Count(); count > 0; --count) {
        if (THttpTask* task = TakeSharedTask()) waiting.push_back(task);
    }
    for (THttpTask* task : waiting) AddTask(task, true);
}

THttpThreadPool& GetHttpThreadPool() {
    // The dispatcher that workers report through is made first, so it is freed after the pool.
    SignalSyncEvent();
    static const std::unique_ptr<THttpThreadPool> pool = std::make_unique<THttpThreadPool>();
    return *pool;
}
