#include "sonivar/PcmConversion.h"

#include <emmintrin.h>

#include <cstring>

// Eight values a step with SSE2, which every x86-64 processor has; the last few values of a
// block go through a zero-padded step of their own.
namespace {

constexpr std::size_t kStep = 8;

void EightToFloat(const std::uint8_t* pcm, std::uint8_t* out) {
    const __m128i values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pcm));
    // Each value into the top half of a 32-bit lane, then shifted down keeping its sign.
    const __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(values, values), 16);
    const __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(values, values), 16);
    const __m128 scale = _mm_set1_ps(1.0f / 32768.0f);
    auto* floats = reinterpret_cast<float*>(out);
    _mm_storeu_ps(floats, _mm_mul_ps(_mm_cvtepi32_ps(low), scale));
    _mm_storeu_ps(floats + 4, _mm_mul_ps(_mm_cvtepi32_ps(high), scale));
}

// Four floats scaled to the 16-bit range and rounded in the current rounding mode (to nearest,
// ties to even, as nearbyint does). NaN becomes 0 and values above 32767 become 32767; values
// below -32768 are left to the saturating pack that follows.
__m128i FourToInt(const float* samples) {
    __m128 scaled = _mm_mul_ps(_mm_loadu_ps(samples), _mm_set1_ps(32768.0f));
    scaled = _mm_and_ps(scaled, _mm_cmpord_ps(scaled, scaled));
    scaled = _mm_min_ps(scaled, _mm_set1_ps(32767.0f));
    return _mm_cvtps_epi32(scaled);
}

void EightToPcm(const std::uint8_t* samples, std::uint8_t* pcm) {
    const auto* floats = reinterpret_cast<const float*>(samples);
    const __m128i values = _mm_packs_epi32(FourToInt(floats), FourToInt(floats + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pcm), values);
}

// Converts `count` values of kInBytes each at `in` into values of kOutBytes each at `out` with
// kEight, which converts eight at a time.
template <std::size_t kInBytes, std::size_t kOutBytes, auto kEight>
void ConvertInSteps(const std::uint8_t* in, std::size_t count, std::uint8_t* out) {
    const std::size_t whole = count - count % kStep;
    for (std::size_t i = 0; i < whole; i += kStep) kEight(in + i * kInBytes, out + i * kOutBytes);
    const std::size_t rest = count - whole;
    if (rest == 0) return;
    std::uint8_t lastIn[kStep * kInBytes] = {};
    std::uint8_t lastOut[kStep * kOutBytes];
    std::memcpy(lastIn, in + whole * kInBytes, rest * kInBytes);
    kEight(lastIn, lastOut);
    std::memcpy(out + whole * kOutBytes, lastOut, rest * kOutBytes);
}

}  // namespace

void PcmToFloat(const std::uint8_t* pcm, std::size_t count, float* out) {
    ConvertInSteps<sizeof(std::int16_t), sizeof(float), EightToFloat>(
        pcm, count, reinterpret_cast<std::uint8_t*>(out));
}

void FloatToPcm(const float* samples, std::size_t count, std::uint8_t* pcm) {
    ConvertInSteps<sizeof(float), sizeof(std::int16_t), EightToPcm>(
        reinterpret_cast<const std::uint8_t*>(samples), count, pcm);
}
