#include "DecodeStream.h"

#include <new>

#include "StreamDescription.h"
#include "base/media/StreamInfo.h"

CDecodeStream::~CDecodeStream() {
    if (m_info) m_info->Release();
}

HRESULT CDecodeStream::QueryInterface(REFIID iid, void** out) {
    return AnswerQueryInterface(iid, out, {{IID_IMediaStream, static_cast<IMediaStream*>(this)}});
}

HRESULT CDecodeStream::OpenDecoder(const std::string& path, AVMediaType type) {
    const HRESULT hr = m_decoder.Open(path, type);
    if (hr != S_OK) return hr;
    m_length = MeasureStreamLengths(m_decoder.Input())[m_decoder.StreamIndex()];
    return S_OK;
}

HRESULT CDecodeStream::GetStreamInfo(IStreamInfo** info) {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    if (!m_info) {
        auto* made = new (std::nothrow) CStreamInfo;
        if (!made) return E_OUTOFMEMORY;
        made->NonDelegatingAddRef();
        const StreamDesc desc = Describe();
        if (FAILED(made->SetStreamDesc(&desc))) {
            made->NonDelegatingRelease();
            return E_FAIL;
        }
        m_info = made;
    }
    *info = m_info;
    m_info->AddRef();
    return S_OK;
}
