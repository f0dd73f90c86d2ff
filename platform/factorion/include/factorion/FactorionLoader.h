// The object factory as the libraries and the program reach it: libFactorion.so (over FFmpeg) is
// loaded from the program folder when the first object is made, so that a process that makes none
// never maps FFmpeg and its codecs. The media tools link the library instead.
#pragma once

#include <cstdint>

#include "factorion/Factorion.h"

// JQCreateInstance of the library, loaded at the first call (the window host set before is
// installed in it first). CLASS_E_CLASSNOTAVAILABLE, with `*out` cleared and one trace line, when
// the library cannot be loaded.
HRESULT CreateFactorionObject(const GUID* clsid, IUnknown* outer, uint32_t context, const GUID* iid,
                              void** out);

// FCSetVideoWindowHost without loading the library: the host is installed now when the library
// is loaded, else when it gets loaded. The host must outlive the views made with it.
void SetFactorionWindowHost(IVideoWindowHost* host);
