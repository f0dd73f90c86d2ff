/*
 * Reads 16-bit PCM samples, mono or stereo, from a RIFF/WAVE file held in memory. It walks the
 * chunks behind the 12-byte header, needs "fmt " before "data" and ends at the first data chunk.
 * The caller's wave is written on success only.
 */
#include "output/ui/PcmWave.h"

#include <cstring>
#include <string_view>
#include <utility>

namespace {

std::uint32_t LittleEndian(const char* at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(at[i]);
    return value;
}

bool IsTag(const char* at, std::string_view tag) {
    return std::memcmp(at, tag.data(), 4) == 0;
}

}  // namespace

bool ReadPcmWave(const QByteArray& bytes, TPcmWave& wave) {
    const char* data = bytes.constData();
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    if (size < 12 || !IsTag(data, "RIFF") || !IsTag(data + 8, "WAVE")) return false;
    TPcmWave read;
    bool haveFormat = false;
    for (std::size_t at = 12; at + 8 <= size;) {
        const std::size_t chunk = LittleEndian(data + at + 4, 4);
        const char* body = data + at + 8;
        // The loop condition keeps this from wrapping; sizes are compared with room, so at + chunk
        // cannot overflow.
        const std::size_t room = size - at - 8;
        if (IsTag(data + at, "fmt ")) {
            if (chunk < 16 || chunk > room) return false;
            const std::uint32_t format = LittleEndian(body, 2);
            read.Channels = static_cast<int>(LittleEndian(body + 2, 2));
            read.SampleRate = static_cast<int>(LittleEndian(body + 4, 4));
            const std::uint32_t bits = LittleEndian(body + 14, 2);
            if (format != 1 || bits != 16 || read.Channels < 1 || read.Channels > 2 ||
                read.SampleRate < 8000 || read.SampleRate > 192000)
                return false;
            haveFormat = true;
        } else if (IsTag(data + at, "data")) {
            if (!haveFormat || chunk > room || chunk > kMaxPcmWaveBytes) return false;
            const std::size_t frameBytes = 2 * static_cast<std::size_t>(read.Channels);
            // An incomplete last frame is dropped: 7 stereo bytes give 7 / 4 = 1 frame, 2 samples.
            read.Samples.resize(chunk / frameBytes * read.Channels);
            for (std::size_t i = 0; i < read.Samples.size(); ++i)
                read.Samples[i] = static_cast<std::int16_t>(LittleEndian(body + 2 * i, 2));
            if (read.Samples.empty()) return false;
            wave = std::move(read);
            return true;
        }
        if (chunk > room) return false;
        // Chunks start at even offsets, so an odd size is followed by a pad byte.
        at += 8 + chunk + (chunk & 1);
    }
    return false;
}
