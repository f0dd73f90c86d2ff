// ComPtr<T>: one counted reference to an interface object, released when the holder goes. Every
// library, tool and test holds interface pointers in it instead of calling Release by hand, so a
// reference is dropped exactly once on every path, early returns and exceptions included.
//
//   ComPtr<IMoxResource> resource;
//   if (FAILED(manager->GetResource(0, resource.Put()))) return E_FAIL;
//   ComPtr<ISerialize> serialize;
//   if (SUCCEEDED(resource.As(IID_ISerialize, serialize))) serialize->Save(&text, 0);
//   return resource.CopyTo(out);           // the caller's reference
//
// Copying a holder takes a reference of its own; Attach and Detach move a reference across the
// boundary without counting (an object just made, a reference handed out).
#pragma once

#include <cstddef>
#include <utility>

#include "win/comlite.h"

template <class T>
class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}
    // Shares the object: takes a reference of its own.
    explicit ComPtr(T* pointer) noexcept : m_pointer(pointer) {
        if (m_pointer) m_pointer->AddRef();
    }
    ComPtr(const ComPtr& other) noexcept : ComPtr(other.m_pointer) {}
    ComPtr(ComPtr&& other) noexcept : m_pointer(std::exchange(other.m_pointer, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(m_pointer, other.m_pointer);
        return *this;
    }
    ~ComPtr() { Reset(); }

    // Takes over a reference the caller owns, releasing the one held before.
    void Attach(T* pointer) noexcept {
        Reset();
        m_pointer = pointer;
    }
    // Gives up the reference without releasing it: the caller owns it now.
    [[nodiscard]] T* Detach() noexcept { return std::exchange(m_pointer, nullptr); }
    void Reset() noexcept {
        if (T* pointer = std::exchange(m_pointer, nullptr)) pointer->Release();
    }

    // The holder as an out-parameter: releases what it held and lets the callee fill it.
    T** Put() noexcept {
        Reset();
        return &m_pointer;
    }
    // The same, for QueryInterface-shaped calls that take void**.
    void** PutVoid() noexcept { return reinterpret_cast<void**>(Put()); }

    // Another interface of the same object into `other` (emptied first). E_POINTER when this
    // holder is empty; otherwise the object's answer.
    template <class U>
    HRESULT As(REFIID iid, ComPtr<U>& other) const noexcept {
        if (!m_pointer) {
            other.Reset();
            return E_POINTER;
        }
        return m_pointer->QueryInterface(iid, other.PutVoid());
    }

    // Hands a new reference to the caller's out-parameter (null when the holder is empty).
    HRESULT CopyTo(T** out) const noexcept {
        if (!out) return E_POINTER;
        *out = m_pointer;
        if (m_pointer) m_pointer->AddRef();
        return S_OK;
    }

    T* Get() const noexcept { return m_pointer; }
    T* operator->() const noexcept { return m_pointer; }
    explicit operator bool() const noexcept { return m_pointer != nullptr; }

private:
    T* m_pointer = nullptr;
};
