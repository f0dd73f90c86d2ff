// The library's export and entry point: a new caption manager per call, and the start and stop
// of the image library when the library is loaded and unloaded.
#include "scrivel/Scrivel.h"

#include <new>

#include "CaptionMgrObj.h"
#include "base/com/LibraryEntry.h"
#include "base/com/Trace.h"
#include "win/guard.h"

namespace {

void StartLibrary() {
    PixStartup();
}

void StopLibrary() {
    PixShutdown();
}

}  // namespace

QUELLARY_LIBRARY_ENTRY(StartLibrary, StopLibrary)

namespace ScrivelLib {

HRESULT CreateScrivelInstance(void** out) {
    if (!out) return E_POINTER;
    auto* manager = new (std::nothrow) CCaptionMgrObj;
    if (!manager) {
        TRACE_LINE(u"Create Scrivel Instance Failed! Out Of Memory!");
        return E_OUTOFMEMORY;
    }
    ComPtr<IScrivel> holder(static_cast<IScrivel*>(manager));
    const HRESULT result = holder->QueryInterface(IID_IScrivel, out);
    if (FAILED(result)) {
        TRACE_LINE(u"Create Scrivel Instance Failed! ReturnValue: %d !", result);
        return result;
    }
    TRACE_DEBUG(u"Create Scrivel Instance Succeed!");
    return S_OK;
}

}  // namespace ScrivelLib

extern "C" HRESULT CreateScrivelInstance(void** out) {
    return win::GuardedCall([&] { return ScrivelLib::CreateScrivelInstance(out); });
}
