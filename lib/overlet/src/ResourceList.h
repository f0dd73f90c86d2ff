// What the library's three managers share about their lists: handing out an entry as
// IMoxResource, and their text results.
#pragma once

#include <string_view>
#include <vector>

#include "base/com/ComPtr.h"
#include "base/resource/ResourceInterfaces.h"

// The entry at `index` as IMoxResource with a reference for the caller; E_FAIL for a null out,
// an index outside the list or an empty entry.
template <class Interface>
HRESULT ResourceAt(const std::vector<ComPtr<Interface>>& list, INT index, IMoxResource** out) {
    if (!out) return E_FAIL;
    if (index < 0 || static_cast<std::size_t>(index) >= list.size() || !list[index]) return E_FAIL;
    return list[index]->QueryInterface(IID_IMoxResource, reinterpret_cast<void**>(out));
}

template <class Interface>
HRESULT CountOf(const std::vector<ComPtr<Interface>>& list, INT* count) {
    if (!count) return E_FAIL;
    *count = static_cast<INT>(list.size());
    return S_OK;
}

// A new BSTR of the text into `out`: E_FAIL for a null out, E_OUTOFMEMORY.
inline HRESULT CopyText(std::u16string_view text, BSTR* out) {
    if (!out) return E_FAIL;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}
