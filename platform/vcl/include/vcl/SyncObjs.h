// The VCL's synchronisation objects: TCriticalSection (re-entrant for the thread that holds it,
// as the system's critical sections are), TEvent (manual or automatic reset) and
// TMultiReadExclusiveWriteSynchronizer (many readers or one writer; a thread may take it again
// while it holds it, and a reader may become the writer).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

#include "vcl/Object.h"

inline constexpr std::uint32_t INFINITE = 0xFFFFFFFF;

class TCriticalSection : public TObject {
public:
    void Acquire() { m_mutex.lock(); }
    void Release() { m_mutex.unlock(); }
    void Enter() { Acquire(); }
    void Leave() { Release(); }
    bool TryEnter() { return m_mutex.try_lock(); }

private:
    std::recursive_mutex m_mutex;
};

enum TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError };

class TEvent : public TObject {
public:
    TEvent(bool manualReset, bool initialState)
        : m_manualReset(manualReset), m_signaled(initialState) {}

    void SetEvent();
    void ResetEvent();
    // Waits until the event is set, at most `milliseconds` (INFINITE: no limit). An automatic
    // event is reset by the wait it ends.
    TWaitResult WaitFor(std::uint32_t milliseconds = INFINITE);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const bool m_manualReset;
    bool m_signaled;
};

class TMultiReadExclusiveWriteSynchronizer : public TObject {
public:
    void BeginRead();
    void EndRead();
    // Writers get the lock in the order they asked for it. True when no other thread wrote
    // between this thread's call and its getting the lock (a reader that becomes the writer
    // lets writers that asked before it go first).
    bool BeginWrite();
    void EndWrite();

private:
    bool OthersRead(std::thread::id self) const;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::thread::id, int> m_readers;
    std::thread::id m_writer;
    int m_writeDepth = 0;
    int m_waitingWriters = 0;
    std::uint64_t m_writeCount = 0;
    std::uint64_t m_nextTicket = 0;
    std::uint64_t m_servingTicket = 0;
};
