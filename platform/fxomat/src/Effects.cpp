/*
 * Runs an image effect as a loop over 32-bit pixels, chosen by a numeric id. ApplyEffect checks
 * its arguments, takes a private copy when source and target are the same picture, sizes the
 * target, and only then dispatches to one routine per effect. Those routines rely on that order:
 * they index the target by the source's coordinates without checking again. Most of the work goes
 * through EachPixel and ToByte, which rounds and clamps computed channels. GlareCache supplies the
 * second picture for the glare effect and keeps it between calls.
 */
#include "Effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace fxomat {

namespace {

// FindEffect indexes this table by id - 1, so the entries must stay in id order without gaps.
// Slots of params past paramCount are zero-filled and have a null name, so readers must stop at
// paramCount.
constexpr std::array<EffectSpec, kEffectCount> kCatalogue{{
    {kGreyscale, u"Greyscale", u"{6A0F3C21-4B7E-4D19-8E2A-1F5C9B7D0E01}", 0, {}},
    {kSepia,
     u"Sepia",
     u"{6A0F3C21-4B7E-4D19-8E2A-1F5C9B7D0E02}",
     1,
     {{{u"Amount", 0.0, 100.0, 100.0}}}},
    {kSoften,
     u"Soften",
     u"{6A0F3C21-4B7E-4D19-8E2A-1F5C9B7D0E03}",
     1,
     {{{u"Radius", 1.0, 10.0, 2.0}}}},
    {kSharpen,
     u"Sharpen",
     u"{6A0F3C21-4B7E-4D19-8E2A-1F5C9B7D0E04}",
     1,
     {{{u"Amount", 0.0, 300.0, 100.0}}}},
    {kBrighten,
     u"Brighten",
     u"{6A0F3C21-4B7E-4D19-8E2A-1F5C9B7D0E05}",
     1,
     {{{u"Amount", 0.0, 100.0, 25.0}}}},
    {kVignette,
     u"Vignette",
     u"{6A0F3C21-4B7E-4D19-8E2A-1F5C9B7D0E06}",
     1,
     {{{u"Strength", 0.0, 100.0, 60.0}}}},
    {kOldFilm,
     u"Old film",
     u"{6A0F3C21-4B7E-4D19-8E2A-1F5C9B7D0E07}",
     2,
     {{{u"Grain", 0.0, 100.0, 25.0}, {u"Scratches", 0.0, 10.0, 3.0}}}},
    {kGlare,
     u"Glare",
     u"{6A0F3C21-4B7E-4D19-8E2A-1F5C9B7D0E08}",
     1,
     {{{u"Strength", 0.0, 100.0, 100.0}}}},
}};

// Rounds half away from zero and then clamps, so 138.75 gives 139, -50 gives 0 and 350 gives 255.
// The pixel formulas may therefore overshoot the byte range freely.
BYTE ToByte(double value) {
    return static_cast<BYTE>(std::clamp(std::lround(value), 0L, 255L));
}

// Row y (0 = the bottom row in memory) and column x of a 32-bit picture.
BYTE* PixelAt(PixImage* image, INT x, INT y) {
    // The row is widened before the multiplication so that the offset of a high row is not
    // computed in INT.
    return PixBits(image) + static_cast<std::size_t>(y) * PixStride(image) + x * 4;
}

// Calls op(source pixel, target pixel, x, y) for every pixel; the target has the source's size.
template <class Op>
void EachPixel(PixImage* source, PixImage* target, Op op) {
    // The size comes from the source alone, so a smaller target would be written past its end.
    // Source and target may be the same picture, as in MakeShine, provided op reads nothing but
    // its own pixel.
    const INT width = PixWidth(source);
    const INT height = PixHeight(source);
    for (INT y = 0; y < height; ++y) {
        for (INT x = 0; x < width; ++x) op(PixelAt(source, x, y), PixelAt(target, x, y), x, y);
    }
}

// amount is a fraction from 0 to 1 here, not a percentage. All three sepia values are computed
// before the first write, so in and out may be the same pixel. Grey 100 has a sepia blue of 93.7:
// amount 1 gives 94, amount 0.5 gives 96.85, stored as 97.
void SepiaPixel(const BYTE* in, BYTE* out, double amount) {
    const double b = in[0], g = in[1], r = in[2];
    // The cap comes before the mix, so a partial amount blends toward a colour that can be shown.
    // Grey 200 has a sepia red of 270.2, cut to 255, and half the amount gives 227.5 rather than
    // 235.1.
    const double sepia[3] = {std::min(255.0, 0.272 * r + 0.534 * g + 0.131 * b),
                             std::min(255.0, 0.349 * r + 0.686 * g + 0.168 * b),
                             std::min(255.0, 0.393 * r + 0.769 * g + 0.189 * b)};
    for (int c = 0; c < 3; ++c) out[c] = ToByte(in[c] + (sepia[c] - in[c]) * amount);
    out[3] = in[3];
}

// A fixed pseudo-random value in [0, 1) for (a, b): the same picture gives the same grain.
double Noise(std::uint32_t a, std::uint32_t b) {
    // Unsigned arithmetic wraps by definition, so the hash is the same on each run. Changing a
    // constant changes the grain and the scratch positions.
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    // The upper 24 bits divided by 2^24 give at most 16777215 / 16777216. Staying below 1 is what
    // keeps OldFilm's column index below the width.
    return (h >> 8) / 16777216.0;
}

void Greyscale(PixImage* source, PixImage* target) {
    EachPixel(source, target, [](const BYTE* in, BYTE* out, INT, INT) {
        // The weights add up to 256, so the shift divides by their sum and 128 rounds. White gives
        // (65280 + 128) >> 8 = 255, so the cast cannot overflow.
        const BYTE grey = static_cast<BYTE>((77 * in[2] + 150 * in[1] + 29 * in[0] + 128) >> 8);
        out[0] = out[1] = out[2] = grey;
        out[3] = in[3];
    });
}

void Sepia(PixImage* source, PixImage* target, double amount) {
    EachPixel(source, target,
              [&](const BYTE* in, BYTE* out, INT, INT) { SepiaPixel(in, out, amount / 100.0); });
}

// Colours of the box blur of the source with the given radius, alpha of the source.
bool Soften(PixImage* source, PixImage* target, INT radius) {
    // The blur goes straight into the target, and the second pass then puts the source's alpha
    // back over whatever the blur left there.
    if (!PixBlur(target, source, radius)) return false;
    EachPixel(source, target, [](const BYTE* in, BYTE* out, INT, INT) { out[3] = in[3]; });
    return true;
}

// c + amount (c - blur(c)), the blur a 3 x 3 box.
bool Sharpen(PixImage* source, PixImage* target, double amount) {
    // The blur needs a picture of its own because the formula reads the sharp and the blurred
    // value of each pixel together.
    OwnedPicture blurred(PixCreate());
    if (!blurred || !PixBlur(blurred.get(), source, 1)) return false;
    const double k = amount / 100.0;
    PixImage* soft = blurred.get();
    EachPixel(source, target, [&](const BYTE* in, BYTE* out, INT x, INT y) {
        const BYTE* s = PixelAt(soft, x, y);
        // At amount 100, a channel of 200 whose box averages 150 becomes 250. At 300 it would
        // reach 350 and is clamped to 255.
        for (int c = 0; c < 3; ++c) out[c] = ToByte(in[c] + k * (in[c] - s[c]));
        out[3] = in[3];
    });
    return true;
}

// c + (255 - c) amount / 100, rounded half away from zero.
void Brighten(PixImage* source, PixImage* target, double amount) {
    EachPixel(source, target, [&](const BYTE* in, BYTE* out, INT, INT) {
        for (int c = 0; c < 3; ++c) out[c] = ToByte(in[c] + (255 - in[c]) * amount / 100.0);
        out[3] = in[3];
    });
}

// c (1 - s r^2), r the distance of the pixel's centre to the picture's centre over half the
// diagonal.
void Vignette(PixImage* source, PixImage* target, double strength) {
    const double cx = PixWidth(source) / 2.0;
    const double cy = PixHeight(source) / 2.0;
    // This is zero only for a picture without pixels, where the division below is not reached.
    const double halfDiagonalSquared = cx * cx + cy * cy;
    const double s = strength / 100.0;
    EachPixel(source, target, [&](const BYTE* in, BYTE* out, INT x, INT y) {
        const double dx = x + 0.5 - cx;
        const double dy = y + 0.5 - cy;
        // Pixel centres lie half a pixel inside the edges, so r^2 stays below 1 and the factor
        // stays positive for strengths up to 100.
        const double factor = 1.0 - s * (dx * dx + dy * dy) / halfDiagonalSquared;
        for (int c = 0; c < 3; ++c) out[c] = ToByte(in[c] * factor);
        out[3] = in[3];
    });
}

// Full sepia, grain of up to +-40 levels at Grain 100, and light vertical scratches.
void OldFilm(PixImage* source, PixImage* target, double grain, double scratches) {
    const INT width = PixWidth(source);
    const double spread = 80.0 * grain / 100.0;
    EachPixel(source, target, [&](const BYTE* in, BYTE* out, INT x, INT y) {
        SepiaPixel(in, out, 1.0);
        // One noise value serves all three channels, so grain changes the brightness and hardly
        // the tint. The default grain of 25 gives a spread of 20, which is -10 to just under +10.
        const double noise = (Noise(x, y) - 0.5) * spread;
        for (int c = 0; c < 3; ++c) out[c] = ToByte(out[c] + noise);
    });
    // Scratches come after the grain pass because they lighten the finished pixels of the target.
    // Two values of k may land on the same column, which is then lightened twice, so fewer lines
    // than count can show.
    const INT count = static_cast<INT>(std::lround(scratches));
    for (INT k = 0; k < count; ++k) {
        const INT column = static_cast<INT>(Noise(k, 0x5C4A7Cu) * width);
        for (INT y = 0; y < PixHeight(source); ++y) {
            BYTE* out = PixelAt(target, column, y);
            // Moves each channel 60 percent of the way to white: 100 becomes 193.
            for (int c = 0; c < 3; ++c) out[c] = ToByte(out[c] + (255 - out[c]) * 0.6);
        }
    }
}

// Screen blend of the glare picture, weighted by its alpha and the strength; alpha kept.
void Glare(PixImage* source, PixImage* target, PixImage* glare, double strength) {
    // Dividing by 255 here turns the glare's alpha byte into a fraction, so alpha 255 at strength
    // 100 weighs 1. The glare picture is read at the source's coordinates and must have the same
    // size.
    const double k = strength / 100.0 / 255.0;
    EachPixel(source, target, [&](const BYTE* in, BYTE* out, INT x, INT y) {
        const BYTE* g = PixelAt(glare, x, y);
        const double weight = g[3] * k;
        for (int c = 0; c < 3; ++c) {
            // Screening never darkens: 128 with 128 gives 255 - 127 * 127 / 255 = 191.7, and a
            // glare channel of 0 leaves the pixel as it was.
            const double screen = 255.0 - (255.0 - in[c]) * (255.0 - g[c]) / 255.0;
            out[c] = ToByte(in[c] + (screen - in[c]) * weight);
        }
        out[3] = in[3];
    });
}

}  // namespace

const EffectSpec* FindEffect(INT id) {
    if (id < 1 || id > kEffectCount) return nullptr;
    return &kCatalogue[static_cast<std::size_t>(id - 1)];
}

// Writes kMaxParams doubles whatever the effect's paramCount, so the caller's array must have room
// for that many.
void StoreDefaults(const EffectSpec& spec, double* values) {
    for (INT k = 0; k < kMaxParams; ++k) {
        values[k] =
            k < spec.paramCount ? spec.params[static_cast<std::size_t>(k)].defaultValue : 0.0;
    }
}

OwnedPicture MakeShine(INT width, INT height) {
    OwnedPicture shine = NewPicture(width, height);
    if (!shine) return shine;
    // The lower bound of 1 avoids dividing by zero for a picture one pixel wide or high.
    const double w = std::max(1, width - 1);
    const double h = std::max(1, height - 1);
    EachPixel(shine.get(), shine.get(), [&](const BYTE*, BYTE* out, INT x, INT y) {
        // Rows are bottom-up: t runs from 0 at the lower left to 1 at the upper right.
        const double t = (x / w + y / h) / 2.0;
        // The peak lies where x / w + y / h is 1 and fades to nothing at a distance of 0.2 in t.
        // At t = 0.4 the strength is 0.5 and the alpha 100.
        const double strength = std::max(0.0, 1.0 - std::abs(t - 0.5) / 0.2);
        out[0] = out[1] = out[2] = 255;
        out[3] = ToByte(200.0 * strength);
    });
    return shine;
}

// The cache keeps ownership of the returned picture. The pointer holds until Drop or a call with
// another path or size.
PixImage* GlareCache::Get(const std::u16string& path, INT width, INT height) {
    if (m_picture && m_path == path && PixWidth(m_picture.get()) == width &&
        PixHeight(m_picture.get()) == height) {
        return m_picture.get();
    }
    // The old picture goes before the new path is stored, so a failed load cannot leave it filed
    // under the new path.
    m_picture.reset();
    m_path = path;
    OwnedPicture file(PixCreate());
    if (file && !path.empty() && PixLoad(file.get(), path.c_str())) {
        OwnedPicture scaled = NewPicture(width, height);
        if (scaled && PixScale(file.get(), scaled.get(), 1)) m_picture = std::move(scaled);
    }
    // The shine is kept under the failed path too, so a file that appears there later is not tried
    // until Drop or a change of path or size.
    if (!m_picture) m_picture = MakeShine(width, height);
    return m_picture.get();
}

// The values are used as given, without clamping, so callers must bring them into the catalogue's
// ranges first.
HRESULT ApplyEffect(INT id, const double* values, PixImage* source, PixImage* target,
                    GlareCache* glare, const std::u16string& glarePath) {
    if (!source || !target || !values || !FindEffect(id)) return E_FAIL;
    if (PixBitCount(source) != 32 || !PixBits(source)) return E_FAIL;
    // A target that is the source works from a copy, so no pixel is read after it was written.
    OwnedPicture copy;
    if (source == target) {
        copy.reset(PixCreate());
        if (!copy || !PixCopy(copy.get(), source)) return E_OUTOFMEMORY;
        source = copy.get();
    }
    const INT width = PixWidth(source);
    const INT height = PixHeight(source);
    if (PixWidth(target) != width || PixHeight(target) != height || PixBitCount(target) != 32 ||
        !PixBits(target)) {
        // A target that already fits keeps its pixel memory. After a later failure the target may
        // already have been resized or partly written.
        if (!PixSetSize(target, width, height, 32)) return E_FAIL;
    }
    switch (id) {
        case kGreyscale:
            Greyscale(source, target);
            break;
        case kSepia:
            Sepia(source, target, values[0]);
            break;
        case kSoften:
            if (!Soften(source, target, static_cast<INT>(std::lround(values[0])))) return E_FAIL;
            break;
        case kSharpen:
            if (!Sharpen(source, target, values[0])) return E_OUTOFMEMORY;
            break;
        case kBrighten:
            Brighten(source, target, values[0]);
            break;
        case kVignette:
            Vignette(source, target, values[0]);
            break;
        case kOldFilm:
            OldFilm(source, target, values[0], values[1]);
            break;
        case kGlare: {
            PixImage* picture = glare ? glare->Get(glarePath, width, height) : nullptr;
            if (!picture) return E_OUTOFMEMORY;
            Glare(source, target, picture, values[0]);
            break;
        }
        // FindEffect has already refused unknown ids, so this catches a catalogue entry that has
        // no case above.
        default:
            return E_FAIL;
    }
    return S_OK;
}

OwnedPicture MakeSamplePicture(INT width, INT height) {
    OwnedPicture sample = NewPicture(width, height);
    if (!sample) return sample;
    // The picture's proportions follow its size. At 80 x 60 the sun's centre is (56, 43.2) and its
    // radius 8.4.
    const double sunX = width * 0.7, sunY = height * 0.72, sunRadius = height * 0.14;
    EachPixel(sample.get(), sample.get(), [&](const BYTE*, BYTE* out, INT x, INT y) {
        const double up = height > 1 ? static_cast<double>(y) / (height - 1) : 0.0;
        BYTE b, g, r;
        if (up < 0.4) {  // a meadow darkening toward the bottom
            b = ToByte(40 + 40 * up), g = ToByte(110 + 150 * up), r = ToByte(50 + 60 * up);
        } else {  // a sky from pale at the horizon to deep blue at the top
            b = ToByte(255 - 40 * up), g = ToByte(220 - 100 * up), r = ToByte(200 - 150 * up);
        }
        const double dx = x + 0.5 - sunX, dy = y + 0.5 - sunY;
        if (dx * dx + dy * dy <= sunRadius * sunRadius) b = 60, g = 200, r = 255;
        // a red house on the meadow
        if (x >= width / 5 && x < width * 2 / 5 && up >= 0.25 && up < 0.5) b = 40, g = 50, r = 180;
        out[0] = b, out[1] = g, out[2] = r, out[3] = 255;
    });
    return sample;
}

}  // namespace fxomat
