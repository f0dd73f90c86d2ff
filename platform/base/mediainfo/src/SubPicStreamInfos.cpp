#include "base/media/SubPicStreamInfos.h"

#include <new>

#include "base/media/SubPicStreamInfo.h"
#include "win/guard.h"

HRESULT CSubPicStreamInfos::AddItem(const SubPicStreamRecord* record) {
    if (!record) return E_POINTER;
    auto* item = new (std::nothrow) CSubPicStreamInfo;
    if (!item) return E_OUTOFMEMORY;
    item->NonDelegatingAddRef();
    HRESULT hr = item->SetRecord(record);
    if (SUCCEEDED(hr)) {
        // Appending makes room in the list: running out of memory answers E_OUTOFMEMORY.
        hr = win::GuardedCall([&] {
            Append(item);
            return S_OK;
        });
    }
    item->NonDelegatingRelease();
    return hr;
}
