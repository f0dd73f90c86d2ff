/*
 * A clip's state is one ClipSettings guarded by the edit service's lock. Most setters go through
 * Edit, which stops rendering, changes the settings and marks the clip and the engine changed;
 * simple getters go through Read. Work that calls other libraries, such as cloning or drawing,
 * takes a snapshot with CopySettings and runs without the lock. Getters that hand out an inner
 * object call BeforeHandOut first, because the caller can then alter that object without passing
 * through Edit.
 */
#include "ClipObj.h"

#include <algorithm>
#include <new>
#include <utility>

#include "Captions.h"
#include "ClipAudioStream.h"
#include "ClipFactory.h"
#include "ClipThumbnail.h"
#include "ClipVideoStream.h"
#include "SubPicture.h"
#include "TrackObj.h"
#include "base/com/Guid.h"
#include "win/guard.h"

CClipObj::CClipObj(EngineSharedPtr shared, ClipSettings settings)
    : CUnknown(nullptr), m_shared(std::move(shared)), m_settings(std::move(settings)) {}

HRESULT CClipObj::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    const INT kind = m_settings.kind;  // fixed for the clip's life
    if (IsSameGuid(iid, IID_IClip)) return HandOutInterface(static_cast<IClip*>(this), out);
    if (kind == CLIP_SOUND && IsSameGuid(iid, IID_IAudioClipProcessor))
        return HandOutInterface(static_cast<IAudioClipProcessor*>(this), out);
    if (IsVisual(kind) && IsSameGuid(iid, IID_IVideoClipProcessor))
        return HandOutInterface(static_cast<IVideoClipProcessor*>(this), out);
    if (IsVisual(kind) && IsSameGuid(iid, IID_IClipCaption))
        return HandOutInterface(static_cast<IClipCaption*>(this), out);
    if (kind == CLIP_SOUND && IsSameGuid(iid, IID_IMediaStream))
        return win::GuardedCall([&] { return CClipAudioStream::Create(*this, out); });
    if (IsVisual(kind) && IsSameGuid(iid, IID_IMediaStream)) {
        *out = nullptr;
        return win::GuardedCall([&] {
            auto* stream = new (std::nothrow) CClipVideoStream(*this);
            if (!stream) return E_OUTOFMEMORY;
            return stream->QueryInterface(IID_IMediaStream, out);
        });
    }
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

CClipObj* CClipObj::FromInterface(IClip* clip) {
    return dynamic_cast<CClipObj*>(clip);
}

ClipSettings CClipObj::CopySettings(std::uint64_t* revision) const {
    EngineLock hold(m_shared->lock);
    // Read in the same hold of the lock as the settings, so the number belongs to these values.
    // The copied ComPtrs hold references, so the caller can go on using the objects after the lock
    // is released.
    if (revision) *revision = m_render->revision.load(std::memory_order_relaxed);
    return m_settings;
}

// Applies a change to the settings in place. Nothing is rolled back, so `change` must check its
// arguments before it writes. Only S_OK marks the clip changed; other codes, success codes
// included, do not.
template <class Change>
HRESULT CClipObj::Edit(Change&& change) {
    return win::GuardedCall([&] {
        m_shared->StopRendering();
        EngineLock hold(m_shared->lock);
        const HRESULT result = change(m_settings);
        if (result == S_OK) {
            m_shared->Changed();
            m_render->Changed();
        }
        return result;
    });
}

// Rendering is stopped and the clip marked changed before the object leaves, since no call here
// reports what the caller later does to it.
void CClipObj::BeforeHandOut() {
    m_shared->StopRendering();
    m_render->Changed();
}

template <class Reader>
HRESULT CClipObj::Read(Reader&& read) const {
    return win::GuardedCall([&] {
        EngineLock hold(m_shared->lock);
        return read(m_settings);
    });
}

INT CClipObj::GetMediaType() {
    return m_settings.kind;
}

HRESULT CClipObj::SetIntAttribute(LPCWSTR name, INT value) {
    return Edit([&](ClipSettings& s) { return s.attributes.SetFromCaller(name, value); });
}

HRESULT CClipObj::GetIntAttribute(LPCWSTR name, INT* value) {
    return Read([&](const ClipSettings& s) { return s.attributes.GetForCaller(name, value); });
}

HRESULT CClipObj::Reserved6() {
    return E_NOTIMPL;
}

HRESULT CClipObj::SetTrimIn(LONGLONG position) {
    return Edit([&](ClipSettings& s) {
        // Each trim is checked against the other's current value, so order matters when a range
        // moves. From [0, 1000) to [2000, 3000) trim-out goes first: SetTrimIn(2000) is refused
        // while trim-out is 1000. Equal trims are allowed and give a length of 0.
        if (position < 0 || position > s.trimOut) return E_INVALIDARG;
        s.trimIn = position;
        return S_OK;
    });
}

HRESULT CClipObj::GetTrimIn(LONGLONG* position) {
    if (!position) return E_POINTER;
    return Read([&](const ClipSettings& s) {
        *position = s.trimIn;
        return S_OK;
    });
}

HRESULT CClipObj::SetTrimOut(LONGLONG position) {
    return Edit([&](ClipSettings& s) {
        // Only trim-in bounds it, not the media length. Moving a range back needs the reverse
        // order: from [2000, 3000) to [0, 1000), SetTrimIn(0) comes first.
        if (position < s.trimIn) return E_INVALIDARG;
        s.trimOut = position;
        return S_OK;
    });
}

HRESULT CClipObj::GetTrimOut(LONGLONG* position) {
    if (!position) return E_POINTER;
    return Read([&](const ClipSettings& s) {
        *position = s.trimOut;
        return S_OK;
    });
}

HRESULT CClipObj::GetSourceLength(LONGLONG* length) {
    if (!length) return E_POINTER;
    return Read([&](const ClipSettings& s) {
        // Sounds and videos report the whole file's length whatever the trims; for other kinds the
        // trimmed span is the answer.
        const bool timed = s.kind == CLIP_SOUND || s.kind == CLIP_VIDEO;
        *length = timed ? s.mediaLength : s.trimOut - s.trimIn;
        return S_OK;
    });
}

HRESULT CClipObj::Reserved12() {
    return E_NOTIMPL;
}

HRESULT CClipObj::Reserved13() {
    return E_NOTIMPL;
}

// The answer points into m_thumbnail, which the clip owns, so it holds only until the clip's next
// thumbnail is drawn or the clip goes.
HRESULT CClipObj::GetThumbnail(const BITMAPINFOHEADER** header, const BYTE** bits) {
    if (!header || !bits) return E_POINTER;
    return win::GuardedCall([&] {
        if (IsTemplateLoading()) return E_FAIL;
        PlannedClip clip;
        clip.settings = CopySettings(&clip.revision);
        clip.length = clip.settings.trimOut - clip.settings.trimIn;
        clip.render = m_render;
        // A caption on a track is drawn through its timeline at its position; an unplaced one, and
        // every other kind, is drawn from the snapshot. Both lookups release the edit service's
        // lock before m_thumbnailLock is taken, so this call does not wait for one while holding
        // the other.
        const TrackPlace place = clip.settings.kind == CLIP_CAPTION ? PlaceOnTrack() : TrackPlace{};
        std::lock_guard hold(m_thumbnailLock);
        const bool drawn = place.timeline
                               ? DrawPlacedCaptionThumbnail(*place.timeline, place.position,
                                                            clip.length, m_thumbnail)
                               : DrawClipThumbnail(clip, m_thumbnail);
        if (!drawn) return E_FAIL;
        *header = PixHeader(m_thumbnail.get());
        *bits = PixBits(m_thumbnail.get());
        return S_OK;
    });
}

CClipObj::TrackPlace CClipObj::PlaceOnTrack() const {
    EngineLock hold(m_shared->lock);
    if (!m_track) return {};
    // The position is kept by the track, so the clip is looked for there by identity. The answer
    // carries a track reference, which keeps the track alive after the lock is released.
    for (const PlacedClip& placed : m_track->Clips())
        if (FromInterface(placed.clip.Get()) == this)
            return {ComPtr<ITrack>(m_track), &m_track->Timeline(), placed.position};
    return {};
}

HRESULT CClipObj::Clone(IClip** clip) {
    if (!clip) return E_POINTER;
    return win::GuardedCall([&] { return CloneClip(m_shared, CopySettings(), clip); });
}

HRESULT CClipObj::GetResource(IMoxResource** resource) {
    if (!resource) return E_POINTER;
    return win::GuardedCall([&] {
        BeforeHandOut();
        const ClipSettings settings = CopySettings();
        ComPtr<IMoxResource> answer;
        // A visual clip hands out its sub-picture, not the media file beneath it. A missing object
        // or interface leaves `answer` null, which becomes E_FAIL.
        if (IsVisual(settings.kind))
            answer = ComPtr<IMoxResource>(settings.subPicture.Get());
        else if (settings.kind == CLIP_CAPTION && settings.caption)
            settings.caption->QueryInterface(IID_IMoxResource, answer.PutVoid());
        else if (settings.kind == CLIP_SOUND && settings.media)
            settings.media.As(IID_IMoxResource, answer);
        return answer ? answer.CopyTo(resource) : E_FAIL;
    });
}

HRESULT CClipObj::SetActive(INT active) {
    return Edit([&](ClipSettings& s) {
        if (active != 0 && active != 1) return E_INVALIDARG;
        s.active = active == 1;
        return S_OK;
    });
}

HRESULT CClipObj::Reserved3() {
    return E_NOTIMPL;
}

HRESULT CClipObj::Reserved4() {
    return E_NOTIMPL;
}

HRESULT CClipObj::Reserved5() {
    return E_NOTIMPL;
}

HRESULT CClipObj::GetVolume(INT* volume) {
    if (!volume) return E_POINTER;
    return Read([&](const ClipSettings& s) {
        *volume = s.audio.volume;
        return S_OK;
    });
}

HRESULT CClipObj::SetVolume(INT volume) {
    return Edit([&](ClipSettings& s) {
        // Out-of-range volumes are clamped and still answer S_OK: 150 becomes 100 and -5 becomes
        // 0.
        s.audio.volume = std::clamp(volume, 0, 100);
        return S_OK;
    });
}

HRESULT CClipObj::SetFades(INT fadeIn, INT fadeOut) {
    return Edit([&](ClipSettings& s) {
        // A negative fade becomes 0, which means none. Fades are not checked against the clip's
        // length and may overlap: the mixer takes the lower line, so 800 ms each way on a 1000 ms
        // clip peaks at 500 / 800 = 0.625 of the volume.
        s.audio.fadeIn = std::max(fadeIn, 0);
        s.audio.fadeOut = std::max(fadeOut, 0);
        return S_OK;
    });
}

HRESULT CClipObj::GetFades(INT* fadeIn, INT* fadeOut) {
    if (!fadeIn || !fadeOut) return E_POINTER;
    return Read([&](const ClipSettings& s) {
        *fadeIn = s.audio.fadeIn;
        *fadeOut = s.audio.fadeOut;
        return S_OK;
    });
}

HRESULT CClipObj::SetRenderMode(INT mode) {
    return Edit([&](ClipSettings& s) {
        s.video.renderMode = mode;
        return S_OK;
    });
}

HRESULT CClipObj::GetFrameSize(INT* width, INT* height) {
    if (!width || !height) return E_POINTER;
    return Read([&](const ClipSettings& s) {
        const VideoSettings& video = s.video;
        // A crop of four zeros means no crop. A set frame size wins over the crop, and the crop
        // over the source: a 1920 x 1080 source cropped to {100, 50, 740, 530} answers 640 x 480
        // until a frame size is set.
        const bool cropped = video.crop != std::array<INT, 4>{};
        if (video.frameWidth > 0) {
            *width = video.frameWidth;
            *height = video.frameHeight;
        } else if (cropped) {
            *width = video.crop[2] - video.crop[0];
            *height = video.crop[3] - video.crop[1];
        } else {
            *width = s.sourceWidth;
            *height = s.sourceHeight;
        }
        return S_OK;
    });
}

HRESULT CClipObj::Refresh() {
    return win::GuardedCall([&] {
        BeforeHandOut();
        EngineLock hold(m_shared->lock);
        // The copy holds references, so the sub-picture outlives the unlock below and the library
        // can be called without the lock.
        const ClipSettings settings = m_settings;
        m_shared->Changed();
        hold.unlock();
        const HRESULT result = RefreshSubPicture(settings);
        // What was drawn while the sub-picture was refreshed is out of date as well.
        m_render->Changed();
        return result;
    });
}

HRESULT CClipObj::SetCropRect(INT left, INT top, INT right, INT bottom) {
    return Edit([&](ClipSettings& s) {
        s.video.crop = ClampedCrop({left, top, right, bottom}, s.sourceWidth, s.sourceHeight);
        return S_OK;
    });
}

HRESULT CClipObj::GetCropRect(INT* left, INT* top, INT* right, INT* bottom) {
    if (!left || !top || !right || !bottom) return E_POINTER;
    return Read([&](const ClipSettings& s) {
        *left = s.video.crop[0];
        *top = s.video.crop[1];
        *right = s.video.crop[2];
        *bottom = s.video.crop[3];
        return S_OK;
    });
}

HRESULT CClipObj::SetFlip(INT flip) {
    return Edit([&](ClipSettings& s) {
        if (!IsFlip(flip)) return E_INVALIDARG;
        s.video.flip = flip;
        return S_OK;
    });
}

HRESULT CClipObj::GetFlip(INT* flip) {
    if (!flip) return E_POINTER;
    return Read([&](const ClipSettings& s) {
        *flip = s.video.flip;
        return S_OK;
    });
}

HRESULT CClipObj::SetRotation(INT angle, INT x, INT y) {
    return Edit([&](ClipSettings& s) {
        // Checked before the first write, so a refused angle leaves the old x and y as well.
        if (!IsRotationAngle(angle)) return E_INVALIDARG;
        s.video.angle = angle;
        s.video.rotationX = x;
        s.video.rotationY = y;
        return S_OK;
    });
}

HRESULT CClipObj::GetRotation(INT* angle, INT* x, INT* y) {
    if (!angle || !x || !y) return E_POINTER;
    return Read([&](const ClipSettings& s) {
        *angle = s.video.angle;
        *x = s.video.rotationX;
        *y = s.video.rotationY;
        return S_OK;
    });
}

HRESULT CClipObj::SetFrameSize(INT width, INT height) {
    return Edit([&](ClipSettings& s) {
        if (!IsFrameSize(width, height)) return E_INVALIDARG;
        s.video.frameWidth = width;
        s.video.frameHeight = height;
        return S_OK;
    });
}

HRESULT CClipObj::SetEffect(IEffectResource* effect) {
    return win::GuardedCall([&] {
        BeforeHandOut();
        // The clip's own reference to the caller's effect, which is not cloned as a caption is;
        // null clears the effect. After the swap it holds the former one.
        ComPtr<IEffectResource> kept(effect);
        EngineLock hold(m_shared->lock);
        std::swap(m_settings.effect, kept);
        m_shared->Changed();
        m_render->Changed();
        hold.unlock();  // the effect held before is released without the lock
        return S_OK;
    });
}

HRESULT CClipObj::GetEffect(IEffectResource** effect) {
    if (!effect) return E_POINTER;
    BeforeHandOut();
    return Read([&](const ClipSettings& s) {
        *effect = nullptr;
        return s.effect ? s.effect.CopyTo(effect) : E_FAIL;
    });
}

HRESULT CClipObj::SetCaption(ICaptionResource* caption) {
    return win::GuardedCall([&] {
        ComPtr<ICaptionResource> kept;
        if (caption) {
            // Cloned first and without the lock: a caption that cannot be cloned leaves the clip
            // and any rendering as they were, and the caller's later edits to its own caption do
            // not reach the clip.
            const HRESULT cloned = CloneCaption(caption, kept);
            if (FAILED(cloned)) return cloned;
        }
        BeforeHandOut();
        EngineLock hold(m_shared->lock);
        std::swap(m_settings.caption, kept);
        m_shared->Changed();
        m_render->Changed();
        hold.unlock();
        return S_OK;
    });
}

HRESULT CClipObj::GetCaption(ICaptionResource** caption) {
    if (!caption) return E_POINTER;
    // The clip's own caption is handed out, not a clone, so what the caller changes in it shows in
    // the clip.
    BeforeHandOut();
    return Read([&](const ClipSettings& s) {
        *caption = nullptr;
        return s.caption ? s.caption.CopyTo(caption) : E_FAIL;
    });
}
