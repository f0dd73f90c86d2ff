// The COM-style vocabulary shared by every library: fixed-width scalar types, result codes, GUIDs,
// the IUnknown root interface and length-prefixed BSTR strings.
//
// The libraries were designed as reference-counted interface objects exchanging HRESULTs, GUIDs
// and BSTRs. This header gives them that vocabulary on Linux without any platform SDK: text units
// are char16_t (wchar_t is 32-bit here), scalar types have fixed widths, and a BSTR is malloc'ed so
// that a string made in one shared library can be freed in another.
#pragma once

#include <cstddef>
#include <cstdint>

#define WIN_API __attribute__((visibility("default")))

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using BOOL = std::int32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using HRESULT = std::int32_t;
using WCHAR = char16_t;
using OLECHAR = char16_t;
using LPCWSTR = const WCHAR*;
using LPWSTR = WCHAR*;
using BSTR = OLECHAR*;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);

constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}

// A 16-byte identifier in the Windows layout: one 32-bit, two 16-bit fields, eight bytes.
struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
static_assert(sizeof(GUID) == 16);
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFGUID = const GUID&;

namespace win_detail {
consteval unsigned HexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    throw "not a hexadecimal digit";
}
consteval std::uint64_t HexField(const char* text, int first, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) value = value * 16 + HexDigit(text[first + i]);
    return value;
}
}  // namespace win_detail

// A GUID from its registry text "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", checked at compile time, so
// identifiers are written exactly as they are documented.
template <std::size_t N>
consteval GUID MakeGuid(const char (&text)[N]) {
    static_assert(N == 37, "a GUID text has 36 characters");
    if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        throw "misplaced '-'";
    GUID guid{};
    guid.Data1 = static_cast<DWORD>(win_detail::HexField(text, 0, 8));
    guid.Data2 = static_cast<WORD>(win_detail::HexField(text, 9, 4));
    guid.Data3 = static_cast<WORD>(win_detail::HexField(text, 14, 4));
    guid.Data4[0] = static_cast<BYTE>(win_detail::HexField(text, 19, 2));
    guid.Data4[1] = static_cast<BYTE>(win_detail::HexField(text, 21, 2));
    for (int i = 0; i < 6; ++i)
        guid.Data4[2 + i] = static_cast<BYTE>(win_detail::HexField(text, 24 + 2 * i, 2));
    return guid;
}

inline constexpr IID IID_IUnknown = MakeGuid("00000000-0000-0000-C000-000000000046");

// The root of every interface: slots 0 QueryInterface, 1 AddRef, 2 Release. Interfaces declare
// only pure virtual operations in their documented slot order; no destructor, no data.
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};

extern "C" {
// BSTR: a 32-bit byte length before the text and a terminating 0 unit after it.
WIN_API BSTR SysAllocString(const OLECHAR* text);
WIN_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
WIN_API void SysFreeString(BSTR text);
WIN_API UINT SysStringLen(BSTR text);
WIN_API UINT SysStringByteLen(BSTR text);

// A new random (version 4) GUID from the kernel's random source.
WIN_API HRESULT CoCreateGuid(GUID* guid);
}
