// BSTR allocation: [32-bit byte length][text units][0 unit], allocated with malloc so that any
// library may free a string that another one made.
#include <cstdlib>
#include <cstring>

#include "win/comlite.h"

namespace {

constexpr std::size_t kPrefixBytes = sizeof(std::uint32_t);
// Leaves room for the prefix and the closing unit, so the byte length fits the 32-bit prefix and
// the allocation size cannot wrap, even where size_t has 32 bits.
constexpr UINT kMaxLength = (0xFFFFFFFFu - kPrefixBytes) / sizeof(OLECHAR) - 1;

std::uint32_t* PrefixOf(BSTR text) {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(text) - kPrefixBytes);
}

}  // namespace

extern "C" {

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    if (length > kMaxLength) return nullptr;
    const std::size_t textBytes = static_cast<std::size_t>(length) * sizeof(OLECHAR);
    auto* block = static_cast<char*>(std::malloc(kPrefixBytes + textBytes + sizeof(OLECHAR)));
    if (!block) return nullptr;
    const auto byteLength = static_cast<std::uint32_t>(textBytes);
    std::memcpy(block, &byteLength, kPrefixBytes);
    BSTR result = reinterpret_cast<BSTR>(block + kPrefixBytes);
    // Null text gives a zero-filled string of the asked length, for the caller to fill in.
    if (text) {
        std::memcpy(result, text, textBytes);
    } else {
        std::memset(result, 0, textBytes);
    }
    // The closing unit is not counted in the prefix.
    result[length] = 0;
    return result;
}

BSTR SysAllocString(const OLECHAR* text) {
    if (!text) return nullptr;
    std::size_t length = 0;
    while (text[length] != 0) ++length;
    // Checked before the cast, which would silently cut a longer length down to UINT's range.
    if (length > kMaxLength) return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(length));
}

void SysFreeString(BSTR text) {
    // malloc returned the prefix's address, so that is the one to free.
    if (text) std::free(PrefixOf(text));
}

UINT SysStringByteLen(BSTR text) {
    return text ? *PrefixOf(text) : 0;
}

UINT SysStringLen(BSTR text) {
    return SysStringByteLen(text) / sizeof(OLECHAR);
}

}  // extern "C"
