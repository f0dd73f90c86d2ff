// The effect manager's interfaces and records. The manager lists the picture effects; each
// resource makes effect objects, and an effect object turns a source picture into a target
// picture with its parameter record. The sub-picture library takes the glare effect from here.
#pragma once

#include <cstddef>

#include "base/resource/ResourceInterfaces.h"
#include "pixara/Pixara.h"
#include "win/comlite.h"

inline constexpr IID IID_IEffectResource = MakeGuid("D1D6BA88-A76C-420F-B903-31234B141B81");
inline constexpr IID IID_IFxEffect = MakeGuid("D5E6637B-05AC-429F-AE5B-7BF1470B9EDB");
inline constexpr IID IID_IGlareEffect = MakeGuid("4DAFA842-530D-45EA-B112-16223080BE24");

// The resource type code of an effect resource (GetType).
inline constexpr INT kEffectResourceType = 3;

// An effect's parameter values, value[k] for parameter k. The value one past the last parameter
// (value[count]) is a control value callers may set (1.0 before first applications, -1.0 after);
// the effects ignore it. The effects have at most 15 parameters, so it is always in the record.
struct FxParams {
    double value[16];
};
static_assert(sizeof(FxParams) == 128);

// The description of one parameter: its name (zero-terminated), range and default.
struct FxParamInfo {
    WCHAR name[32];
    double min;
    double max;
    double defaultValue;
};
static_assert(sizeof(FxParamInfo) == 88);
static_assert(offsetof(FxParamInfo, min) == 64);

// One effect object, made by its resource with the default parameters. Used by one thread at a
// time. Slots 3-8, 10 and 12 answer E_NOTIMPL.
struct IFxEffect : IUnknown {
    virtual HRESULT Unused3() = 0;
    virtual HRESULT Unused4() = 0;
    virtual HRESULT Unused5() = 0;
    virtual HRESULT Unused6() = 0;
    virtual HRESULT Unused7() = 0;
    virtual HRESULT Unused8() = 0;
    // Copies the current values into the record (every value past the parameters 0). E_FAIL for
    // null.
    virtual HRESULT GetParams(FxParams* params) = 0;
    virtual HRESULT Unused10() = 0;
    virtual HRESULT GetParamCount(INT* count) = 0;  // E_FAIL for null
    virtual HRESULT Unused12() = 0;
    // The description of parameter `index`. E_FAIL for null, E_INVALIDARG for an index outside
    // 0..count-1 (the record is then left as it was).
    virtual HRESULT GetParamInfo(INT index, FxParamInfo* info) = 0;
    // Takes the parameter values, each clamped into its range (NaN gives the default); the
    // control value and the values past it are ignored. E_FAIL for null.
    virtual HRESULT SetParams(const FxParams* params) = 0;
    // The target becomes the source with the effect applied: a 32-bit picture of the source's
    // size, the source's alpha kept; the source is not changed (it may be the target). E_FAIL for
    // a null picture, a source that is not a 32-bit picture with pixels, or a target that cannot
    // be sized.
    virtual HRESULT Apply(PixImage* source, PixImage* target) = 0;
    // Drops what the effect keeps between applications (the glare's scaled picture); S_OK.
    virtual HRESULT ReleaseCache() = 0;
};

// The glare's picture file. The glare resource answers this interface with E_NOTIMPL in both
// slots; its effect objects keep the path.
struct IGlareEffect : IUnknown {
    // Keeps the path text, empty included. E_FAIL only for null: a file that is missing or does
    // not load is not read here, and the effect draws its built-in shine instead.
    virtual HRESULT SetGlarePath(LPCWSTR path) = 0;
    // A new BSTR with the kept text (empty when none was set). E_FAIL for null.
    virtual HRESULT GetGlarePath(BSTR* path) = 0;
};

// One entry of the manager's list. Slots 3-7 as IMoxResource: SetName E_FAIL (the names are
// fixed), GetName the effect's name, GetType kEffectResourceType, GetThumbnail an 80 x 60
// thumbnail of the effect applied to a sample picture drawn in code, CreateMediaStream E_NOTIMPL.
struct IEffectResource : IMoxResource {
    // A new BSTR with the effect's fixed GUID text ("{...}"). E_FAIL for null.
    virtual HRESULT GetEffectGuid(BSTR* guid) = 0;
    virtual HRESULT GetEffectId(INT* id) = 0;  // 1..8 in list order; E_FAIL for null
    // A new effect object with the default parameters and one reference for the caller. E_FAIL
    // for null, E_OUTOFMEMORY.
    virtual HRESULT CreateEffect(IFxEffect** effect) = 0;
};
