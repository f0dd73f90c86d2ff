// The library's export and entry point: the process-wide effect manager, and the start and stop
// of the image library when the library is loaded and unloaded.
#include "fxomat/Fxomat.h"

#include "EffectObjects.h"
#include "base/com/LibraryEntry.h"
#include "base/com/ProcessWide.h"
#include "win/guard.h"

namespace {

ProcessWide<CEffectMgrObj> g_effectManager;

void OnLoad() {
    PixStartup();
}

void OnUnload() {
    g_effectManager.Release();
    PixShutdown();
}

}  // namespace

QUELLARY_LIBRARY_ENTRY(OnLoad, OnUnload)

extern "C" HRESULT CreateEffectMgrInstance(void** out) {
    return win::GuardedCall([&] { return g_effectManager.HandOut(IID_IMoxResourceMgr, out); });
}
