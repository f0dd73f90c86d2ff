/*
 * Wraps one StreamDesc in a CStreamInfo and appends it, leaving the list as it was when the item
 * cannot be filled.
 */
#include "base/media/StreamInfos.h"

#include <new>

#include "base/media/StreamInfo.h"
#include "win/guard.h"

HRESULT CStreamInfos::AddItem(const StreamDesc* desc) {
    if (!desc) return E_POINTER;
    auto* item = new (std::nothrow) CStreamInfo;
    if (!item) return E_OUTOFMEMORY;
    item->NonDelegatingAddRef();
    HRESULT hr = item->SetStreamDesc(desc);
    const VideoInfo& source = desc->SourceVideoInfo;
    if (SUCCEEDED(hr) && source.Width != 0 && source.Height != 0) hr = item->SetVideoInfo(&source);
    if (SUCCEEDED(hr)) {
        // Appending makes room in the list: running out of memory answers E_OUTOFMEMORY.
        hr = win::GuardedCall([&] {
            Append(item);
            return S_OK;
        });
    }
    // Gives up the local reference on success and failure alike, so an item that was not appended
    // goes away here.
    item->NonDelegatingRelease();
    return hr;
}
