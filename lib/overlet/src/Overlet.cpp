// The library's exports and entry point: the process-wide sub-picture and photo-frame managers,
// and the start and stop of the image library when the library is loaded and unloaded.
#include "overlet/Overlet.h"

#include "OverletManagers.h"
#include "base/com/LibraryEntry.h"
#include "base/com/Trace.h"
#include "win/guard.h"

namespace {

void StartLibrary() {
    PixStartup();
}

// The managers go first, so that pictures still held by their objects are given back while the
// image library is running. The other order would release them after PixShutdown.
void StopLibrary() {
    overlet::DropManagers();
    PixShutdown();
}

}  // namespace

QUELLARY_LIBRARY_ENTRY(StartLibrary, StopLibrary)

namespace OverletLib {

HRESULT CreateOverletInstance(void** out) {
    const HRESULT result = overlet::HandOutSubPicManager(IID_IMoxResourceMgr, out);
    // Tested before the general failure branch, which would match this code as well. Other
    // failures are traced only when `out` was given; success goes to the debug trace.
    if (result == E_OUTOFMEMORY)
        TRACE_LINE(u"Create SubPicResMgr Instance Failed! Out Of Memory!");
    else if (FAILED(result) && out)
        TRACE_LINE(u"Create SubPicResMgr Instance Failed! ReturnValue: %d !", result);
    else if (SUCCEEDED(result))
        TRACE_DEBUG(u"Create SubPicResMgr Instance Succeed!");
    return result;
}

HRESULT CreatePhotoFrameMgrInstance(void** out) {
    // Follows the same pattern as CreateOverletInstance, and the caller gets the manager's result
    // unchanged in each case.
    const HRESULT result = overlet::HandOutPhotoFrameManager(IID_IMoxResourceMgr, out);
    if (result == E_OUTOFMEMORY)
        TRACE_LINE(u"Create PhotoFrameMgr Instance Failed! Out Of Memory!");
    else if (FAILED(result) && out)
        TRACE_LINE(u"Create PhotoFrameMgr Instance Failed! ReturnValue: %d !", result);
    else if (SUCCEEDED(result))
        TRACE_DEBUG(u"Create PhotoFrameMgr Instance Succeed!");
    return result;
}

}  // namespace OverletLib

extern "C" HRESULT CreateOverletInstance(void** out) {
    // The namespace must be spelled out: the plain name would find this exported function and call
    // it again without end.
    return win::GuardedCall([&] { return OverletLib::CreateOverletInstance(out); });
}

extern "C" HRESULT CreatePhotoFrameMgrInstance(void** out) {
    return win::GuardedCall([&] { return OverletLib::CreatePhotoFrameMgrInstance(out); });
}
