/*
 * Mixes four texels in integers, weighting each colour by its alpha as well as its position.
 */
#include "Sampling.h"

std::uint32_t BlendFourWeighted(const std::uint32_t texels[4], std::uint32_t fx, std::uint32_t fy) {
    const std::uint64_t weights[4] = {(256 - fx) * (256 - fy), fx * (256 - fy), (256 - fx) * fy,
                                      fx * fy};
    std::uint64_t alphaSum = 0, colourSums[3] = {0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const std::uint64_t weight = weights[i] * (texels[i] >> 24);
        alphaSum += weight;
        for (int channel = 0; channel < 3; ++channel)
            colourSums[channel] += weight * ((texels[i] >> (8 * channel)) & 0xFF);
    }
    const std::uint32_t alpha = static_cast<std::uint32_t>((alphaSum + 32768) >> 16);
    // Leaving here also keeps alphaSum above 0 for the division below.
    if (alpha == 0) return 0;
    std::uint32_t pixel = alpha << 24;
    // One opaque texel of 200 among three transparent ones, at fx = fy = 128, gives alpha 64 but
    // keeps 200.
    for (int channel = 0; channel < 3; ++channel)
        pixel |= static_cast<std::uint32_t>((colourSums[channel] + alphaSum / 2) / alphaSum)
                 << (8 * channel);
    return pixel;
}
