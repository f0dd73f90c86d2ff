// The library's export and entry point: the process-wide effect manager, and the start and stop
// of the image library when the library is loaded and unloaded.
#include "fxomat/Fxomat.h"

#include <mutex>
#include <new>

#include "EffectObjects.h"
#include "base/com/LibraryEntry.h"
#include "win/guard.h"

namespace {

// Made on first use and kept, with a reference of the slot's own, until the library is
// unloaded; the unload hook releases it (never a static destructor, whose order against the hook
// is not fixed).
CEffectMgrObj* g_effectManager = nullptr;

std::mutex& ManagerLock() {
    static auto* lock = new std::mutex;  // never destroyed: the unload hook still takes it
    return *lock;
}

void OnLoad() {
    PixStartup();
}

void OnUnload() {
    {
        std::lock_guard<std::mutex> hold(ManagerLock());
        if (g_effectManager) g_effectManager->Release();
        g_effectManager = nullptr;
    }
    PixShutdown();
}

HRESULT HandOutManager(void** out) {
    if (!out) return E_POINTER;
    std::lock_guard<std::mutex> hold(ManagerLock());
    if (!g_effectManager) {
        auto* made = new (std::nothrow) CEffectMgrObj;
        if (!made) return E_OUTOFMEMORY;
        made->AddRef();
        g_effectManager = made;
    }
    return g_effectManager->QueryInterface(IID_IMoxResourceMgr, out);
}

}  // namespace

QUELLARY_LIBRARY_ENTRY(OnLoad, OnUnload)

extern "C" HRESULT CreateEffectMgrInstance(void** out) {
    return win::GuardedCall([&] { return HandOutManager(out); });
}
