/*
 * Stores and looks up named integers by linear search over a vector; the caller-facing pair checks
 * its pointers first and then goes through Set and Get.
 */
#include "IntAttributes.h"

#include <algorithm>

void CIntAttributes::Set(std::u16string_view name, INT value) {
    const auto found = std::find_if(m_items.begin(), m_items.end(),
                                    [&](const Item& item) { return item.first == name; });
    // Overwriting in place keeps the name's position and keeps names unique, which lets Get stop
    // at the first match.
    if (found != m_items.end())
        found->second = value;
    else
        m_items.emplace_back(std::u16string(name), value);
}

bool CIntAttributes::Get(std::u16string_view name, INT& value) const {
    const auto found = std::find_if(m_items.begin(), m_items.end(),
                                    [&](const Item& item) { return item.first == name; });
    if (found == m_items.end()) return false;
    value = found->second;
    return true;
}

HRESULT CIntAttributes::SetFromCaller(LPCWSTR name, INT value) {
    if (!name || !*name) return E_POINTER;
    Set(name, value);
    return S_OK;
}

HRESULT CIntAttributes::GetForCaller(LPCWSTR name, INT* value) const {
    if (!name || !*name || !value) return E_POINTER;
    // An absent name is S_FALSE, which SUCCEEDED accepts, so callers must compare with S_OK to
    // know that the value was written.
    return Get(name, *value) ? S_OK : S_FALSE;
}
