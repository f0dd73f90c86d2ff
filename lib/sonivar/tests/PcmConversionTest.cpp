// The filter's PCM conversion, eight values a step, against the plain one-value-at-a-time
// definition, on random and hostile values, every length up to a few steps and every alignment.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "sonivar/PcmConversion.h"

namespace {

// Scales, clips, then rounds. The clip must come before the cast, because a float outside the
// 16-bit range has no defined integer value. In the default mode nearbyint takes halves to the
// even neighbour: 1.5 steps give 2, and so do 2.5.
std::int16_t PlainPcm(float sample) {
    float scaled = sample * 32768.0f;
    // NaN fails both comparisons and passes through unchanged, so the isnan test below still sees
    // it and gives 0.
    scaled = scaled < -32768.0f ? -32768.0f : (scaled > 32767.0f ? 32767.0f : scaled);
    return static_cast<std::int16_t>(std::isnan(scaled) ? 0.0f : std::nearbyint(scaled));
}

// Floats as SoundTouch may give them, and some it should not: in and beyond -1 .. 1, halfway
// between two 16-bit steps, infinities, NaN, huge and tiny values.
std::vector<float> HostileFloats(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> wide(-1.3f, 1.3f);
    // The steps reach a little past -32768 and 32767, so that clipping close to the limits is
    // tried too.
    std::uniform_int_distribution<int> step(-32800, 32800);
    const float odd[] = {std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN(),
                         1e30f,
                         -1e30f,
                         -0.0f,
                         std::numeric_limits<float>::denorm_min(),
                         1.0f,
                         -1.0f};
    std::vector<float> values(count);
    for (float& value : values) {
        switch (random() % 4) {
            case 0:
                value = wide(random);
                break;
            case 1:
                // A 16-bit step plus a half fits a float exactly and dividing by a power of two
                // loses nothing, so the scaled value lands right on a half: step 2 becomes 2.5 and
                // must round to 2.
                value = (static_cast<float>(step(random)) + 0.5f) / 32768.0f;
                break;
            case 2:
                value = static_cast<float>(step(random)) / 32768.0f;
                break;
            default:
                value = odd[random() % std::size(odd)];
                break;
        }
    }
    return values;
}

constexpr std::size_t kMaxCount = 41;  // five steps of eight and a few more
constexpr std::uint8_t kGuard = 0xA5;

}  // namespace

TEST(PcmConversion, FloatToPcmRoundsAndClipsAsThePlainDefinition) {
    for (std::size_t count = 0; count <= kMaxCount; ++count) {
        const std::vector<float> floats = HostileFloats(count + 3, static_cast<unsigned>(count));
        for (std::size_t floatOffset = 0; floatOffset < 4; ++floatOffset) {
            for (std::size_t byteOffset = 0; byteOffset < 16; ++byteOffset) {
                // 114 bytes: the furthest output ends at byte 97 (offset 15 plus 82), so guard
                // bytes always remain behind it.
                std::vector<std::uint8_t> pcm(2 * kMaxCount + 32, kGuard);
                FloatToPcm(floats.data() + floatOffset, count, pcm.data() + byteOffset);
                for (std::size_t i = 0; i < pcm.size(); ++i) {
                    // The value this byte belongs to. Below byteOffset the unsigned subtraction
                    // wraps, hence the separate test for it. With offset 3 and count 2, bytes 3 to
                    // 6 are output and byte 7 gives 2, which is outside.
                    const std::size_t at = (i - byteOffset) / 2;
                    if (i < byteOffset || at >= count) {
                        ASSERT_EQ(pcm[i], kGuard) << "wrote outside, count " << count;
                        continue;
                    }
                    std::int16_t value;
                    // Odd offsets leave the value unaligned, so it is copied out rather than read
                    // through a pointer.
                    std::memcpy(&value, pcm.data() + byteOffset + 2 * at, sizeof value);
                    ASSERT_EQ(value, PlainPcm(floats[floatOffset + at]))
                        << "float " << floats[floatOffset + at] << ", count " << count
                        << ", offsets " << floatOffset << "/" << byteOffset;
                }
            }
        }
    }
}

TEST(PcmConversion, FloatToPcmEdges) {
    struct Case {
        float sample;
        std::int16_t pcm;
    };
    // Halves go to the even neighbour. 1.0 scales to 32768 and is clipped to 32767, while 32766.6
    // steps reach 32767 by rounding alone.
    const Case cases[] = {
        {0.5f / 32768, 0}, {1.5f / 32768, 2}, {-2.5f / 32768, -2}, {1.0f, 32767},
        {-1.0f, -32768},   {-1.01f, -32768},  {1e30f, 32767},      {-1e30f, -32768},
        {NAN, 0},          {INFINITY, 32767}, {-INFINITY, -32768}, {32766.6f / 32768, 32767},
    };
    for (const Case& c : cases) {
        // Each value alone (through the padded last step) and inside a full step of eight.
        std::vector<float> floats(9, 0.0f);
        floats[0] = c.sample;
        floats[7] = c.sample;
        std::int16_t pcm[9];
        FloatToPcm(floats.data(), 1, reinterpret_cast<std::uint8_t*>(pcm));
        EXPECT_EQ(pcm[0], c.pcm) << c.sample;
        // Nine values make one full step and one left over; index 7 is the last place in the full
        // step.
        FloatToPcm(floats.data(), 9, reinterpret_cast<std::uint8_t*>(pcm));
        EXPECT_EQ(pcm[7], c.pcm) << c.sample << " in a full step";
    }
}

TEST(PcmConversion, PcmToFloatScalesEveryValueExactly) {
    std::mt19937 random(7);
    for (std::size_t count = 0; count <= kMaxCount; ++count) {
        std::vector<std::uint8_t> pcm(2 * kMaxCount + 16);
        for (std::uint8_t& byte : pcm) byte = static_cast<std::uint8_t>(random());
        // Both extremes, at a place that moves with the count.
        const std::uint8_t extremes[] = {0x00, 0x80, 0xFF, 0x7F};
        // The bytes are -32768 and 32767 in little-endian order.
        std::memcpy(pcm.data() + count % 16, extremes, sizeof extremes);
        for (std::size_t byteOffset = 0; byteOffset < 16; ++byteOffset) {
            for (std::size_t floatOffset = 0; floatOffset < 4; ++floatOffset) {
                // Converted values lie in -1 .. 1, so -9 marks a float that was not written.
                std::vector<float> floats(kMaxCount + 8, -9.0f);
                PcmToFloat(pcm.data() + byteOffset, count, floats.data() + floatOffset);
                for (std::size_t i = 0; i < floats.size(); ++i) {
                    if (i < floatOffset || i - floatOffset >= count) {
                        ASSERT_EQ(floats[i], -9.0f) << "wrote outside, count " << count;
                        continue;
                    }
                    std::int16_t value;
                    std::memcpy(&value, pcm.data() + byteOffset + 2 * (i - floatOffset),
                                sizeof value);
                    // Equality can be exact: a 16-bit value fits a float's 24-bit mantissa, and
                    // dividing by 32768 changes only the exponent.
                    ASSERT_EQ(floats[i], static_cast<float>(value) / 32768.0f)
                        << "value " << value << ", count " << count;
                }
            }
        }
    }
}
