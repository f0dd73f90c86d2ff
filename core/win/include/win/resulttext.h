// A library's own failure codes in words. A library that answers its own HRESULTs for the
// reasons of a refusal lists them with their texts in one table in its public header; callers
// (tools, logs) look a code up there. The program's windows say the same through the language
// files instead.
#pragma once

#include <cstddef>

#include "win/comlite.h"

namespace win {

struct ResultText {
    HRESULT code;
    const char* text;
};

// The text of `code` in the table; null for a code it does not list.
template <std::size_t N>
constexpr const char* TextOfResult(HRESULT code, const ResultText (&table)[N]) {
    for (const ResultText& entry : table)
        if (entry.code == code) return entry.text;
    return nullptr;
}

}  // namespace win
