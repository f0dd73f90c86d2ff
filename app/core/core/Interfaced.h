// TInterfacedObject: the main program's own implementation of one library interface, reference
// counted like the library objects: the objects the program hands to the libraries (event
// listeners, the list of files to add, saved projects and their thumbnails) derive from it. The
// object deletes itself when its last reference goes; its count is atomic, so a reference may
// be taken and dropped on the wait-window worker as well as on the main thread.
#pragma once

#include <atomic>
#include <cstring>

#include "win/comlite.h"

template <class Interface>
class TInterfacedObject : public Interface {
public:
    TInterfacedObject() = default;
    TInterfacedObject(const TInterfacedObject&) = delete;
    TInterfacedObject& operator=(const TInterfacedObject&) = delete;

    // IUnknown and the interfaces the object answers (Answers); E_NOINTERFACE otherwise.
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (SameIid(iid, IID_IUnknown) || Answers(iid)) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refCount; }
    ULONG Release() override {
        const ULONG count = --m_refCount;
        if (count == 0) delete this;
        return count;
    }

protected:
    virtual ~TInterfacedObject() = default;
    // Whether the object answers `iid` (besides IUnknown) as Interface.
    virtual bool Answers(REFIID iid) const = 0;
    static bool SameIid(REFIID a, REFIID b) { return std::memcmp(&a, &b, sizeof(IID)) == 0; }

private:
    std::atomic<ULONG> m_refCount{0};
};
