// The exported create functions of the font and title renderer. Making an object can fail only
// for want of memory, so any exception while one is made answers E_OUTOFMEMORY.
#include "glyphos/Glyphos.h"

#include <new>

#include "Glyphos.h"
#include "TitleManager.h"
#include "journa/Journa.h"
#include "win/guard.h"

extern "C" {

HRESULT CreateTitleManager(ITitleManager** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return win::GuardedCall(E_OUTOFMEMORY, [&] {
        auto* manager = new (std::nothrow) CTitleManager;
        if (!manager) {
            WriteTrace(u"%s", u"[Glyphos]-TitleManager Create Instance Failed! Out Of Memory!");
            return E_OUTOFMEMORY;
        }
        const HRESULT hr =
            manager->QueryInterface(IID_ITitleManager, reinterpret_cast<void**>(out));
        if (FAILED(hr)) {
            delete manager;
            WriteTrace(u"[Glyphos]-TitleManager Create Instance Failed! ReturnValue: %d !", hr);
        }
        return hr;
    });
}

HRESULT GetFontLibrary(IFontLibrary** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return win::GuardedCall(E_OUTOFMEMORY, [&] {
        CGlyphos* library = CGlyphos::Instance();
        if (!library) return E_OUTOFMEMORY;
        *out = library;
        return S_OK;
    });
}
}
