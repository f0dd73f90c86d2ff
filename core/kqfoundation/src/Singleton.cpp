/*
 * Keeps one process-wide slot for a reference-counted instance behind one lock; the last Release
 * empties the slot and deletes the instance.
 */
#include "kqcontrols/Singleton.h"

std::mutex& TSingleton::SlotLock() {
    static std::mutex lock;
    return lock;
}

TSingleton*& TSingleton::Slot() {
    static TSingleton* slot = nullptr;
    return slot;
}

void TSingleton::RaiseOtherClass() {
    throw EInvalidCast(QStringLiteral("Invalid class typecast"));
}

void TSingleton::Release(TSingleton* instance) {
    if (!instance) return;
    TSingleton* doomed = nullptr;
    {
        std::lock_guard lock(SlotLock());
        if (--instance->m_refCount > 0) return;
        if (Slot() == instance) Slot() = nullptr;
        doomed = instance;
    }
    // Deleted outside the lock, so a destructor that itself takes SlotLock does not deadlock.
    delete doomed;
}
