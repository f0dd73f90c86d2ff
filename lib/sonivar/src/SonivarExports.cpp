// The library's one export: a new audio tempo and pitch filter.
#include <new>

#include "SoundTouchWrapper.h"
#include "base/com/Trace.h"
#include "win/guard.h"

// Making the filter can fail only for want of memory (its processor allocates as it is made), so
// any exception answers E_OUTOFMEMORY.
extern "C" HRESULT CreateSonivar(void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return win::GuardedCall(E_OUTOFMEMORY, [&] {
        auto* filter = new (std::nothrow) CSoundTouchWrapper();
        if (!filter) return E_OUTOFMEMORY;
        const HRESULT result = filter->QueryInterface(IID_ISonivar, out);
        if (FAILED(result)) {
            delete filter;
            TraceLine(__FILE__, __LINE__, "SonivarLib::CreateSonivar", u"Failed, return %x",
                      result);
        }
        return result;
    });
}
