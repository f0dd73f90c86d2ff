// The library's export and entry point: the process-wide motion manager, and the start and stop
// of the image library when the library is loaded and unloaded.
#include "kinetra/Kinetra.h"

#include <mutex>
#include <new>

#include "MotionResMgrObj.h"
#include "base/com/LibraryEntry.h"
#include "base/com/Trace.h"
#include "win/guard.h"

namespace {

// The slot holds a reference of its own, so the manager lives until the library is unloaded
// even when every caller has released it, and the slot never names a destroyed manager. A plain
// pointer rather than a holder: the unload hook releases it, never a static destructor whose
// order against that hook is not fixed.
CMotionResMgrObj* g_manager = nullptr;

std::mutex& SlotLock() {
    static auto* lock = new std::mutex;  // never destroyed: the unload may still need it
    return *lock;
}

void StartLibrary() {
    PixStartup();
}

void StopLibrary() {
    {
        std::lock_guard<std::mutex> guard(SlotLock());
        if (g_manager) g_manager->Release();
        g_manager = nullptr;
    }
    PixShutdown();
}

}  // namespace

QUELLARY_LIBRARY_ENTRY(StartLibrary, StopLibrary)

namespace KinetraLib {

HRESULT CreateMotionResMgrInstance(void** out) {
    if (!out) return E_POINTER;
    std::lock_guard<std::mutex> guard(SlotLock());
    if (!g_manager) {
        g_manager = new (std::nothrow) CMotionResMgrObj;
        if (!g_manager) {
            TRACE_LINE(u"Create MotionResMgr Instance Failed! Out of Memory!");
            return E_OUTOFMEMORY;
        }
        g_manager->AddRef();
    }
    const HRESULT result = g_manager->QueryInterface(IID_IMoxResourceMgr, out);
    if (FAILED(result)) {
        g_manager->Release();
        g_manager = nullptr;
        TRACE_LINE(u"Create MotionResMgr Instance Failed! QueryInterface failed!");
        return result;
    }
    TRACE_LINE(u"Create MotionResMgr Instance Succeeded!");
    return S_OK;
}

}  // namespace KinetraLib

extern "C" HRESULT CreateMotionResMgrInstance(void** out) {
    return win::GuardedCall([&] { return KinetraLib::CreateMotionResMgrInstance(out); });
}
