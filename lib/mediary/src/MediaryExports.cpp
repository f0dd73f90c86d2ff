// The library's one export and its entry point: the image library is started when the library is
// loaded, and the process-wide manager is released when it is unloaded.
#include "AVFileResouorceMgrObj.h"
#include "base/com/LibraryEntry.h"
#include "base/com/ProcessWide.h"
#include "base/com/Trace.h"
#include "mediary/Mediary.h"
#include "pixara/Pixara.h"
#include "win/guard.h"

namespace {

ProcessWide<CAVFileResouorceMgrObj> g_manager;

void StartLibrary() {
    PixStartup();
}

void StopLibrary() {
    g_manager.Release();
}

}  // namespace

QUELLARY_LIBRARY_ENTRY(StartLibrary, StopLibrary)

namespace MediaryLib {

HRESULT CreateAVFileResourceMgrInstance(void** manager) {
    const HRESULT hr = g_manager.HandOut(IID_IMoxResourceMgr, manager);
    if (hr == E_OUTOFMEMORY)
        TRACE_LINE(u"[MediaryLib]-MediaryLib Create Instance Failed! Out Of Memory!");
    else if (SUCCEEDED(hr))
        TRACE_DEBUG(u"Create AVFileResourceMgr Instance Succeed!");
    return hr;
}

}  // namespace MediaryLib

extern "C" HRESULT CreateAVFileResourceMgrInstance(void** manager) {
    return win::GuardedCall([&] { return MediaryLib::CreateAVFileResourceMgrInstance(manager); });
}
