// The library's export: the process-wide resource library root.
#include "asseta/Asseta.h"

#include "MoxResourceLibObj.h"
#include "base/com/LibraryEntry.h"
#include "base/com/ProcessWide.h"
#include "win/guard.h"

namespace {

ProcessWide<CMoxResourceLibObj> g_root;

void OnLoad() {}

void OnUnload() {
    g_root.Release();
}

}  // namespace

QUELLARY_LIBRARY_ENTRY(OnLoad, OnUnload)

extern "C" HRESULT CreateMoxResourceLibInstance(void** out) {
    // Callers bind this by its C name, so no exception may leave it: GuardedCall turns one into an
    // HRESULT, std::bad_alloc into E_OUTOFMEMORY.
    return win::GuardedCall([&] { return g_root.HandOut(IID_IMoxResourceLib, out); });
}
