// CDecodeStream: what the stand-in's video and sound decoding streams share: the IUnknown and
// IMediaStream plumbing over CBaseObject, the stream's decoder, its length, and the stream
// description built on first request from the same description the probe gives.
#pragma once

#include <new>
#include <string>

#include "StreamDecoder.h"
#include "base/com/BaseObject.h"
#include "base/com/ComPtr.h"
#include "base/media/StreamInterfaces.h"

class CDecodeStream : public IMediaStream, public CBaseObject {
public:
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }
    HRESULT QueryInterface(REFIID iid, void** out) override;

    HRESULT GetStreamInfo(IStreamInfo** info) override;
    HRESULT SetFormat(INT) override { return E_NOTIMPL; }

protected:
    CDecodeStream() = default;
    ~CDecodeStream() override = default;

    // Opens the decoder of the file's stream of `type` and measures its length. S_FALSE when the
    // file has no stream of that type.
    HRESULT OpenDecoder(const std::string& path, AVMediaType type);

    // The stream's description, made from its decoder's input.
    virtual StreamDesc Describe() const = 0;

    CStreamDecoder m_decoder;
    double m_length = 0.0;  // seconds; 0 when unknown

private:
    // Makes m_info from Describe(); may throw std::bad_alloc.
    HRESULT MakeStreamInfo();

    ComPtr<IStreamInfo> m_info;
};

// Makes a stream of class `Stream` for `path` into `out` (null when the file has no stream of its
// kind; S_OK then too).
template <class Stream>
HRESULT CreateDecodeStream(const std::string& path, IMediaStream** out) {
    *out = nullptr;
    auto* made = new (std::nothrow) Stream;
    if (!made) return E_OUTOFMEMORY;
    ComPtr<Stream> stream(made);
    const HRESULT hr = stream->Open(path);
    if (hr != S_OK) return FAILED(hr) ? hr : S_OK;
    *out = stream.Detach();
    return S_OK;
}
