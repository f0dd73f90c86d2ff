// libFuzzer target over ParseChunkSize: whatever the peeked bytes, a size line it accepts lies
// inside them, ends with CR LF, and names at most 2^40 bytes.
//
//   build-fuzz/fuzz/ChunkSizeFuzzer -max_total_time=300 /tmp/chunk-corpus
#include <cstdint>
#include <cstdlib>

#include "jqcontrols/ChunkSize.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* bytes = reinterpret_cast<const char*>(data);
    std::uint64_t chunk = 0;
    std::size_t consumed = 0;
    const TChunkSizeLine result = ParseChunkSize(bytes, size, chunk, consumed);
    if (result == TChunkSizeLine::Found) {
        if (consumed < 3 || consumed > size || chunk > kMaxChunkSize) std::abort();
        if (bytes[consumed - 2] != '\r' || bytes[consumed - 1] != '\n') std::abort();
    }
    if (result == TChunkSizeLine::Incomplete && size >= static_cast<std::size_t>(kChunkSizePeek)) {
        std::abort();
    }
    return 0;
}
