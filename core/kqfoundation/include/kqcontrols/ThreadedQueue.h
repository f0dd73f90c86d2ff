// TThreadedQueue: the locked first-in first-out queue through which the worker threads receive
// their jobs. Every operation holds the queue's re-entrant lock (released on every path), so
// Contains may be called between LockList and UnlockList. The queue never owns its items.
//
// The list LockList hands out has the newest item at index 0 and the next one out last:
// appending to it makes an item the next one out, inserting at 0 the last one.
#pragma once

#include <cstdint>

#include "vcl/List.h"
#include "vcl/SyncObjs.h"

class TThreadedQueue : public TObject {
public:
    TThreadedQueue() = default;
    ~TThreadedQueue() override;

    void* Push(void* item);
    // The oldest item, removed; an empty queue raises "List index out of bounds (-1)".
    void* Pop();
    // The oldest item, left queued; raises as Pop.
    void* Peek();
    std::int32_t Count();
    bool Contains(void* item);
    // Removes the first occurrence; its former list index, or -1.
    std::int32_t Remove(void* item);
    void Clear();

    TList& LockList();
    void UnlockList();

private:
    TQueue m_queue;
    TCriticalSection m_lock;
};
