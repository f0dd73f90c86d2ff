// Reading and writing little- and big-endian integers in byte buffers (file headers, EXIF).
#pragma once

#include <cstdint>

#include "win/comlite.h"

inline std::uint32_t ReadLe16(const BYTE* p) {
    return p[0] | (p[1] << 8);
}
inline std::uint32_t ReadLe32(const BYTE* p) {
    // The top byte is widened to unsigned before its shift; as a promoted int, 0x80 or more would
    // shift into the sign bit. Bytes 78 56 34 12 read as 0x12345678.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint32_t ReadBe16(const BYTE* p) {
    return (p[0] << 8) | p[1];
}
inline std::uint32_t ReadBe32(const BYTE* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
inline void WriteLe16(BYTE* p, std::uint32_t value) {
    p[0] = static_cast<BYTE>(value);
    p[1] = static_cast<BYTE>(value >> 8);
}
inline void WriteLe32(BYTE* p, std::uint32_t value) {
    // The low half goes first, so 0x12345678 is stored as 78 56 34 12.
    WriteLe16(p, value & 0xFFFF);
    WriteLe16(p + 2, value >> 16);
}
