// The manager's objects: CFxEffectObj, one effect with its parameter values (and, for the glare,
// its picture path and cached picture); CEffectResourceObj, one entry of the fixed list; and
// CEffectMgrObj, the list. All count plainly: an effect object is used by one thread at a time;
// the manager and its resources hold no state that changes after they are made.
#pragma once

#include <string>
#include <vector>

#include "Effects.h"
#include "base/com/BaseObject.h"
#include "base/com/ComPtr.h"
#include "fxomat/EffectInterfaces.h"

class CFxEffectObj : public IFxEffect, public IGlareEffect, public CBaseObject {
public:
    explicit CFxEffectObj(const fxomat::EffectSpec& spec);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    HRESULT Unused3() override { return E_NOTIMPL; }
    HRESULT Unused4() override { return E_NOTIMPL; }
    HRESULT Unused5() override { return E_NOTIMPL; }
    HRESULT Unused6() override { return E_NOTIMPL; }
    HRESULT Unused7() override { return E_NOTIMPL; }
    HRESULT Unused8() override { return E_NOTIMPL; }
    HRESULT GetParams(FxParams* params) override;
    HRESULT Unused10() override { return E_NOTIMPL; }
    HRESULT GetParamCount(INT* count) override;
    HRESULT Unused12() override { return E_NOTIMPL; }
    HRESULT GetParamInfo(INT index, FxParamInfo* info) override;
    HRESULT SetParams(const FxParams* params) override;
    HRESULT Apply(PixImage* source, PixImage* target) override;
    HRESULT ReleaseCache() override;

    HRESULT SetGlarePath(LPCWSTR path) override;
    HRESULT GetGlarePath(BSTR* path) override;

private:
    const fxomat::EffectSpec& m_spec;
    double m_values[fxomat::kMaxParams] = {};
    std::u16string m_glarePath;
    fxomat::GlareCache m_glare;
};

class CEffectResourceObj : public IEffectResource, public IGlareEffect, public CBaseObject {
public:
    explicit CEffectResourceObj(const fxomat::EffectSpec& spec) : m_spec(spec) {}

    static constexpr INT kThumbWidth = 80;
    static constexpr INT kThumbHeight = 60;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    HRESULT SetName(LPCWSTR name) override;
    HRESULT GetName(BSTR* name) override;
    HRESULT GetType(INT* type) override;
    // A new thumbnail on every call, so that callers on different threads never share one.
    HRESULT GetThumbnail(IThumbnail** thumbnail) override;
    HRESULT CreateMediaStream(IMediaStream** out, IMediaStream** audio) override;
    HRESULT GetEffectGuid(BSTR* guid) override;
    HRESULT GetEffectId(INT* id) override;
    HRESULT CreateEffect(IFxEffect** effect) override;

    HRESULT SetGlarePath(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT GetGlarePath(BSTR*) override { return E_NOTIMPL; }

private:
    const fxomat::EffectSpec& m_spec;
};

class CEffectMgrObj : public IMoxResourceMgr, public CBaseObject {
public:
    CEffectMgrObj();

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    HRESULT Initialize(LPCWSTR folder) override;
    HRESULT Clear() override;
    HRESULT GetCount(INT* count) override;
    HRESULT GetResource(INT index, IMoxResource** resource) override;
    HRESULT GetType(INT* type) override;

private:
    std::vector<ComPtr<CEffectResourceObj>> m_resources;
};
