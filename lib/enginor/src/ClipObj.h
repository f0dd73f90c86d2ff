// CClipObj: one clip of an edit service (enginor/EngineInterfaces.h). Its settings are guarded by
// the service's lock; the track that holds it sets and clears its track under that lock.
#pragma once

#include <mutex>

#include "ClipRenderState.h"
#include "ClipSettings.h"
#include "EngineShared.h"
#include "base/com/Unknown.h"

class CTimelineObj;
class CTrackObj;

class CClipObj : public scombase::CUnknown,
                 public IClip,
                 public IAudioClipProcessor,
                 public IVideoClipProcessor,
                 public IClipCaption {
public:
    CClipObj(EngineSharedPtr shared, ClipSettings settings);

    SCOMBASE_DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    // A clip of this library behind an interface pointer; null for anything else.
    static CClipObj* FromInterface(IClip* clip);

    const EngineSharedPtr& Shared() const { return m_shared; }
    // Under the lock: the track holding the clip (null when none), and what counts for lengths.
    CTrackObj* Track() const { return m_track; }
    void SetTrack(CTrackObj* track) { m_track = track; }
    LONGLONG PlayLength() const { return m_settings.trimOut - m_settings.trimIn; }
    bool IsActive() const { return m_settings.active; }
    // A copy of the settings, taken under the lock; with `revision`, also the render state's
    // revision they belong to, read under the same lock (every change moves it on under it).
    ClipSettings CopySettings(std::uint64_t* revision = nullptr) const;
    // What rendering keeps with the clip (its render mutex and source picture).
    const ClipRenderStatePtr& RenderState() const { return m_render; }

    // IClip
    INT GetMediaType() override;
    HRESULT SetIntAttribute(LPCWSTR name, INT value) override;
    HRESULT GetIntAttribute(LPCWSTR name, INT* value) override;
    HRESULT Reserved6() override;
    HRESULT SetTrimIn(LONGLONG position) override;
    HRESULT GetTrimIn(LONGLONG* position) override;
    HRESULT SetTrimOut(LONGLONG position) override;
    HRESULT GetTrimOut(LONGLONG* position) override;
    HRESULT GetSourceLength(LONGLONG* length) override;
    HRESULT Reserved12() override;
    HRESULT Reserved13() override;
    HRESULT GetThumbnail(const BITMAPINFOHEADER** header, const BYTE** bits) override;
    HRESULT Clone(IClip** clip) override;
    HRESULT GetResource(IMoxResource** resource) override;
    HRESULT SetActive(INT active) override;

    // IAudioClipProcessor
    HRESULT Reserved3() override;
    HRESULT Reserved4() override;
    HRESULT Reserved5() override;
    HRESULT GetVolume(INT* volume) override;
    HRESULT SetVolume(INT volume) override;
    HRESULT SetFades(INT fadeIn, INT fadeOut) override;
    HRESULT GetFades(INT* fadeIn, INT* fadeOut) override;

    // IVideoClipProcessor
    HRESULT SetRenderMode(INT mode) override;
    HRESULT GetFrameSize(INT* width, INT* height) override;
    HRESULT Refresh() override;
    HRESULT SetCropRect(INT left, INT top, INT right, INT bottom) override;
    HRESULT GetCropRect(INT* left, INT* top, INT* right, INT* bottom) override;
    HRESULT SetFlip(INT flip) override;
    HRESULT GetFlip(INT* flip) override;
    HRESULT SetRotation(INT angle, INT x, INT y) override;
    HRESULT GetRotation(INT* angle, INT* x, INT* y) override;
    HRESULT SetFrameSize(INT width, INT height) override;

    // IClipCaption
    HRESULT SetEffect(IEffectResource* effect) override;
    HRESULT GetEffect(IEffectResource** effect) override;
    HRESULT SetCaption(ICaptionResource* caption) override;
    HRESULT GetCaption(ICaptionResource** caption) override;

private:
    // Runs `change` on the settings under the lock and counts a revision when it answers S_OK.
    template <class Change>
    HRESULT Edit(Change&& change);
    // Runs `read` on the settings under the lock.
    template <class Reader>
    HRESULT Read(Reader&& read) const;
    // The timeline of the track holding the clip, kept by a reference on the track, and the
    // clip's position there; no timeline when no track holds the clip. Takes the lock.
    struct TrackPlace {
        ComPtr<ITrack> track;
        CTimelineObj* timeline = nullptr;
        LONGLONG position = 0;
    };
    TrackPlace PlaceOnTrack() const;
    // Stops the streams rendering ahead, then marks what was rendered from the clip out of
    // date: before an object reached through the clip is handed out to be changed.
    void BeforeHandOut();

    EngineSharedPtr m_shared;
    ClipSettings m_settings;
    CTrackObj* m_track = nullptr;
    ClipRenderStatePtr m_render = std::make_shared<ClipRenderState>();
    std::mutex m_thumbnailLock;
    OwnedPicture m_thumbnail;  // valid until the next GetThumbnail
};
