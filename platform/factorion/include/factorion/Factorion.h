// Factorion, the object factory: it makes the player, the converter, the audio and video stages
// and the DVD helper by class identifier. The program and the editing engine call it to build
// their output and preview chains (the stage interfaces are in factorion/StageInterfaces.h, the
// converter's in factorion/ConverterInterfaces.h, the DVD helper's in factorion/DVDInterfaces.h).
//
// The original library exported its one function by ordinal; here it is exported by name:
//
//   ordinal 1 -> JQCreateInstance
#pragma once

#include "win/comlite.h"

struct IVideoWindowHost;

#define FACTORION_API __attribute__((visibility("default")))

inline constexpr CLSID CLSID_VideoResizer = MakeGuid("FC2C8098-6C82-492A-926C-CBB964D12D3F");
inline constexpr CLSID CLSID_VideoSlider = MakeGuid("315AB12E-ABFB-4327-A38A-2B0B886DF849");
inline constexpr CLSID CLSID_AudioProcess = MakeGuid("C1242906-5995-4ED4-B1AB-9FAEE1CFCCE7");
inline constexpr CLSID CLSID_VolumeSetting = MakeGuid("E2737827-E04A-4969-AABB-BADBD0CFE40F");
// The converter answers IMediaConverter, IVideoInput and IAudioInput; the parameter check
// answers ICheckEncParams (factorion/ConverterInterfaces.h).
inline constexpr CLSID CLSID_MediaConverter = MakeGuid("7E55D7F9-454A-4D4C-BD2D-8FEC187B657F");
inline constexpr CLSID CLSID_CheckEncParams = MakeGuid("F1EB87E5-6940-42B6-B4CE-208AA7690020");
// The player answers IMediaPlayer and IAudioInput (factorion/PlayerInterfaces.h).
inline constexpr CLSID CLSID_MediaPlayer = MakeGuid("6487969C-8280-4371-B037-6FDD91321A3E");
// The DVD helper answers IDVDBuildHelper (factorion/DVDInterfaces.h).
inline constexpr CLSID CLSID_DVDBuildHelper = MakeGuid("A32D3037-CC0B-44B9-AE81-6C9F0C8BA553");

inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111);

extern "C" {

// A new object of class `clsid` with its `iid` interface in `*out`, one reference for the caller;
// every call makes a new object. E_POINTER for a null clsid, iid or out; CLASS_E_NOAGGREGATION
// for a non-null `outer` (no class can be aggregated); CLASS_E_CLASSNOTAVAILABLE for a class this
// library does not make; E_NOINTERFACE when the object lacks `iid`, with `*out` null. `context`
// is not interpreted.
FACTORION_API HRESULT JQCreateInstance(const GUID* clsid, IUnknown* outer, uint32_t context,
                                       const GUID* iid, void** out);

// Installs the window host the players' views make their frame windows with (null removes it).
// Views made before keep the host they were made with; the host must outlive them.
FACTORION_API void FCSetVideoWindowHost(IVideoWindowHost* host);
}
