// The eight effects as pixel operations on 32-bit bottom-up B, G, R, A pictures, and their
// catalogue: id, name, fixed GUID text and parameter descriptions. Every effect keeps the
// source's alpha and writes only the target.
#pragma once

#include <array>
#include <string>

#include "fxomat/EffectInterfaces.h"
#include "pixara/Pixara.h"

namespace fxomat {

enum EffectId : INT {
    kGreyscale = 1,
    kSepia = 2,
    kSoften = 3,
    kSharpen = 4,
    kBrighten = 5,
    kVignette = 6,
    kOldFilm = 7,
    kGlare = 8,
};
inline constexpr INT kEffectCount = 8;
inline constexpr INT kMaxParams = 3;

struct ParamSpec {
    const char16_t* name;
    double min;
    double max;
    double defaultValue;
};

struct EffectSpec {
    INT id;
    const char16_t* name;
    const char16_t* guid;
    INT paramCount;
    std::array<ParamSpec, kMaxParams> params;
};

// The catalogue entry of effect `id` (1..kEffectCount); null for another id.
const EffectSpec* FindEffect(INT id);

// values[k] becomes parameter k's default, for k below kMaxParams (0 past the parameters).
void StoreDefaults(const EffectSpec& spec, double* values);

// The glare's picture at one size: the file at `path` scaled to the size, or the built-in
// diagonal shine when the path is empty or the file does not load. Kept until the path or the
// size changes, so every frame of one size blends the same picture.
class GlareCache {
public:
    // The picture for width x height; null only when no picture can be made.
    PixImage* Get(const std::u16string& path, INT width, INT height);
    void Drop() { m_picture.reset(); }

private:
    OwnedPicture m_picture;
    std::u16string m_path;
};

// A white diagonal band from the lower left to the upper right corner, its strength in alpha.
OwnedPicture MakeShine(INT width, INT height);

// The target becomes the effect applied to the source with `values` (one per parameter, in
// range). `glare` serves the glare effect and may be null for the others. E_FAIL for a null
// picture, a source that is not 32-bit with pixels, an unknown id or a target that cannot be
// sized; E_OUTOFMEMORY when a working picture cannot be had.
HRESULT ApplyEffect(INT id, const double* values, PixImage* source, PixImage* target,
                    GlareCache* glare, const std::u16string& glarePath);

// The sample the resources' thumbnails show: a small landscape drawn in code.
OwnedPicture MakeSamplePicture(INT width, INT height);

}  // namespace fxomat
