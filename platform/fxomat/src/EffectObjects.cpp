/*
 * Puts the effect formulas behind COM-style objects. The manager makes one resource for each
 * effect id when it is constructed; a resource answers from its EffectSpec and makes separate
 * effect objects, each holding its own parameter values. Setting parameters or a glare path only
 * stores them, and Apply hands them to fxomat::ApplyEffect together with the pictures. Resources
 * and effect objects hold their spec by reference, so the specs must outlive them.
 */
#include "EffectObjects.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/com/Bstr.h"
#include "base/com/FixedText.h"
#include "base/picture/ThumbnailObj.h"
#include "win/guard.h"

namespace {

// A new BSTR of `text` in *out.
HRESULT HandOutText(std::u16string_view text, BSTR* out) {
    if (!out) return E_FAIL;
    Bstr copy(text);
    // Returning here leaves the caller's pointer as it was. On success Detach gives up ownership,
    // and the caller has to free the string.
    if (!copy) return E_OUTOFMEMORY;
    *out = copy.Detach();
    return S_OK;
}

}  // namespace

// --- CFxEffectObj ------------------------------------------------------------------------------

CFxEffectObj::CFxEffectObj(const fxomat::EffectSpec& spec) : m_spec(spec) {
    fxomat::StoreDefaults(m_spec, m_values);
}

HRESULT CFxEffectObj::QueryInterface(REFIID iid, void** out) {
    // Every effect object inherits IGlareEffect, but only the glare admits to it, so callers can
    // recognise the glare by asking for that interface. The casts matter: the two interfaces are
    // separate bases at different addresses, and each needs its own pointer.
    if (m_spec.id == fxomat::kGlare) {
        return AnswerQueryInterface(iid, out,
                                    {{IID_IFxEffect, static_cast<IFxEffect*>(this)},
                                     {IID_IGlareEffect, static_cast<IGlareEffect*>(this)}});
    }
    return AnswerQueryInterface(iid, out, {{IID_IFxEffect, static_cast<IFxEffect*>(this)}});
}

HRESULT CFxEffectObj::GetParams(FxParams* params) {
    if (!params) return E_FAIL;
    *params = FxParams{};
    // Only the effect's own parameters are copied over the zeroed record, so a control value
    // passed to SetParams reads back as 0.
    std::copy_n(m_values, m_spec.paramCount, params->value);
    return S_OK;
}

HRESULT CFxEffectObj::GetParamCount(INT* count) {
    if (!count) return E_FAIL;
    *count = m_spec.paramCount;
    return S_OK;
}

HRESULT CFxEffectObj::GetParamInfo(INT index, FxParamInfo* info) {
    if (!info) return E_FAIL;
    // Checked before anything is written, which keeps the record untouched on failure, and before
    // the cast, which would turn a negative index into a huge one.
    if (index < 0 || index >= m_spec.paramCount) return E_INVALIDARG;
    const fxomat::ParamSpec& param = m_spec.params[static_cast<std::size_t>(index)];
    StoreFixedText(param.name, info->name, std::size(info->name));
    info->min = param.min;
    info->max = param.max;
    info->defaultValue = param.defaultValue;
    return S_OK;
}

HRESULT CFxEffectObj::SetParams(const FxParams* params) {
    if (!params) return E_FAIL;
    for (INT k = 0; k < m_spec.paramCount; ++k) {
        const fxomat::ParamSpec& param = m_spec.params[static_cast<std::size_t>(k)];
        const double value = params->value[k];
        // NaN is sorted out first because its comparisons are all false: std::clamp would hand it
        // back unchanged and it would reach the formulas.
        m_values[k] =
            std::isnan(value) ? param.defaultValue : std::clamp(value, param.min, param.max);
    }
    return S_OK;
}

HRESULT CFxEffectObj::Apply(PixImage* source, PixImage* target) {
    return win::GuardedCall([&] {
        // The cache member goes in by pointer, so what one application leaves in it is there for
        // the next.
        return fxomat::ApplyEffect(m_spec.id, m_values, source, target, &m_glare, m_glarePath);
    });
}

HRESULT CFxEffectObj::ReleaseCache() {
    // The parameter values and the glare path stay, so the object can be applied again afterwards.
    m_glare.Drop();
    return S_OK;
}

HRESULT CFxEffectObj::SetGlarePath(LPCWSTR path) {
    if (!path) return E_FAIL;
    return win::GuardedCall([&] {
        // The text is copied, so the caller's buffer need not outlive the call. The copy allocates
        // and can throw, which is why it runs inside the guarded call.
        m_glarePath = path;
        return S_OK;
    });
}

HRESULT CFxEffectObj::GetGlarePath(BSTR* path) {
    return HandOutText(m_glarePath, path);
}

// --- CEffectResourceObj ------------------------------------------------------------------------

HRESULT CEffectResourceObj::QueryInterface(REFIID iid, void** out) {
    // IEffectResource derives from IMoxResource, so this one pointer serves both ids below.
    IEffectResource* resource = this;
    if (m_spec.id == fxomat::kGlare) {
        return AnswerQueryInterface(iid, out,
                                    {{IID_IEffectResource, resource},
                                     {IID_IMoxResource, resource},
                                     {IID_IGlareEffect, static_cast<IGlareEffect*>(this)}});
    }
    return AnswerQueryInterface(iid, out,
                                {{IID_IEffectResource, resource}, {IID_IMoxResource, resource}});
}

HRESULT CEffectResourceObj::SetName(LPCWSTR) {
    return E_FAIL;
}

HRESULT CEffectResourceObj::GetName(BSTR* name) {
    return HandOutText(m_spec.name, name);
}

HRESULT CEffectResourceObj::GetType(INT* type) {
    if (!type) return E_FAIL;
    *type = kEffectResourceType;
    return S_OK;
}

HRESULT CEffectResourceObj::GetThumbnail(IThumbnail** thumbnail) {
    if (!thumbnail) return E_FAIL;
    *thumbnail = nullptr;
    // The out-pointer is already cleared, so every failure inside leaves the caller with null.
    return win::GuardedCall([&]() -> HRESULT {
        OwnedPicture sample = fxomat::MakeSamplePicture(kThumbWidth, kThumbHeight);
        OwnedPicture shown(PixCreate());
        if (!sample || !shown) return E_OUTOFMEMORY;
        double defaults[fxomat::kMaxParams];
        fxomat::StoreDefaults(m_spec, defaults);
        // Parameters and cache are local to the call. The resource itself stays unchanged, and
        // effect objects made from it have no influence on the thumbnail.
        fxomat::GlareCache shine;
        const HRESULT applied =
            fxomat::ApplyEffect(m_spec.id, defaults, sample.get(), shown.get(), &shine, u"");
        if (FAILED(applied)) return applied;
        // The ComPtr holds a reference of its own, so a failure further down frees the thumbnail.
        // The AddRef at the end is the caller's reference and outlasts the ComPtr.
        ComPtr<CThumbnailObj> made(new (std::nothrow) CThumbnailObj(kThumbWidth, kThumbHeight));
        if (!made) return E_OUTOFMEMORY;
        const HRESULT set = made->SetFromBitmap(PixHeader(shown.get()), PixBits(shown.get()));
        if (FAILED(set)) return set;
        *thumbnail = made.Get();
        (*thumbnail)->AddRef();
        return S_OK;
    });
}

HRESULT CEffectResourceObj::CreateMediaStream(IMediaStream**, IMediaStream**) {
    return E_NOTIMPL;
}

HRESULT CEffectResourceObj::GetEffectGuid(BSTR* guid) {
    return HandOutText(m_spec.guid, guid);
}

HRESULT CEffectResourceObj::GetEffectId(INT* id) {
    if (!id) return E_FAIL;
    *id = m_spec.id;
    return S_OK;
}

HRESULT CEffectResourceObj::CreateEffect(IFxEffect** effect) {
    if (!effect) return E_FAIL;
    *effect = nullptr;
    auto* made = new (std::nothrow) CFxEffectObj(m_spec);
    if (!made) return E_OUTOFMEMORY;
    // A new object carries no reference yet; this one belongs to the caller, whose final Release
    // destroys the effect.
    made->AddRef();
    *effect = made;
    return S_OK;
}

// --- CEffectMgrObj -----------------------------------------------------------------------------

CEffectMgrObj::CEffectMgrObj() {
    // Ids start at 1 and list indexes at 0, so index 0 holds id 1. The result of FindEffect is
    // dereferenced unchecked: every id up to kEffectCount must have a spec.
    for (INT id = 1; id <= fxomat::kEffectCount; ++id) {
        m_resources.emplace_back(new CEffectResourceObj(*fxomat::FindEffect(id)));
    }
}

HRESULT CEffectMgrObj::QueryInterface(REFIID iid, void** out) {
    return AnswerQueryInterface(iid, out, {{IID_IMoxResourceMgr, this}});
}

HRESULT CEffectMgrObj::Initialize(LPCWSTR folder) {
    // The folder is only tested for null and not read, since the constructor has already filled
    // the list.
    return folder ? S_OK : E_FAIL;
}

HRESULT CEffectMgrObj::Clear() {
    return S_OK;
}

HRESULT CEffectMgrObj::GetCount(INT* count) {
    if (!count) return E_FAIL;
    *count = static_cast<INT>(m_resources.size());
    return S_OK;
}

HRESULT CEffectMgrObj::GetResource(INT index, IMoxResource** resource) {
    if (!resource) return E_POINTER;
    *resource = nullptr;
    // The sign is tested first, because a negative index cast to an unsigned type would no longer
    // look negative.
    if (index < 0 || static_cast<std::size_t>(index) >= m_resources.size()) return E_INVALIDARG;
    // QueryInterface both stores the pointer and adds the caller's reference, so no AddRef is
    // needed here.
    return m_resources[static_cast<std::size_t>(index)]->QueryInterface(
        IID_IMoxResource, reinterpret_cast<void**>(resource));
}

HRESULT CEffectMgrObj::GetType(INT* type) {
    if (!type) return E_FAIL;
    *type = RESMGR_EFFECTS;
    return S_OK;
}
