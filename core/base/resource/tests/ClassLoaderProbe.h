// What ClassLoaderTest and the module it loads through the class loader share: the probe's class
// identifiers and its one interface.
#pragma once

#include "win/comlite.h"

inline constexpr CLSID CLSID_ClassLoaderProbe = MakeGuid("6F1C2A30-5B7E-4D21-9C3A-0E8B7F5D4A11");
// A class the probe's table entry may name but its factory does not make.
inline constexpr CLSID CLSID_ClassLoaderStranger = MakeGuid("6F1C2A30-5B7E-4D21-9C3A-0E8B7F5D4A12");
inline constexpr IID IID_IProbeValue = MakeGuid("6F1C2A30-5B7E-4D21-9C3A-0E8B7F5D4A20");
// The probe's answer when asked for a class it does not make.
inline constexpr HRESULT PROBE_CLASS_NOT_AVAILABLE = static_cast<HRESULT>(0x80040111u);

struct IProbeValue : IUnknown {
    virtual INT GetValue() = 0;
};
