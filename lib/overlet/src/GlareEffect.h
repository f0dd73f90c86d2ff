// The glare of a sub-picture: an effect object of the effect manager (Fxomat) that blends a glare
// picture over the sub-picture, made from the manager's first resource that answers
// IGlareEffect, and applied with its default parameters.
#pragma once

#include <string>

#include "base/com/ComPtr.h"
#include "fxomat/EffectInterfaces.h"

// A new glare effect holding `path` into `effect`; E_FAIL when the effect manager has no glare,
// else the result of giving it the path (`effect` stays empty on failure).
HRESULT CreateGlareEffect(LPCWSTR path, ComPtr<IFxEffect>& effect);

// The glare's picture path; empty without one.
std::u16string GlarePathOf(IFxEffect* effect);

// `target` becomes `source` with the glare applied for frame `index`. The first two frames set
// the effect's parameters to their defaults first, with the control value after them 1.0 before
// and -1.0 after the application. E_FAIL for a null picture.
HRESULT ApplyGlare(IFxEffect* effect, PixImage* source, PixImage* target, INT index);
