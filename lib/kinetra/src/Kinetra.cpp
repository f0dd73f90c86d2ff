// The library's export and entry point: the process-wide motion manager, and the start and stop
// of the image library when the library is loaded and unloaded.
#include "kinetra/Kinetra.h"

#include "MotionResMgrObj.h"
#include "base/com/LibraryEntry.h"
#include "base/com/ProcessWide.h"
#include "base/com/Trace.h"
#include "win/guard.h"

namespace {

ProcessWide<CMotionResMgrObj> g_manager;

void StartLibrary() {
    PixStartup();
}

void StopLibrary() {
    g_manager.Release();
    PixShutdown();
}

}  // namespace

QUELLARY_LIBRARY_ENTRY(StartLibrary, StopLibrary)

namespace KinetraLib {

HRESULT CreateMotionResMgrInstance(void** out) {
    const HRESULT result = g_manager.HandOut(IID_IMoxResourceMgr, out);
    if (result == E_OUTOFMEMORY)
        TRACE_LINE(u"Create MotionResMgr Instance Failed! Out of Memory!");
    else if (FAILED(result) && out)
        TRACE_LINE(u"Create MotionResMgr Instance Failed! QueryInterface failed!");
    else if (SUCCEEDED(result))
        TRACE_DEBUG(u"Create MotionResMgr Instance Succeeded!");
    return result;
}

}  // namespace KinetraLib

extern "C" HRESULT CreateMotionResMgrInstance(void** out) {
    return win::GuardedCall([&] { return KinetraLib::CreateMotionResMgrInstance(out); });
}
