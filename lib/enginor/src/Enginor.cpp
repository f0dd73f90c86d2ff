// The library's two exports: the edit service and the mark of a template load.
#include "enginor/Enginor.h"

#include <new>

#include "EditServiceObj.h"
#include "win/guard.h"

extern "C" HRESULT EngCreateEditService(IEditService** service) {
    if (!service) return E_POINTER;
    return win::GuardedCall([&] {
        *service = nullptr;
        auto* made = new (std::nothrow) CEditServiceObj;
        if (!made) return E_OUTOFMEMORY;
        return made->NonDelegatingQueryInterface(IID_IEditService,
                                                 reinterpret_cast<void**>(service));
    });
}

extern "C" HRESULT EngSetTemplateLoading(INT loading) {
    SetTemplateLoading(loading != 0);
    return S_OK;
}
