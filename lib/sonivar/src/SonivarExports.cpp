// The library's one export: a new audio tempo and pitch filter.
#include <new>

#include "SoundTouchWrapper.h"
#include "base/com/Trace.h"

extern "C" HRESULT CreateSonivar(void** out) {
    try {
        if (!out) return E_POINTER;
        *out = nullptr;
        auto* filter = new (std::nothrow) CSoundTouchWrapper();
        if (!filter) return E_OUTOFMEMORY;
        const HRESULT result = filter->QueryInterface(IID_ISonivar, out);
        if (FAILED(result)) {
            delete filter;
            TraceLine(__FILE__, __LINE__, "SonivarLib::CreateSonivar", u"Failed, return %x",
                      result);
        }
        return result;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}
