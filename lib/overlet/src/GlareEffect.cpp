/*
 * Creates a glare effect through the effect manager, reads its picture path back and applies it to
 * a frame. CreateGlareEffect hands out an effect that already holds its path, and the other two
 * functions take that object. No state is kept here between calls: the caller's frame index
 * decides whether parameters are set.
 */
#include "GlareEffect.h"

#include <algorithm>
#include <iterator>

#include "base/com/Bstr.h"
#include "fxomat/Fxomat.h"

namespace {

constexpr INT kFirstFramesWithParameters = 2;

// The effect's parameters at their defaults, with the control value after them.
HRESULT SetDefaultParameters(IFxEffect* effect, double control) {
    INT count = 0;
    FxParams params{};
    HRESULT result = effect->GetParamCount(&count);
    if (SUCCEEDED(result)) result = effect->GetParams(&params);
    if (FAILED(result)) return result;
    // The control value goes right behind the effect's own parameters: with a count of 3, value[0]
    // to value[2] take defaults and value[3] the control. The cap keeps that write inside the
    // array.
    const INT last = std::min<INT>(count, static_cast<INT>(std::size(params.value)) - 1);
    for (INT k = 0; k < last; ++k) {
        FxParamInfo info{};
        if (SUCCEEDED(effect->GetParamInfo(k, &info))) params.value[k] = info.defaultValue;
    }
    params.value[last] = control;
    return effect->SetParams(&params);
}

}  // namespace

HRESULT CreateGlareEffect(LPCWSTR path, ComPtr<IFxEffect>& effect) {
    effect.Reset();
    ComPtr<IMoxResourceMgr> manager;
    if (FAILED(CreateEffectMgrInstance(manager.PutVoid()))) return E_FAIL;
    INT count = 0;
    manager->GetCount(&count);
    for (INT index = 0; index < count; ++index) {
        ComPtr<IMoxResource> resource;
        ComPtr<IGlareEffect> glare;
        ComPtr<IEffectResource> effectResource;
        if (FAILED(manager->GetResource(index, resource.Put())) ||
            FAILED(resource.As(IID_IGlareEffect, glare)))
            continue;
        // The search ends at this resource: a failure from here on is returned, and no later
        // resource is tried.
        ComPtr<IFxEffect> made;
        ComPtr<IGlareEffect> madeGlare;
        if (FAILED(resource.As(IID_IEffectResource, effectResource)) ||
            FAILED(effectResource->CreateEffect(made.Put())) ||
            FAILED(made.As(IID_IGlareEffect, madeGlare)))
            return E_FAIL;
        const HRESULT result = madeGlare->SetGlarePath(path);
        if (SUCCEEDED(result)) effect = made;
        return result;
    }
    return E_FAIL;
}

std::u16string GlarePathOf(IFxEffect* effect) {
    ComPtr<IGlareEffect> glare;
    Bstr path;
    if (!effect || FAILED(effect->QueryInterface(IID_IGlareEffect, glare.PutVoid())) ||
        FAILED(glare->GetGlarePath(path.Put())))
        return {};
    return path.Text();
}

HRESULT ApplyGlare(IFxEffect* effect, PixImage* source, PixImage* target, INT index) {
    if (!effect || !source || !target) return E_FAIL;
    const bool firstFrames = index < kFirstFramesWithParameters;
    // The result is dropped, so the glare is still applied when its parameters cannot be set.
    if (firstFrames) SetDefaultParameters(effect, 1.0);
    const HRESULT result = effect->Apply(source, target);
    if (firstFrames) SetDefaultParameters(effect, -1.0);
    return result;
}
