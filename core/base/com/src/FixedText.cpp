/*
 * Reads and fills fixed-width text fields, bounding each scan by the capacity because a full field
 * may lack a terminator.
 */
#include "base/com/FixedText.h"

#include <algorithm>
#include <cstring>

#include "win/codepage.h"

std::u16string_view FixedTextView(const WCHAR* field, std::size_t capacity) {
    std::size_t length = 0;
    while (length < capacity && field[length] != 0) ++length;
    return {field, length};
}

HRESULT CopyFixedText(const WCHAR* field, std::size_t capacity, BSTR* out) {
    const std::u16string_view text = FixedTextView(field, capacity);
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

void StoreFixedText(std::u16string_view text, WCHAR* field, std::size_t capacity) {
    // With no room, capacity - 1 would wrap to a huge length.
    if (capacity == 0) return;
    const std::size_t length = win::CutLength(text, capacity - 1);
    // Moved before the fill, which would otherwise wipe text lying in the same field.
    std::memmove(field, text.data(), length * sizeof(WCHAR));
    std::fill(field + length, field + capacity, WCHAR{0});
}
