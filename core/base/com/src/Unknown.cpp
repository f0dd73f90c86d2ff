/*
 * Keeps the reference count and identity of an object that may be aggregated. The non-delegating
 * calls act on the object itself, while m_outer is the outer object's IUnknown or, without one,
 * the object's own m_nonDelegating. Two free helpers hand out a counted interface and compare
 * objects by their IID_IUnknown answers.
 */
#include "base/com/Unknown.h"

#include <algorithm>

#include "base/com/Guid.h"

namespace scombase {

CUnknown::CUnknown(IUnknown* outer) : m_outer(outer ? outer : &m_nonDelegating) {}

HRESULT CUnknown::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (IsSameGuid(iid, IID_IUnknown)) {
        *out = &m_nonDelegating;
        NonDelegatingAddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG CUnknown::NonDelegatingAddRef() {
    const auto count = static_cast<ULONG>(++m_refCount);
    return std::max<ULONG>(count, 1);
}

ULONG CUnknown::NonDelegatingRelease() {
    const LONG count = --m_refCount;
    if (count != 0) return static_cast<ULONG>(count);
    // Parked at 1 while the destructor runs: a reference taken and dropped during destruction
    // cannot destroy the object a second time.
    m_refCount = 1;
    delete this;
    return 0;
}

}  // namespace scombase

HRESULT HandOutInterface(IUnknown* part, void** out) {
    if (!out) return E_POINTER;
    *out = part;
    // part must not be null; the caller receives this reference and has to release it.
    part->AddRef();
    return S_OK;
}

bool IsSameObject(IUnknown* first, IUnknown* second) {
    if (first == second) return true;
    if (!first || !second) return false;
    IUnknown* firstIdentity = nullptr;
    IUnknown* secondIdentity = nullptr;
    // If the first query fails, the second is skipped and secondIdentity stays null, so only
    // references really taken are released.
    const bool answered =
        SUCCEEDED(first->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&firstIdentity))) &&
        SUCCEEDED(second->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&secondIdentity)));
    if (firstIdentity) firstIdentity->Release();
    if (secondIdentity) secondIdentity->Release();
    return answered && firstIdentity == secondIdentity;
}
