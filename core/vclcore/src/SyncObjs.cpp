#include "vcl/SyncObjs.h"

#include <chrono>

void TEvent::SetEvent() {
    {
        std::lock_guard lock(m_mutex);
        m_signaled = true;
    }
    m_changed.notify_all();
}

void TEvent::ResetEvent() {
    std::lock_guard lock(m_mutex);
    m_signaled = false;
}

TWaitResult TEvent::WaitFor(std::uint32_t milliseconds) {
    std::unique_lock lock(m_mutex);
    const auto isSet = [this] { return m_signaled; };
    if (milliseconds == INFINITE) {
        m_changed.wait(lock, isSet);
    } else if (!m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), isSet)) {
        return wrTimeout;
    }
    if (!m_manualReset) m_signaled = false;
    return wrSignaled;
}

bool TMultiReadExclusiveWriteSynchronizer::OthersRead(std::thread::id self) const {
    for (const auto& [thread, depth] : m_readers) {
        if (thread != self && depth > 0) return true;
    }
    return false;
}

void TMultiReadExclusiveWriteSynchronizer::BeginRead() {
    const auto self = std::this_thread::get_id();
    std::unique_lock lock(m_mutex);
    // A thread that already holds the lock goes on at once; others wait for the writer and let
    // waiting writers go first.
    const bool holds = m_writer == self || m_readers.count(self) != 0;
    if (!holds) {
        m_changed.wait(lock, [&] { return m_writeDepth == 0 && m_waitingWriters == 0; });
    }
    ++m_readers[self];
}

void TMultiReadExclusiveWriteSynchronizer::EndRead() {
    const auto self = std::this_thread::get_id();
    std::lock_guard lock(m_mutex);
    const auto found = m_readers.find(self);
    if (found == m_readers.end()) return;
    if (--found->second == 0) m_readers.erase(found);
    m_changed.notify_all();
}

bool TMultiReadExclusiveWriteSynchronizer::BeginWrite() {
    const auto self = std::this_thread::get_id();
    std::unique_lock lock(m_mutex);
    if (m_writer == self) {
        ++m_writeDepth;
        return true;
    }
    const std::uint64_t writesBefore = m_writeCount;
    // A reader that becomes the writer sets its reads aside while it waits, so two readers
    // doing so at once do not wait for each other.
    int ownReads = 0;
    if (const auto found = m_readers.find(self); found != m_readers.end()) {
        ownReads = found->second;
        m_readers.erase(found);
        m_changed.notify_all();
    }
    // Writers go in the order they asked.
    const std::uint64_t ticket = m_nextTicket++;
    ++m_waitingWriters;
    m_changed.wait(
        lock, [&] { return m_servingTicket == ticket && m_writeDepth == 0 && !OthersRead(self); });
    --m_waitingWriters;
    ++m_servingTicket;
    if (ownReads > 0) m_readers[self] = ownReads;
    m_writer = self;
    m_writeDepth = 1;
    ++m_writeCount;
    return m_writeCount == writesBefore + 1;
}

void TMultiReadExclusiveWriteSynchronizer::EndWrite() {
    std::lock_guard lock(m_mutex);
    if (m_writer != std::this_thread::get_id() || m_writeDepth == 0) return;
    if (--m_writeDepth == 0) m_writer = std::thread::id();
    m_changed.notify_all();
}
