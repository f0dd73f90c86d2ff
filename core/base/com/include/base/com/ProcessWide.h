// ProcessWide<T>: the one object of a class that a library hands out to the whole process (a
// process-wide manager). It is made on first use and kept with a reference of the slot's own, so
// it lives until the library is unloaded even when every caller has released it, and the slot
// never names a destroyed object. The library's unload hook calls Release; the slot has no
// destructor, so no static destructor, whose order against that hook is not fixed, touches it.
#pragma once

#include <mutex>
#include <new>
#include <type_traits>

#include "win/comlite.h"

template <class T>
class ProcessWide {
public:
    constexpr ProcessWide() = default;
    ProcessWide(const ProcessWide&) = delete;
    ProcessWide& operator=(const ProcessWide&) = delete;

    // The object, made when missing, as `iid` with a reference for the caller: E_POINTER for a
    // null out, E_OUTOFMEMORY when it cannot be made, else QueryInterface's answer. When that
    // fails, a new object is dropped again, so the next call makes another.
    HRESULT HandOut(REFIID iid, void** out) {
        if (!out) return E_POINTER;
        std::lock_guard<std::mutex> hold(m_lock);
        const bool made = !m_object;
        if (made) {
            m_object = new (std::nothrow) T;
            if (!m_object) return E_OUTOFMEMORY;
            m_object->AddRef();
        }
        const HRESULT result = m_object->QueryInterface(iid, out);
        if (FAILED(result) && made) Release(m_object);
        return result;
    }

    // Drops the slot's reference (the library's unload hook).
    void Release() {
        std::lock_guard<std::mutex> hold(m_lock);
        Release(m_object);
    }

private:
    static void Release(T*& object) {
        if (object) object->Release();
        object = nullptr;
    }

    // Nothing to tear down at exit: the lock and the pointer stay usable for the unload hook.
    static_assert(std::is_trivially_destructible_v<std::mutex>);
    std::mutex m_lock;
    T* m_object = nullptr;
};
