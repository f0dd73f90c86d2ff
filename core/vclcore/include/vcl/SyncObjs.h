// The VCL's synchronisation objects: TCriticalSection (re-entrant for the thread that holds it,
// as the system's critical sections are), TEvent (manual or automatic reset) and
// TMultiReadExclusiveWriteSynchronizer (many readers or one writer; a thread may take it again
// while it holds it, and a reader may become the writer).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

#include "vcl/Object.h"

inline constexpr std::uint32_t INFINITE = 0xFFFFFFFF;

// A plain mutex with an owner and a depth: the owner enters again without touching the mutex,
// which keeps the common, first entry as cheap as a plain mutex's.
class TCriticalSection : public TObject {
public:
    void Acquire();
    void Release();
    void Enter() { Acquire(); }
    void Leave() { Release(); }
    bool TryEnter();

private:
    std::mutex m_mutex;
    std::atomic<std::thread::id> m_owner{};
    int m_depth = 0;
};

// The owner is compared with relaxed loads: only the owning thread ever finds its own id there.
inline void TCriticalSection::Acquire() {
    const auto self = std::this_thread::get_id();
    if (m_owner.load(std::memory_order_relaxed) == self) {
        ++m_depth;
        return;
    }
    m_mutex.lock();
    m_owner.store(self, std::memory_order_relaxed);
    m_depth = 1;
}

inline bool TCriticalSection::TryEnter() {
    const auto self = std::this_thread::get_id();
    if (m_owner.load(std::memory_order_relaxed) == self) {
        ++m_depth;
        return true;
    }
    if (!m_mutex.try_lock()) return false;
    m_owner.store(self, std::memory_order_relaxed);
    m_depth = 1;
    return true;
}

inline void TCriticalSection::Release() {
    if (--m_depth > 0) return;
    m_owner.store(std::thread::id(), std::memory_order_relaxed);
    m_mutex.unlock();
}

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
