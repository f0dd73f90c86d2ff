// The library's three exports.
#include "sendora/Sendoraer.h"
#include "UploaderImpl.h"
#include "UploaderUtilities.h"

extern "C" {

HRESULT YTCreateUploader(Sendoraer** ppObj) {
    if (!ppObj) return E_POINTER;
    UploaderImpl* pObj = nullptr;
    try {
        // An exception from the constructor ends here instead of crossing the C interface, and the
        // caller's pointer is then written as null.
        pObj = new UploaderImpl();
    } catch (...) {
    }
    *ppObj = pObj;
    SENDORA_ASSERT("YTCreateUploader", *ppObj != NULL);
    return S_OK;
}

HRESULT YTDestroyUploader(Sendoraer* p) {
    if (!p) return E_POINTER;
    UploaderImpl* pTemp = dynamic_cast<UploaderImpl*>(p);
    SENDORA_ASSERT("YTDestroyUploader", pTemp != NULL);
    // Deleting runs the destructor, which waits for a run still going to end.
    delete pTemp;
    return S_OK;
}

HRESULT YTSetLogFunction(SendoraLogFunction fnLog) {
    return SetLogFunction(fnLog) ? S_OK : E_POINTER;
}
}
