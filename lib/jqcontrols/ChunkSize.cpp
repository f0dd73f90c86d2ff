/*
 * Reads a chunk's size line from peeked bytes without taking them off the connection; the caller
 * learns how many to consume.
 */
#include "jqcontrols/ChunkSize.h"

#include <string_view>

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ReadHexSize(std::string_view digits, std::uint64_t& size) {
    if (digits.empty()) return false;
    size = 0;
    for (char c : digits) {
        const int digit = HexValue(c);
        if (digit < 0) return false;
        size = size * 16 + static_cast<unsigned>(digit);
        // Checked after each digit, so size is at most 2^40 before the next multiplication by 16
        // and cannot wrap, however many digits follow.
        if (size > kMaxChunkSize) return false;
    }
    return true;
}

}  // namespace

TChunkSizeLine ParseChunkSize(const char* bytes, std::size_t count, std::uint64_t& size,
                              std::size_t& consumed) {
    const std::string_view peeked(bytes, count);
    const std::size_t start = peeked.find_first_not_of("\r\n");
    if (start == std::string_view::npos) {
        return count >= static_cast<std::size_t>(kChunkSizePeek) ? TChunkSizeLine::Invalid
                                                                 : TChunkSizeLine::Incomplete;
    }
    // A CR whose LF has not arrived yet does not end the line.
    const std::size_t lineEnd = peeked.find("\r\n", start);
    if (lineEnd == std::string_view::npos) {
        return count >= static_cast<std::size_t>(kChunkSizePeek) ? TChunkSizeLine::Invalid
                                                                 : TChunkSizeLine::Incomplete;
    }
    std::string_view line = peeked.substr(start, lineEnd - start);
    line = line.substr(0, line.find_first_of("; \t"));
    if (!ReadHexSize(line, size)) return TChunkSizeLine::Invalid;
    // For "\r\n1a;x=1\r\n" the line starts at 2 and ends at 8, so size is 26 and consumed is 10.
    consumed = lineEnd + 2;
    return TChunkSizeLine::Found;
}
