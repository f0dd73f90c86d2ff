// The library's one export.
#include "HubrixObj.h"
#include "win/guard.h"

// Makes the service and hands out the reference QueryInterface takes; the output is null when the
// object cannot be made.
extern "C" HUBRIX_API HRESULT CreateKQServiceInstance(IHubrix** hubrix) {
    if (!hubrix) return E_FAIL;
    *hubrix = nullptr;
    return win::GuardedCall([&] {
        ComPtr<CHubrixObj> made = CHubrixObj::Create();
        if (!made) return E_FAIL;
        return made->QueryInterface(IID_IHubrix, reinterpret_cast<void**>(hubrix));
    });
}
