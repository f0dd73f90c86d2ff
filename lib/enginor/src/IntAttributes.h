// CIntAttributes: integer attributes by exact name, kept in the order in which each name was
// first set (the order timeline files list them in). Clips and timelines hold one each.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "win/comlite.h"

class CIntAttributes {
public:
    using Item = std::pair<std::u16string, INT>;

    void Set(std::u16string_view name, INT value);
    bool Get(std::u16string_view name, INT& value) const;
    const std::vector<Item>& Items() const { return m_items; }

    // The interface slots' answers: E_POINTER for a null or empty name (or a null value); Get
    // gives S_FALSE for an absent name and leaves the value alone.
    HRESULT SetFromCaller(LPCWSTR name, INT value);
    HRESULT GetForCaller(LPCWSTR name, INT* value) const;

private:
    std::vector<Item> m_items;
};
