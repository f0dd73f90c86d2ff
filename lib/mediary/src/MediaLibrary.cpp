/*
 * Looks up the factory export once, on the first call, and keeps the outcome, even a failed one,
 * for later calls.
 */
#include "MediaLibrary.h"

#include "avkit/Avkit.h"
#include "base/com/ModuleLoader.h"

HRESULT CreateStreamFactory(IMediaStreamFactory** factory) {
    static const auto create = ProgramLibraryExport<decltype(&CreateMediaStreamFactoryInstance)>(
        "libAvkit.so", "CreateMediaStreamFactoryInstance");
    if (!factory) return E_POINTER;
    *factory = nullptr;
    return create ? create(factory) : E_FAIL;
}
