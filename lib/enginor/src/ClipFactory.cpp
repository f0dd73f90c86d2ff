/*
 * Clips are made by filling a ClipSettings and handing it to NewClip, where the CClipObj is built.
 * CreateClipFromDesc fills it from a resource: a caption is cloned, while a media file is checked
 * against the kind, measured and, for visual kinds, given a sub-picture. CloneClip starts from
 * existing settings and replaces the parts that two clips must not share. A failure in these steps
 * returns before the clip exists.
 */
#include "ClipFactory.h"

#include <cmath>
#include <new>
#include <string>
#include <utility>

#include "Captions.h"
#include "ClipObj.h"
#include "SubPicture.h"

namespace {

HRESULT CaptionClipSettings(IMoxResource* resource, ClipSettings& settings) {
    ComPtr<ICaptionResource> caption;
    if (FAILED(resource->QueryInterface(IID_ICaptionResource, caption.PutVoid())) || !caption)
        return E_INVALIDARG;
    const HRESULT cloned = CloneCaption(caption.Get(), settings.caption);
    if (FAILED(cloned)) return cloned;
    settings.trimOut = kStillLength;
    return S_OK;
}

HRESULT MediaClipSettings(IMoxResource* resource, ClipSettings& settings) {
    ComPtr<IAVFileResource> media;
    INT type = -1;
    if (FAILED(resource->QueryInterface(IID_IAVFileResource, media.PutVoid())) || !media ||
        FAILED(media->GetType(&type)) || !MediaSuits(settings.kind, type))
        return E_INVALIDARG;
    // Must come before trimOut is set: it fills in mediaLength, the trim-out of a sound or video.
    // A picture has no length of its own and gets kStillLength.
    const HRESULT attached = AttachMediaFile(settings, media.Get());
    if (FAILED(attached)) return attached;
    settings.trimOut = settings.kind == CLIP_PICTURE ? kStillLength : settings.mediaLength;
    return S_OK;
}

}  // namespace

LONGLONG MediaFileLength(IAVFileResource* media) {
    ComPtr<IMediaInfo> info;
    if (FAILED(media->GetMediaInfo(info.Put())) || !info) return 0;
    const double seconds = info->GetLength();
    // NaN and infinity are sorted out first because llround has no usable result for them; like
    // zero and negative lengths they give 0. 12.3456 s gives 12346 ms.
    return std::isfinite(seconds) && seconds > 0 ? std::llround(seconds * 1000.0) : 0;
}

HRESULT AttachMediaFile(ClipSettings& settings, IAVFileResource* media) {
    settings.media = ComPtr<IAVFileResource>(media);
    // Reads settings.kind, so the caller must have set the kind.
    settings.mediaLength = settings.kind == CLIP_PICTURE ? 0 : MediaFileLength(media);
    if (!IsVisual(settings.kind)) return S_OK;
    return MakeSubPicture(settings);
}

HRESULT NewClip(const EngineSharedPtr& shared, ClipSettings settings, IClip** clip) {
    auto* made = new (std::nothrow) CClipObj(shared, std::move(settings));
    if (!made) return E_OUTOFMEMORY;
    return made->NonDelegatingQueryInterface(IID_IClip, reinterpret_cast<void**>(clip));
}

HRESULT CreateClipFromDesc(const EngineSharedPtr& shared, const ClipDesc& desc, IClip** clip) {
    if (!desc.resource) return E_POINTER;
    ClipSettings settings;
    settings.kind = desc.kind;
    // Stays the answer for a kind that neither branch takes.
    HRESULT made = E_INVALIDARG;
    if (desc.kind == CLIP_CAPTION)
        made = CaptionClipSettings(desc.resource, settings);
    else if (HasMediaFile(desc.kind))
        made = MediaClipSettings(desc.resource, settings);
    if (FAILED(made)) return made;
    return NewClip(shared, std::move(settings), clip);
}

HRESULT CloneClip(const EngineSharedPtr& shared, ClipSettings settings, IClip** clip) {
    if (settings.caption) {
        ComPtr<ICaptionResource> copy;
        const HRESULT cloned = CloneCaption(settings.caption.Get(), copy);
        if (FAILED(cloned)) return cloned;
        // `settings` is this function's own copy, so the original clip keeps its caption; with a
        // shared one, an edit to either clip's caption would show in both.
        settings.caption = copy;
    }
    if (IsVisual(settings.kind) && settings.media) {
        const HRESULT copied = CopySubPicture(settings);
        if (FAILED(copied)) return copied;
    }
    return NewClip(shared, std::move(settings), clip);
}
