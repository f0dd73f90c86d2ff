// Theme packages whose headers claim more than they hold, for the tests of the package size
// limits: a package that declares more than 1 GiB is a few megabytes on disk. Used by the
// installer's tests and the theme page's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace packagetest {

// Bytes that deflate cannot shrink.
inline std::string Noise(std::size_t size) {
    std::string bytes(size, '\0');
    uint32_t state = 12345;
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// Rewrites the unpacked size that every local and central header of the package declares.
inline void DeclareUnpackedSize(std::string& bytes, uint32_t unpacked) {
    auto put = [&](std::size_t at) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((unpacked >> (8 * i)) & 0xFF);
    };
    for (std::size_t at = bytes.find("PK\3\4"); at != std::string::npos;
         at = bytes.find("PK\3\4", at + 4))
        put(at + 22);
    for (std::size_t at = bytes.find("PK\1\2"); at != std::string::npos;
         at = bytes.find("PK\1\2", at + 4))
        put(at + 24);
}

}  // namespace packagetest
