// Fxomat, the effect manager: a fixed list of eight picture effects (ids 1-8: Greyscale, Sepia,
// Soften, Sharpen, Brighten, Vignette, Old film, Glare), each a resource that makes effect
// objects. The effect manager is this system's own design: its effects, parameters, formulas,
// GUID texts and sample picture are chosen here; its callers rely only on the interfaces of
// fxomat/EffectInterfaces.h.
//
// Loading the library starts the image library; unloading it stops the image library again.
#pragma once

#include "fxomat/EffectInterfaces.h"

#define FXOMAT_API __attribute__((visibility("default")))

extern "C" {

// The process-wide effect manager as IMoxResourceMgr (type 3), with one reference for the
// caller; every call answers the same manager. Its GetResource answers E_POINTER for a null
// out-pointer and E_INVALIDARG, with the out-pointer cleared, for an index outside the list;
// Initialize refuses null with E_FAIL and otherwise has nothing to load; Clear keeps the fixed
// list. E_POINTER for a null out-pointer.
FXOMAT_API HRESULT CreateEffectMgrInstance(void** out);
}
