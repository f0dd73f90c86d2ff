/*
 * Converts between strings and fixed-size fields, which may be full and without a terminator when
 * read.
 */
#include "base/com/FixedText.h"

#include <algorithm>

#include "win/codepage.h"

HRESULT CopyFixedText(const WCHAR* field, std::size_t capacity, BSTR* out) {
    std::size_t length = 0;
    while (length < capacity && field[length] != 0) ++length;
    *out = SysAllocStringLen(field, static_cast<UINT>(length));
    return *out ? S_OK : E_OUTOFMEMORY;
}

void StoreFixedText(std::u16string_view text, WCHAR* field, std::size_t capacity) {
    if (capacity == 0) return;
    // Leaves room for the terminator: a capacity of 8 gives a limit of 7.
    const std::size_t length = win::CutLength(text, capacity - 1);
    std::fill(field, field + capacity, WCHAR{0});
    std::copy_n(text.data(), length, field);
}
