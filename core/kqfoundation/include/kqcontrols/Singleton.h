// TSingleton: the base of a family of classes of which one object at most exists (the program
// has one descendant, the language manager). Acquire<T>() answers the family's one instance,
// making a T when there is none, and counts the holder; Release drops a holder, and the last one
// frees the instance, so the next Acquire makes a fresh one. The slot is the family's, not each
// descendant's, and is checked and filled under a lock, so two threads make one instance.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "vcl/Exceptions.h"
#include "vcl/Object.h"

class TSingleton : public TObject {
public:
    // The family's instance as a T; raises EInvalidCast when the instance is of another class
    // of the family (the count is then unchanged).
    template <class T>
    static T* Acquire();
    // Drops one holder of the instance; the last one frees it. Null is ignored.
    static void Release(TSingleton* instance);

    std::int32_t RefCount() const { return m_refCount; }

protected:
    TSingleton() = default;
    ~TSingleton() override = default;

private:
    static std::mutex& SlotLock();
    static TSingleton*& Slot();
    [[noreturn]] static void RaiseOtherClass();

    std::atomic<std::int32_t> m_refCount{0};
};

template <class T>
T* TSingleton::Acquire() {
    std::lock_guard lock(SlotLock());
    TSingleton*& slot = Slot();
    if (!slot) slot = new T;
    T* instance = dynamic_cast<T*>(slot);
    if (!instance) RaiseOtherClass();
    ++instance->m_refCount;
    return instance;
}
