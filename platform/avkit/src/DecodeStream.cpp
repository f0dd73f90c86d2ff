/*
 * Holds what the decoding streams share: OpenDecoder fills m_decoder and m_length, and
 * GetStreamInfo builds the description from Describe() once, then hands out the kept object.
 */
#include "DecodeStream.h"

#include <new>
#include <utility>

#include "StreamDescription.h"
#include "base/media/StreamInfo.h"
#include "win/guard.h"

HRESULT CDecodeStream::QueryInterface(REFIID iid, void** out) {
    return AnswerQueryInterface(iid, out, {{IID_IMediaStream, static_cast<IMediaStream*>(this)}});
}

HRESULT CDecodeStream::OpenDecoder(const std::string& path, AVMediaType type) {
    const HRESULT hr = m_decoder.Open(path, type);
    // S_FALSE leaves here too: without a chosen stream StreamIndex() is -1 and must not index the
    // lengths.
    if (hr != S_OK) return hr;
    m_length = MeasureStreamLengths(m_decoder.Input())[m_decoder.StreamIndex()];
    return S_OK;
}

HRESULT CDecodeStream::GetStreamInfo(IStreamInfo** info) {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    if (!m_info) {
        const HRESULT hr = win::GuardedCall([&] { return MakeStreamInfo(); });
        if (FAILED(hr)) return hr;
    }
    return m_info.CopyTo(info);
}

HRESULT CDecodeStream::MakeStreamInfo() {
    auto* made = new (std::nothrow) CStreamInfo;
    if (!made) return E_OUTOFMEMORY;
    ComPtr<IStreamInfo> holder(made);
    const StreamDesc desc = Describe();
    if (FAILED(made->SetStreamDesc(&desc))) return E_FAIL;
    // Stored only once SetStreamDesc has succeeded, so after a failure the next request tries
    // again.
    m_info = std::move(holder);
    return S_OK;
}
