// The size line of one chunk of a chunked HTTP body, read from the bytes peeked at the connection,
// so that only the line itself is consumed and no chunk data is read past its end.
#pragma once

#include <cstddef>
#include <cstdint>

// The most bytes looked at for one size line (with the line break of the previous chunk's data
// before it and any chunk extension in it).
inline constexpr int kChunkSizePeek = 256;
// Larger chunks are refused: no server sends them, and the sums stay far from overflow.
inline constexpr std::uint64_t kMaxChunkSize = std::uint64_t(1) << 40;

enum class TChunkSizeLine {
    Incomplete,  // no CR LF yet: wait for more bytes
    Found,       // `size` and `consumed` are set
    Invalid,     // not a size line, a size above kMaxChunkSize, or no CR LF in kChunkSizePeek bytes
};

// Leading CR and LF bytes are skipped (the end of the previous chunk's data). The line up to its
// CR LF is cut at the first ";" (an extension) or blank, and must then be a hexadecimal number.
// `consumed` counts the bytes through the LF.
TChunkSizeLine ParseChunkSize(const char* bytes, std::size_t count, std::uint64_t& size,
                              std::size_t& consumed);
