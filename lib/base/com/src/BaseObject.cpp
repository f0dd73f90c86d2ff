/*
 * Provides the common parts of COM objects: interface lookup over a table of entries, and a
 * reference count that deletes the object at zero.
 */
#include "base/com/BaseObject.h"

#include "base/com/Guid.h"

HRESULT AnswerQueryInterface(REFIID iid, void** out, std::initializer_list<InterfaceEntry> entries,
                             HRESULT refusal) {
    if (!out) return E_POINTER;
    IUnknown* part = nullptr;
    // The first entry is the object's identity, so its place in the table matters.
    if (IsSameGuid(iid, IID_IUnknown) && entries.size() > 0) {
        part = entries.begin()->part;
    } else {
        for (const InterfaceEntry& entry : entries) {
            if (IsSameGuid(iid, entry.iid)) {
                part = entry.part;
                break;
            }
        }
    }
    *out = part;
    if (!part) return refusal;
    part->AddRef();
    return S_OK;
}

ULONG CBaseObject::AddRefObject() {
    return static_cast<ULONG>(++m_refCount);
}

ULONG CBaseObject::ReleaseObject() {
    const LONG count = --m_refCount;
    if (count != 0) return static_cast<ULONG>(count);
    // Keeps a paired AddRef and Release during destruction from reaching zero again and deleting
    // twice.
    m_refCount = 1;
    delete this;
    return 0;
}
