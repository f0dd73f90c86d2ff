/*
 * Moves text between fixed-size WCHAR fields and strings: reading stops at the first zero or at
 * the capacity, writing zero-fills the field and keeps its last place for the terminator.
 */
#include "base/FixedText.h"

#include <algorithm>

HRESULT CopyFixedText(const WCHAR* field, std::size_t capacity, BSTR* out) {
    std::size_t length = 0;
    while (length < capacity && field[length] != 0) ++length;
    *out = SysAllocStringLen(field, static_cast<UINT>(length));
    return *out ? S_OK : E_OUTOFMEMORY;
}

void StoreFixedText(std::u16string_view text, WCHAR* field, std::size_t capacity) {
    if (capacity == 0) return;
    std::size_t length = std::min(text.size(), capacity - 1);
    // A cut right after a high surrogate would leave half a character, so that half is dropped
    // too.
    const bool cutsPair = length > 0 && length < text.size() && text[length - 1] >= 0xD800 &&
                          text[length - 1] <= 0xDBFF;
    if (cutsPair) --length;
    std::fill(field, field + capacity, WCHAR{0});
    std::copy_n(text.data(), length, field);
}
