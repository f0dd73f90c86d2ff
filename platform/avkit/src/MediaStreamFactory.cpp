/*
 * Turns a file resource into decoding streams or into a description of the file. Both requests
 * clear their results, have FilePathOf fetch the path as UTF-8, and then open the streams or run
 * the probe. That work sits inside win::GuardedCall because building strings and records can
 * throw, and an exception must not leave a COM method.
 */
#include "MediaStreamFactory.h"

#include <new>

#include "AudioDecodeStream.h"
#include "MediaProbe.h"
#include "VideoDecodeStream.h"
#include "avkit/Avkit.h"
#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "base/com/Trace.h"
#include "win/codepage.h"
#include "win/guard.h"

namespace {

// The file's video stream and, when `audio` is given, its sound stream (each left empty when the
// file has none). E_OUTOFMEMORY when memory runs out on the way.
HRESULT OpenStreams(const std::string& path, ComPtr<IMediaStream>& video,
                    ComPtr<IMediaStream>* audio) {
    return win::GuardedCall([&] {
        // Each stream opens the file anew with its own input and decoder, so reading or seeking
        // one does not move the other. A failed video stream ends the work before the sound is
        // tried.
        HRESULT hr = CreateDecodeStream<CVideoDecodeStream>(path, video.Put());
        if (SUCCEEDED(hr) && audio) hr = CreateDecodeStream<CAudioDecodeStream>(path, audio->Put());
        return hr;
    });
}

}  // namespace

HRESULT FilePathOf(IAVFileResource* resource, std::string* path) {
    if (!resource) return E_POINTER;
    Bstr text;
    const HRESULT hr = resource->GetFilePath(text.Put());
    if (FAILED(hr)) return hr;
    *path = win::Utf16ToUtf8(text.View());
    // A resource that reports success but gives an empty path still counts as a failure.
    return path->empty() ? E_FAIL : S_OK;
}

HRESULT CMediaStreamFactory::QueryInterface(REFIID iid, void** out) {
    return AnswerQueryInterface(
        iid, out, {{IID_IMediaStreamFactory, static_cast<IMediaStreamFactory*>(this)}});
}

HRESULT CMediaStreamFactory::CreateStream(IAVFileResource* resource, IMediaStream** audio,
                                          IMediaStream** video) {
    // `video` is required while `audio` may be null, which skips opening the sound. S_OK can come
    // with a null *video when the file has only sound, so callers have to check the pointer.
    if (!video) return E_POINTER;
    *video = nullptr;
    if (audio) *audio = nullptr;
    return win::GuardedCall([&] {
        std::string path;
        HRESULT hr = FilePathOf(resource, &path);
        if (FAILED(hr)) return hr;
        // Kept here until both have opened: if the sound fails after the video succeeded, the
        // video stream is released and the caller's pointers stay null.
        ComPtr<IMediaStream> pictures, sound;
        hr = OpenStreams(path, pictures, audio ? &sound : nullptr);
        if (FAILED(hr)) {
            TRACE_LINE(u"Cannot make the streams of [%s]: %08X", win::Utf8ToUtf16(path).c_str(),
                       hr);
            return hr;
        }
        *video = pictures.Detach();
        if (audio) *audio = sound.Detach();
        return hr;
    });
}

HRESULT CMediaStreamFactory::GetMediaInfo(IAVFileResource* resource, IMediaInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    return win::GuardedCall([&] {
        std::string path;
        const HRESULT hr = FilePathOf(resource, &path);
        if (FAILED(hr)) return hr;
        return ProbeMediaFile(path, info);
    });
}

extern "C" HRESULT CreateMediaStreamFactoryInstance(IMediaStreamFactory** factory) {
    if (!factory) return E_POINTER;
    *factory = nullptr;
    auto* made = new (std::nothrow) CMediaStreamFactory;
    if (!made) return E_OUTOFMEMORY;
    // This is the reference the caller receives and has to release.
    made->AddRef();
    *factory = made;
    return S_OK;
}
