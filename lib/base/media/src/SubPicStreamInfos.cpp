/*
 * Builds a sub-picture stream from its record and appends it only when the record was accepted;
 * otherwise the release frees it.
 */
#include "base/media/SubPicStreamInfos.h"

#include <new>

#include "base/media/SubPicStreamInfo.h"

HRESULT CSubPicStreamInfos::AddItem(const SubPicStreamRecord* record) {
    if (!record) return E_POINTER;
    auto* item = new (std::nothrow) CSubPicStreamInfo;
    if (!item) return E_OUTOFMEMORY;
    item->NonDelegatingAddRef();
    const HRESULT hr = item->SetRecord(record);
    if (SUCCEEDED(hr)) Append(item);
    item->NonDelegatingRelease();
    return hr;
}
