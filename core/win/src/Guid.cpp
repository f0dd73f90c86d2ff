// GUID creation: 16 bytes from the kernel's random source, marked as an RFC 4122 version 4 GUID.
#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "win/comlite.h"

extern "C" HRESULT CoCreateGuid(GUID* guid) {
    if (!guid) return E_POINTER;
    unsigned char bytes[sizeof(GUID)];
    std::size_t filled = 0;
    // getrandom may return fewer bytes than asked for, so each pass requests only the rest.
    while (filled < sizeof bytes) {
        const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return E_FAIL;
        }
        filled += static_cast<std::size_t>(got);
    }
    std::memcpy(guid, bytes, sizeof bytes);
    // The top four bits hold the version: 0xABCD becomes 0x4BCD.
    guid->Data3 = static_cast<WORD>((guid->Data3 & 0x0FFF) | 0x4000);
    // The top two bits become binary 10: 0xFF becomes 0xBF.
    guid->Data4[0] = static_cast<BYTE>((guid->Data4[0] & 0x3F) | 0x80);
    return S_OK;
}
