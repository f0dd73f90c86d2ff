// CBaseObject: the root of the plain library classes (managers, resources, streams, thumbnails).
//
// A library class derives first from its interfaces and last from CBaseObject, and implements the
// IUnknown slots of all its interfaces once, on this count:
//
//   ULONG AddRef() override { return AddRefObject(); }
//   ULONG Release() override { return ReleaseObject(); }
//   HRESULT QueryInterface(REFIID iid, void** out) override {
//       return AnswerQueryInterface(iid, out, {{IID_IThumbnail, static_cast<IThumbnail*>(this)}});
//   }
//
// The count is atomic, so references may be taken and dropped on any thread (the render pool
// holds media resources the main thread also holds). Everything else about such an object is used
// by one thread at a time, or its class serialises every operation with a CCriticalSection of its
// own.
#pragma once

#include <atomic>
#include <initializer_list>

#include "win/comlite.h"

class CBaseObject {
public:
    CBaseObject() = default;
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;
    virtual ~CBaseObject() = default;

    LONG RefCount() const { return m_refCount.load(std::memory_order_relaxed); }

protected:
    ULONG AddRefObject() {
        return static_cast<ULONG>(m_refCount.fetch_add(1, std::memory_order_relaxed) + 1);
    }

    // Drops one reference and destroys the object when none is left. The count is parked at 1
    // while the destructor runs, so a reference the destructor takes and drops cannot destroy the
    // object a second time.
    ULONG ReleaseObject() {
        const LONG count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count != 0) return static_cast<ULONG>(count);
        m_refCount.store(1, std::memory_order_relaxed);
        delete this;
        return 0;
    }

private:
    std::atomic<LONG> m_refCount{0};
};

// One answer of a QueryInterface: the IID and the interface part of the object that serves it.
struct InterfaceEntry {
    const IID& iid;
    IUnknown* part;
};

// QueryInterface over a table: IID_IUnknown and each entry's IID give that interface part with a
// new reference (IID_IUnknown gives the first entry's part). A null out-pointer gives E_POINTER;
// any other IID clears the out-pointer and gives `refusal`.
HRESULT AnswerQueryInterface(REFIID iid, void** out, std::initializer_list<InterfaceEntry> entries,
                             HRESULT refusal = E_NOINTERFACE);
