// The library's one export and its entry point: the image library is started when the library is
// loaded, and the process-wide manager is released when it is unloaded.
#include <new>

#include "AVFileResouorceMgrObj.h"
#include "base/com/LibraryEntry.h"
#include "base/com/Trace.h"
#include "mediary/Mediary.h"
#include "pixara/Pixara.h"
#include "win/guard.h"

namespace {

// The library's own reference to the process-wide manager. A plain pointer rather than a holder:
// the unload hook releases it, never a static destructor whose order against that hook is not
// fixed.
CAVFileResouorceMgrObj* g_manager = nullptr;

void StartLibrary() {
    PixStartup();
}

void StopLibrary() {
    if (g_manager) g_manager->Release();
    g_manager = nullptr;
}

}  // namespace

QUELLARY_LIBRARY_ENTRY(StartLibrary, StopLibrary)

namespace MediaryLib {

HRESULT CreateAVFileResourceMgrInstance(void** manager) {
    if (!manager) return E_POINTER;
    if (!g_manager) {
        g_manager = new (std::nothrow) CAVFileResouorceMgrObj;
        if (!g_manager) {
            TRACE_LINE(u"[MediaryLib]-MediaryLib Create Instance Failed! Out Of Memory!");
            return E_OUTOFMEMORY;
        }
        g_manager->AddRef();
    }
    const HRESULT hr = g_manager->QueryInterface(IID_IMoxResourceMgr, manager);
    if (SUCCEEDED(hr)) TRACE_LINE(u"Create AVFileResourceMgr Instance Succeed!");
    return hr;
}

}  // namespace MediaryLib

extern "C" HRESULT CreateAVFileResourceMgrInstance(void** manager) {
    return win::GuardedCall([&] { return MediaryLib::CreateAVFileResourceMgrInstance(manager); });
}
