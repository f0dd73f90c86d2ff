// JQCreateInstance: makes the factory's objects from one table of class identifiers.
// FCSetVideoWindowHost installs the window host of the players' views.
#include "AudioProcess.h"
#include "CheckEncParams.h"
#include "DVDBuildHelper.h"
#include "MediaConverter.h"
#include "MediaPlayer.h"
#include "VideoResizer.h"
#include "VideoSlider.h"
#include "VolumeSetting.h"
#include "factorion/Factorion.h"

namespace {

struct FactoryEntry {
    const CLSID& clsid;
    scombase::CUnknown* (*make)();
};

template <class Object>
scombase::CUnknown* Make() {
    return new Object();
}

constexpr FactoryEntry kClasses[] = {
    {CLSID_VideoResizer, &Make<CVideoResizer>},     {CLSID_VideoSlider, &Make<CVideoSlider>},
    {CLSID_AudioProcess, &Make<CAudioProcess>},     {CLSID_VolumeSetting, &Make<CVolumeSetting>},
    {CLSID_MediaConverter, &Make<CMediaConverter>}, {CLSID_CheckEncParams, &Make<CCheckEncParams>},
    {CLSID_MediaPlayer, &Make<CMediaPlayer>},       {CLSID_DVDBuildHelper, &Make<CDVDBuildHelper>},
};

HRESULT CreateInstance(const GUID& clsid, const GUID& iid, void** out) {
    for (const FactoryEntry& entry : kClasses) {
        if (!IsSameGuid(clsid, entry.clsid)) continue;
        // The holder takes the first reference; a refused interface frees the object with it.
        ComPtr<IUnknown> object(entry.make()->GetNonDelegatingUnknown());
        return object->QueryInterface(iid, out);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace

extern "C" FACTORION_API HRESULT JQCreateInstance(const GUID* clsid, IUnknown* outer, uint32_t,
                                                  const GUID* iid, void** out) {
    if (!clsid || !iid || !out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return win::GuardedCall(E_OUTOFMEMORY, [&] { return CreateInstance(*clsid, *iid, out); });
}

extern "C" FACTORION_API void FCSetVideoWindowHost(IVideoWindowHost* host) {
    SetPlayerWindowHost(host);
}
