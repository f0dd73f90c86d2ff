// TThread, the VCL's thread class, over std::thread. The system thread is made by the
// constructor and waits on a start latch until Resume (or, for a thread made with
// createSuspended false, until AfterConstruction, which the creator calls once the object is
// complete: C++ has no hook after the most derived constructor).
//
// The thread runs Execute unless it was terminated before it began; an exception escaping
// Execute is kept as FatalException. Then DoTerminate runs OnTerminate on the main thread
// through Synchronize (an exception there goes to ApplicationHandleException with the thread as
// sender); the thread is marked Finished, the synchronisation event wakes a main thread waiting
// for it, and a thread whose FreeOnTerminate is set at that moment deletes itself.
//
// Destroying a thread that has not finished terminates it, resumes it and waits for it.
// Deleting a FreeOnTerminate thread that may already have finished is the caller's fault, as it
// is in the VCL. Flags are atomics and may be read from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "vcl/Method.h"
#include "vcl/Object.h"

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

class TThread : public TObject {
public:
    // Raises EThread "Thread creation error: %s" when no thread can be made.
    explicit TThread(bool createSuspended);
    ~TThread() override;

    // Starts a thread made with createSuspended false; nothing for one made suspended.
    void AfterConstruction();
    // Lets a suspended thread run; nothing once it runs.
    void Resume();
    void Start() { Resume(); }
    void Terminate() { m_terminated = true; }
    // Waits until the thread has finished and answers its ReturnValue as it stood when Execute
    // ended. On the main thread it keeps running the synchronisation queue while it waits.
    // Raises EThread when called on the thread itself.
    std::int32_t WaitFor();

    bool Terminated() const { return m_terminated; }
    bool Suspended() const { return m_suspended; }
    bool Finished() const { return m_finished; }
    bool FreeOnTerminate() const { return m_freeOnTerminate; }
    void SetFreeOnTerminate(bool value) { m_freeOnTerminate = value; }
    std::int32_t ReturnValue() const { return m_returnValue; }
    void SetReturnValue(std::int32_t value) { m_returnValue = value; }
    // The exception that escaped Execute, or null.
    std::exception_ptr FatalException() const;
    // The system's identifier of the thread (its tid), 0 before it began.
    std::int32_t ThreadID() const { return m_threadId; }
    TThreadPriority Priority() const { return m_priority; }
    // Lowering takes effect at once; raising above normal needs privileges the program usually
    // lacks and is then kept only as the value.
    void SetPriority(TThreadPriority priority);

    // Set before the thread starts; runs on the main thread when the thread ends.
    TNotifyEvent OnTerminate;

    static void Synchronize(TThread* thread, std::function<void()> method);
    static void Queue(TThread* thread, std::function<void()> method);

protected:
    virtual void Execute() = 0;
    virtual void DoTerminate();
    void Synchronize(std::function<void()> method) { Synchronize(this, std::move(method)); }

private:
    void Run();
    void ApplyPriority();

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const bool m_createdSuspended;
    bool m_released = false;
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_suspended{true};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_freeOnTerminate{false};
    std::atomic<std::int32_t> m_returnValue{0};
    std::int32_t m_exitCode = 0;
    std::exception_ptr m_fatalException;
    std::atomic<std::int32_t> m_threadId{0};
    std::atomic<TThreadPriority> m_priority{tpNormal};
};
