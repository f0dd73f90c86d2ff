/*
 * Answers QueryInterface from a list of IID and pointer entries, where the first match wins and
 * the part found gets a reference for the caller.
 */
#include "base/com/BaseObject.h"

#include "base/com/Guid.h"

HRESULT AnswerQueryInterface(REFIID iid, void** out, std::initializer_list<InterfaceEntry> entries,
                             HRESULT refusal) {
    if (!out) return E_POINTER;
    IUnknown* part = nullptr;
    // IID_IUnknown takes the first entry, so the order of entries decides the object's identity.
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
