/*
 * Runs Execute on a std::thread that starts in the constructor but parks on m_changed until Resume
 * sets m_released. Run then calls Execute, DoTerminate and, under m_mutex, publishes m_exitCode
 * and m_finished. WaitFor and the destructor depend on that last step, and everything that must
 * reach the main thread goes through the dispatcher's Synchronize and Queue.
 */
#include "vcl/Thread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <system_error>

#include "vcl/Dispatcher.h"
#include "vcl/Exceptions.h"
#include "vcl/SysUtils.h"

namespace {

// The nice value of each priority; the system refuses raising it without privileges.
constexpr int kNiceOf[] = {19, 10, 5, 0, -5, -10, -15};

// How long the main thread waits for the synchronisation event before it looks again.
constexpr std::chrono::milliseconds kMainThreadPoll(100);

}  // namespace

TThread::TThread(bool createSuspended) : m_createdSuspended(createSuspended) {
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error& error) {
        throw EThread(Format(u"Thread creation error: %s", {QString::fromLocal8Bit(error.what())}));
    }
}

TThread::~TThread() {
    if (std::this_thread::get_id() == m_thread.get_id()) {
        // The thread frees itself at its end.
        m_thread.detach();
        return;
    }
    m_freeOnTerminate = false;
    // The order matters for a thread still parked in Run: Terminate first, so that Run can see
    // m_terminated and skip Execute, then Resume to let it go, since WaitFor would otherwise never
    // return.
    if (!m_finished) {
        Terminate();
        Resume();
        WaitFor();
    }
    if (m_thread.joinable()) m_thread.join();
}

void TThread::AfterConstruction() {
    if (!m_createdSuspended) Resume();
}

void TThread::Resume() {
    {
        std::lock_guard lock(m_mutex);
        if (m_released) return;
        m_released = true;
        m_suspended = false;
    }
    m_changed.notify_all();
}

std::exception_ptr TThread::FatalException() const {
    // Run writes m_fatalException without the lock, so it is read only once m_finished is set.
    return m_finished ? m_fatalException : nullptr;
}

void TThread::SetPriority(TThreadPriority priority) {
    m_priority = priority;
    ApplyPriority();
}

void TThread::ApplyPriority() {
    const std::int32_t tid = m_threadId;
    // The id stays 0 until Run stores it, and setpriority takes 0 as the caller; an earlier
    // priority is kept in m_priority and applied by Run.
    if (tid != 0) setpriority(PRIO_PROCESS, static_cast<id_t>(tid), kNiceOf[m_priority]);
}

std::int32_t TThread::WaitFor() {
    if (std::this_thread::get_id() == m_thread.get_id()) {
        throw EThread(QStringLiteral("A thread cannot wait for itself"));
    }
    if (IsMainThread()) {
        while (!m_finished) {
            // The main thread must not block here, because DoTerminate may be waiting in
            // Synchronize for this very thread to run OnTerminate.
            CheckSynchronize();
            if (!m_finished) CheckSynchronize(kMainThreadPoll);
        }
        CheckSynchronize();
    } else {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_finished.load(); });
    }
    std::lock_guard lock(m_mutex);
    return m_exitCode;
}

void TThread::DoTerminate() {
    if (OnTerminate) Synchronize([this] { OnTerminate(this); });
}

void TThread::Run() {
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_released; });
    }
    m_threadId = static_cast<std::int32_t>(gettid());
    if (m_priority != tpNormal) ApplyPriority();
    if (!m_terminated) {
        try {
            Execute();
        } catch (...) {
            m_fatalException = std::current_exception();
        }
    }
    // Taken before DoTerminate, so an OnTerminate handler that changes m_returnValue no longer
    // alters the exit code.
    const std::int32_t exitCode = m_returnValue;
    try {
        DoTerminate();
    } catch (...) {
        ApplicationHandleException(this, std::current_exception());
    }
    bool freeSelf = false;
    {
        // FreeOnTerminate is read only now, after DoTerminate, and together with Finished, so
        // an owner that clears it before waiting is never raced.
        std::lock_guard lock(m_mutex);
        m_exitCode = exitCode;
        freeSelf = m_freeOnTerminate;
        m_finished = true;
        m_changed.notify_all();
    }
    SignalSyncEvent();
    // The destructor now runs on this thread and takes its detach branch, as joining itself would
    // fail.
    if (freeSelf) delete this;
}

void TThread::Synchronize(TThread*, std::function<void()> method) {
    ::Synchronize(std::move(method));
}

void TThread::Queue(TThread*, std::function<void()> method) {
    ::Queue(std::move(method));
}
