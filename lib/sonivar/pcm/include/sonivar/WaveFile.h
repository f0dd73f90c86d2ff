// PCM WAVE files: the header written before the interleaved little-endian samples.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sonivar {

inline constexpr std::size_t kWaveHeaderBytes = 44;

// The 44-byte header of a PCM WAVE file of `dataBytes` bytes of samples.
inline std::string PcmWaveHeader(std::uint32_t dataBytes, std::uint32_t rate,
                                 std::uint16_t channels, std::uint16_t bits) {
    std::string header;
    const auto text = [&](std::string_view value) { header.append(value); };
    const auto number = [&](std::uint32_t value, int bytes) {
        for (int at = 0; at < bytes; ++at) header.push_back(static_cast<char>(value >> (8 * at)));
    };
    const std::uint16_t frameBytes = static_cast<std::uint16_t>(channels * bits / 8);
    text("RIFF");
    number(static_cast<std::uint32_t>(kWaveHeaderBytes - 8) + dataBytes, 4);
    text("WAVEfmt ");
    number(16, 4);  // the format block's size
    number(1, 2);   // PCM
    number(channels, 2);
    number(rate, 4);
    number(rate * frameBytes, 4);
    number(frameBytes, 2);
    number(bits, 2);
    text("data");
    number(dataBytes, 4);
    return header;
}

}  // namespace sonivar
