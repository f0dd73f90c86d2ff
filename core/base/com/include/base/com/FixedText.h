// Text in the fixed-width, zero-terminated wide-character fields of records (stream names,
// file names, descriptions): reading one, as a view or into a new BSTR, and storing a text into
// one.
#pragma once

#include <cstddef>
#include <string_view>

#include "win/comlite.h"

// The field's text, up to its terminator or its capacity.
std::u16string_view FixedTextView(const WCHAR* field, std::size_t capacity);

// A new BSTR of the field's text, up to its terminator or its capacity. E_OUTOFMEMORY when the
// string cannot be made.
HRESULT CopyFixedText(const WCHAR* field, std::size_t capacity, BSTR* out);

// Stores `text` terminated in the field, cut to capacity - 1 units where longer (never between
// the two halves of a surrogate pair); the rest of the field is zeroed. The text may be the
// field's own.
void StoreFixedText(std::u16string_view text, WCHAR* field, std::size_t capacity);
