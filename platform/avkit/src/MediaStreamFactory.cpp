#include "MediaStreamFactory.h"

#include <new>

#include "AudioDecodeStream.h"
#include "MediaProbe.h"
#include "VideoDecodeStream.h"
#include "avkit/Avkit.h"
#include "base/com/Trace.h"
#include "win/codepage.h"

HRESULT FilePathOf(IAVFileResource* resource, std::string* path) {
    if (!resource) return E_POINTER;
    BSTR text = nullptr;
    const HRESULT hr = resource->GetFilePath(&text);
    if (SUCCEEDED(hr) && text) *path = win::Utf16ToUtf8({text, SysStringLen(text)});
    SysFreeString(text);
    if (FAILED(hr)) return hr;
    return path->empty() ? E_FAIL : S_OK;
}

HRESULT CMediaStreamFactory::QueryInterface(REFIID iid, void** out) {
    return AnswerQueryInterface(
        iid, out, {{IID_IMediaStreamFactory, static_cast<IMediaStreamFactory*>(this)}});
}

HRESULT CMediaStreamFactory::CreateStream(IAVFileResource* resource, IMediaStream** audio,
                                          IMediaStream** video) {
    if (!video) return E_POINTER;
    *video = nullptr;
    if (audio) *audio = nullptr;
    std::string path;
    HRESULT hr = FilePathOf(resource, &path);
    if (FAILED(hr)) return hr;
    try {
        hr = CreateDecodeStream<CVideoDecodeStream>(path, video);
        if (SUCCEEDED(hr) && audio) hr = CreateDecodeStream<CAudioDecodeStream>(path, audio);
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    if (FAILED(hr)) {
        if (*video) (*video)->Release();
        *video = nullptr;
        if (audio && *audio) (*audio)->Release();
        if (audio) *audio = nullptr;
        TRACE_LINE(u"Cannot make the streams of [%s]: %08X", win::Utf8ToUtf16(path).c_str(), hr);
    }
    return hr;
}

HRESULT CMediaStreamFactory::GetMediaInfo(IAVFileResource* resource, IMediaInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    std::string path;
    const HRESULT hr = FilePathOf(resource, &path);
    if (FAILED(hr)) return hr;
    try {
        return ProbeMediaFile(path, info);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

extern "C" HRESULT CreateMediaStreamFactoryInstance(IMediaStreamFactory** factory) {
    if (!factory) return E_POINTER;
    *factory = nullptr;
    auto* made = new (std::nothrow) CMediaStreamFactory;
    if (!made) return E_OUTOFMEMORY;
    made->AddRef();
    *factory = made;
    return S_OK;
}
