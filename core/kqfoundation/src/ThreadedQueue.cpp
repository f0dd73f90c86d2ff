/*
 * Guards a queue of pointers with one critical section. The plain operations hold it for their own
 * scope through QueueLock, while LockList hands out the inner list with the section still entered
 * until UnlockList is called.
 */
#include "kqcontrols/ThreadedQueue.h"

namespace {

// Holds the queue's lock for a scope, whatever leaves it.
class QueueLock {
public:
    explicit QueueLock(TCriticalSection& lock) : m_lock(lock) { m_lock.Enter(); }
    ~QueueLock() { m_lock.Leave(); }
    QueueLock(const QueueLock&) = delete;
    QueueLock& operator=(const QueueLock&) = delete;

private:
    TCriticalSection& m_lock;
};

}  // namespace

TThreadedQueue::~TThreadedQueue() {
    Clear();
}

void* TThreadedQueue::Push(void* item) {
    QueueLock lock(m_lock);
    return m_queue.Push(item);
}

void* TThreadedQueue::Pop() {
    QueueLock lock(m_lock);
    return m_queue.Pop();
}

void* TThreadedQueue::Peek() {
    QueueLock lock(m_lock);
    return m_queue.Peek();
}

// The number may be out of date once the lock is left; to act on a count, work between LockList
// and UnlockList.
std::int32_t TThreadedQueue::Count() {
    QueueLock lock(m_lock);
    return m_queue.Count();
}

bool TThreadedQueue::Contains(void* item) {
    const bool found = LockList().IndexOf(item) >= 0;
    UnlockList();
    return found;
}

std::int32_t TThreadedQueue::Remove(void* item) {
    QueueLock lock(m_lock);
    return m_queue.List().Remove(item);
}

void TThreadedQueue::Clear() {
    QueueLock lock(m_lock);
    m_queue.List().Clear();
}

// The caller must pair this with UnlockList on every way out, or other threads stay blocked.
TList& TThreadedQueue::LockList() {
    m_lock.Enter();
    return m_queue.List();
}

void TThreadedQueue::UnlockList() {
    m_lock.Leave();
}
