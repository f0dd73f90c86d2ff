/*
 * Works directly on the pixels of 32-bit pictures: colour keying, gradients, alpha scaling,
 * silhouettes, soft edges and fitting to an aspect ratio. Pixels are blue, green, red, alpha in
 * memory, so alpha is the top byte of a 32-bit word, whereas colour arguments carry red in the
 * lowest byte. Most loops run over width times height pixels in one go and so need rows without
 * padding. The alpha functions first build a table of 256 results and then apply it per pixel.
 */
#include "SubPicKernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace subpic {

namespace {

// At 1000 the reach is 2560 squared, or 6553600, while two colours differ by at most 3 * 255 * 255
// = 195075, so clamping here changes no result.
constexpr INT kMaxKeyLevel = 1000;

struct Rgb {
    float red, green, blue;
};

// Red is the low byte: 0x00102030 gives red 48, green 32, blue 16.
Rgb ColourOf(DWORD colour) {
    return {static_cast<float>(colour & 0xFF), static_cast<float>((colour >> 8) & 0xFF),
            static_cast<float>((colour >> 16) & 0xFF)};
}

// Fractions are cut off, not rounded: halfway from 0 to 255 is stored as 127.
void Store(BYTE* pixel, const Rgb& from, const Rgb& to, float t) {
    pixel[0] = static_cast<BYTE>(from.blue + (to.blue - from.blue) * t);
    pixel[1] = static_cast<BYTE>(from.green + (to.green - from.green) * t);
    pixel[2] = static_cast<BYTE>(from.red + (to.red - from.red) * t);
    pixel[3] = 0;
}

// How far along the gradient pixel (c, r) lies for each kind, and whether the colours run the
// other way; false for a kind that is not a gradient.
bool GradientKind(INT type, bool& reversed) {
    reversed = type == 2 || type == 1 || type == 6 || type == 4;
    return type >= 0 && type <= 7;
}

// Divides by the full size rather than size minus one, so t stays below 1: four rows give 0, 0.25,
// 0.5 and 0.75. The diagonal kinds project the pixel onto the picture's diagonal; in a 4 x 4
// picture pixel (3, 3) gives 24 / 32 = 0.75. GradientKind has already turned other kinds away, so
// the default branch serves only 4 and 7, with the rows mirrored.
float GradientPosition(INT type, float c, float r, float w, float h) {
    switch (type) {
        case 0:
        case 2:
            return r / h;
        case 1:
        case 3:
            return c / w;
        case 5:
        case 6:
            return (c * w + r * h) / (w * w + h * h);
        default:
            return (c * w + (h - 1 - r) * h) / (w * w + h * h);
    }
}

// Every pixel the colour (0x00BBGGRR), alpha 0.
void FillFlat(PixImage* picture, DWORD colour) {
    const std::uint32_t pixel = PixelColour(colour);
    std::uint32_t* pixels = reinterpret_cast<std::uint32_t*>(PixBits(picture));
    std::fill(pixels, pixels + std::size_t(PixWidth(picture)) * PixHeight(picture), pixel);
}

std::int64_t Squared(int value) {
    return static_cast<std::int64_t>(value) * value;
}

}  // namespace

// Makes colours near the key transparent, with a soft band around them. Level 10 gives d = 25,
// reach 625 and half 312: a squared distance up to 312 becomes alpha 0, 400 becomes 88 * 256 / 312
// = 72, and 625 or more stays opaque.
bool ApplyColourKey(PixImage* target, PixImage* source, DWORD colour, INT level) {
    if (!PixCopy(target, source)) return false;
    // Past level 1000 the reach exceeds every colour distance; a negative level reaches nothing.
    const std::int64_t d = std::int64_t{std::clamp(level, 0, kMaxKeyLevel)} * 256 / 100;
    const std::int64_t reach = d * d;
    const std::int64_t half = reach / 2;
    const int keyRed = colour & 0xFF, keyGreen = (colour >> 8) & 0xFF,
              keyBlue = (colour >> 16) & 0xFF;
    BYTE* pixel = PixBits(target);
    const std::size_t count = std::size_t(PixWidth(target)) * PixHeight(target);
    for (std::size_t i = 0; i < count; ++i, pixel += 4) {
        // Only fully opaque pixels are keyed; those already partly transparent keep their alpha.
        if (pixel[3] != 255) continue;
        const std::int64_t distance =
            Squared(pixel[2] - keyRed) + Squared(pixel[1] - keyGreen) + Squared(pixel[0] - keyBlue);
        // At level 0 the reach is 0 and every pixel leaves here, so the division by half below is
        // never reached with 0. Level 1 already gives a half of 2.
        if (distance >= reach) continue;
        if (distance <= half)
            pixel[3] = 0;
        else
            pixel[3] =
                static_cast<BYTE>(std::min<std::int64_t>(255, (distance - half) * 256 / half));
    }
    return true;
}

void FillGradient(PixImage* picture, DWORD begin, DWORD end, INT type) {
    BYTE* pixel = PixBits(picture);
    const INT width = PixWidth(picture), height = PixHeight(picture);
    if (!pixel) return;
    // Equal colours are filled flat whatever the kind; with different colours an unknown kind
    // leaves the picture untouched.
    if (begin == end) {
        FillFlat(picture, begin);
        return;
    }
    bool reversed = false;
    if (!GradientKind(type, reversed)) return;
    // Swapping the two colours once here serves the reversed kinds, so the loop needs no case for
    // them.
    const Rgb from = ColourOf(reversed ? end : begin), to = ColourOf(reversed ? begin : end);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    for (INT r = 0; r < height; ++r) {
        for (INT c = 0; c < width; ++c, pixel += 4) {
            const float t =
                GradientPosition(type, static_cast<float>(c), static_cast<float>(r), w, h);
            Store(pixel, from, to, t);
        }
    }
}

// Each span is half-open, from the first to just past the last pixel with any alpha; gaps between
// them are included. Alphas 0, 9, 0, 7, 0 give {1, 4}. A fully transparent row gives {width,
// width}, so test for first == last rather than for zeros.
std::vector<RowSpan> CoveredSpans(PixImage* picture) {
    const INT width = PixWidth(picture), height = PixHeight(picture);
    std::vector<RowSpan> spans(std::max(height, 0), RowSpan{0, 0});
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(PixBits(picture));
    if (!pixels) return spans;
    for (INT row = 0; row < height; ++row) {
        const std::uint32_t* line = pixels + std::size_t(row) * width;
        INT first = 0, last = width;
        while (first < last && line[first] >> 24 == 0) ++first;
        while (last > first && line[last - 1] >> 24 == 0) --last;
        spans[row] = {first, last};
    }
    return spans;
}

// Rounds to nearest, halves upward, and limits to 255: at 50 percent, 255 becomes 128. `kept` ends
// up true only if no alpha changes, which lets the caller skip the table.
RoundedAlphas ScaledAlphas(INT percent) {
    RoundedAlphas alphas{};
    const double factor = percent / 100.0;
    alphas.kept = true;
    for (std::uint32_t a = 0; a < 256; ++a) {
        alphas.table[a] = static_cast<BYTE>(std::clamp(std::trunc(a * factor + 0.5), 0.0, 255.0));
        alphas.kept = alphas.kept && alphas.table[a] == a;
    }
    return alphas;
}

// Cuts fractions off, unlike ScaledAlphas: at 50 percent, 255 becomes 127. The multiplier replaces
// the table by a multiply and a 16-bit shift, and is rounded up so that whole results do not fall
// short: for 30 percent it is 19661, and alpha 10 gives 3, where 19660 would give 2. `exact`
// records whether all 256 results agree with the table.
SilhouetteAlphas SilhouetteScale(INT percent) {
    SilhouetteAlphas alphas{};
    for (std::uint32_t a = 0; a < 256; ++a)
        alphas.table[a] = static_cast<BYTE>(std::int64_t{a} * percent / 100);
    // The percentages from 0 to 255 have an exact multiplier.
    alphas.multiplier =
        static_cast<std::uint32_t>((std::clamp(percent, 0, 255) * std::uint64_t{65536} + 99) / 100);
    alphas.exact = true;
    for (std::uint32_t a = 0; a < 256; ++a)
        alphas.exact = alphas.exact && ((a * alphas.multiplier) >> 16) == alphas.table[a];
    return alphas;
}

// Keeps the picture's colours and replaces its alpha. The outline needs at least as many pixels as
// the picture, and may be the picture itself.
void TakeOutlineAlpha(PixImage* picture, PixImage* outline, INT alphaPercent) {
    auto* pixels = reinterpret_cast<std::uint32_t*>(PixBits(picture));
    const auto* shape = reinterpret_cast<const std::uint32_t*>(PixBits(outline));
    if (!pixels || !shape) return;
    // Every alpha the outline can have, scaled once.
    const RoundedAlphas scaled = ScaledAlphas(alphaPercent);
    const std::size_t count = std::size_t(PixWidth(picture)) * PixHeight(picture);
    constexpr std::uint32_t kColours = 0x00FFFFFF;
    // At full opacity the outline's alpha is taken as it is, without looking every pixel up;
    // from itself, the picture stays as it is.
    if (scaled.kept && pixels == shape) return;
    if (scaled.kept)
        for (std::size_t i = 0; i < count; ++i)
            pixels[i] = (pixels[i] & kColours) | (shape[i] & ~kColours);
    else
        for (std::size_t i = 0; i < count; ++i)
            pixels[i] = (pixels[i] & kColours) | scaled.table[shape[i] >> 24] << 24;
}

// The scaled alpha is OR-ed onto the colour, which relies on PixelColour leaving the top byte 0.
// Old contents of the silhouette do not matter, since every pixel is written.
bool MakeSilhouette(PixImage* silhouette, PixImage* picture, DWORD colour, INT alphaPercent) {
    const INT width = PixWidth(picture), height = PixHeight(picture);
    if (!SizedLike(silhouette, width, height)) return false;
    const SilhouetteAlphas alphas = SilhouetteScale(alphaPercent);
    const std::uint32_t bgr = PixelColour(colour);
    std::uint32_t* out = reinterpret_cast<std::uint32_t*>(PixBits(silhouette));
    const auto* shape = reinterpret_cast<const std::uint32_t*>(PixBits(picture));
    const std::size_t count = std::size_t(width) * height;
    const std::uint32_t multiplier = alphas.multiplier;
    if (alphas.exact)
        for (std::size_t i = 0; i < count; ++i)
            out[i] = bgr | ((shape[i] >> 24) * multiplier) >> 16 << 24;
    else
        for (std::size_t i = 0; i < count; ++i) out[i] = bgr | alphas.table[shape[i] >> 24] << 24;
    return true;
}

void SoftenEdges(PixImage* picture) {
    BYTE* pixels = PixBits(picture);
    const INT width = PixWidth(picture), height = PixHeight(picture);
    if (!pixels) return;
    const auto alpha = [&](INT c, INT r) -> BYTE& {
        return pixels[(std::size_t(r) * width + c) * 4 + 3];
    };
    for (INT r = 0; r < height; ++r) {
        // The continue keeps these rows from being reduced a second time at their ends by the
        // column steps below.
        if (r < 2 || r == height - 1) {
            for (INT c = 0; c < width; ++c) alpha(c, r) >>= 1;
            continue;
        }
        alpha(0, r) >>= 2;
        // The width tests keep narrow pictures from having one column reduced twice: at width 3
        // the outer columns are quartered and the middle one is halved once. Opaque pixels end at
        // 63 and 127.
        if (width > 1) alpha(width - 1, r) >>= 2;
        if (width > 2) alpha(1, r) >>= 1;
        if (width > 3) alpha(width - 2, r) >>= 1;
    }
}

// Grows one side, never shrinks one, until the ratio fits. For 4:3, 640 x 360 compares 1920 with
// 1440 and becomes 640 x 480, while 480 x 480 compares 1440 with 1920 and becomes 640 x 480. Sizes
// or ratios that are not positive return the size unchanged.
Size AspectFitted(INT width, INT height, INT aspectX, INT aspectY) {
    if (width <= 0 || height <= 0 || aspectX <= 0 || aspectY <= 0) return {width, height};
    const std::int64_t across = std::int64_t{width} * aspectY;
    const std::int64_t down = std::int64_t{height} * aspectX;
    if (across > down)
        return {width, static_cast<INT>(std::llround(static_cast<double>(across) / aspectX))};
    return {static_cast<INT>(std::llround(static_cast<double>(down) / aspectY)), height};
}

// Centres the picture in a larger one without scaling it. The two must be different pictures,
// because resizing the target clears it before the copy.
bool FitToAspect(PixImage* fitted, PixImage* picture, INT aspectX, INT aspectY) {
    const INT width = PixWidth(picture);
    const INT height = PixHeight(picture);
    const Size size = AspectFitted(width, height, aspectX, aspectY);
    // PixSetSize clears every pixel: the margins stay transparent.
    if (!PixBits(picture) || PixBitCount(picture) != 32 ||
        !PixSetSize(fitted, size.width, size.height, 32))
        return false;
    BYTE* to = PixBits(fitted);
    const std::size_t stride = static_cast<std::size_t>(PixStride(fitted));
    // Rows are bottom-up: the margin below the picture in memory is the one under it as shown.
    const INT left = (size.width - width) / 2;
    // An odd margin puts its extra row below: 5 spare rows give 3 below and 2 above.
    const INT below = size.height - height - (size.height - height) / 2;
    const BYTE* from = PixBits(picture);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    for (INT row = 0; row < height; ++row)
        std::copy_n(from + static_cast<std::size_t>(row) * PixStride(picture), rowBytes,
                    to + static_cast<std::size_t>(below + row) * stride +
                        static_cast<std::size_t>(left) * 4);
    return true;
}

// A picture that already fits is reused without clearing, so callers have to write every pixel
// themselves.
bool SizedLike(PixImage* picture, INT width, INT height) {
    return (PixBits(picture) && PixBitCount(picture) == 32 && PixWidth(picture) == width &&
            PixHeight(picture) == height) ||
           PixSetSize(picture, width, height, 32);
}

// One step per axis, the last four being diagonals; a direction outside 0 to 7 gives no offset.
Direction ShadowDirection(INT direction) {
    static constexpr Direction kDirections[] = {{0, -1},  {-1, 0}, {0, 1},  {1, 0},
                                                {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    if (direction < 0 || direction > 7) return {0, 0};
    return kDirections[direction];
}

}  // namespace subpic
