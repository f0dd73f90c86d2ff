/*
 * Creates, formats and compares GUIDs as plain 16-byte values.
 */
#include "base/com/Guid.h"

#include <cstring>

#include "win/wideformat.h"

GUID* NewGuid(GUID* guid) {
    CoCreateGuid(guid);
    return guid;
}

std::u16string GuidToString(REFGUID guid) {
    // The 38 units and their terminator take 39.
    char16_t text[40];
    const int length = FormatWideString(
        text, sizeof text / sizeof text[0], u"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
        guid.Data1, guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2],
        guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return std::u16string(text, static_cast<std::size_t>(length));
}

bool IsSameGuid(REFGUID a, REFGUID b) {
    // The fields (4 + 2 + 2 + 8 bytes) leave no padding, so a bytewise compare is exact.
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}
