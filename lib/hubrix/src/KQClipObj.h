// CKQClipObj: one storyboard item, handed out as IKQClip. It holds the user's engine clip (and
// the sound of a video), knows the group it is bound to, where its content sits inside that group
// and how long it plays, and places itself on the project's tracks.
#pragma once

#include "ClipGroups.h"
#include "base/com/BaseObject.h"
#include "hubrix/Hubrix.h"
#include "overlet/OverletInterfaces.h"

// The sub-picture the engine keeps behind a picture or video clip; null for other clips.
ComPtr<ISubPicResource> SubPictureOf(IClip* clip);

class CKQClipObj final : public IKQClip, public IInterface2Obj, public CBaseObject {
public:
    // Over one engine clip, which gets "Content" = 1.
    explicit CKQClipObj(IClip* clip);
    // Over a video clip and its sound: both get "Content" = 1, the sound the video's "GroupType".
    CKQClipObj(IClip* video, IClip* audio);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    HRESULT GetEngineClip(IClip** clip) override;
    HRESULT GetGroupLength(LONGLONG* length) override;
    HRESULT GetGroupTime(LONGLONG* time) override;
    HRESULT GetGroupType(INT* type) override;
    HRESULT GetMediaType(INT* type) override;
    HRESULT ApplyGroup() override;
    HRESULT GetMark(BYTE* mark) override;
    HRESULT SetMark(BYTE mark) override;
    HRESULT GetAudioPart(IClip** clip) override;
    HRESULT GetSlotLength(LONGLONG* length) override;
    HRESULT GetPreviewTime(LONGLONG* time) override;
    HRESULT GetSourceFile(BSTR* path) override;

    CKQClipObj* GetObject() override { return this; }

    // What the service and its layout read and set.
    IClip* EngineClip() const { return m_clip.Get(); }
    IClip* AudioClip() const { return m_audio.Get(); }
    bool IsCaption() const { return m_clip->GetMediaType() == CLIP_CAPTION; }
    // The sub-picture of a picture or video item; null for a caption.
    ComPtr<ISubPicResource> SubPicture() const { return SubPictureOf(m_clip.Get()); }
    ClipGroup* Group() const { return m_group; }
    // Binds the item to a used group: the placeholder's "Scale" and "CaptionPos" go onto the
    // engine clip and the placeholder's track becomes the item's.
    void Bind(ClipGroup* group);
    // Forgets the group (its groups are about to be destroyed).
    void Unbind() { m_group = nullptr; }
    INT Track() const { return m_track; }
    LONGLONG Offset() const { return m_offset; }
    LONGLONG SlotLength() const { return m_slotLength; }
    LONGLONG GroupTime() const { return m_groupTime; }
    bool IsPlaced() const { return m_placed; }
    void ClearPlaced() { m_placed = false; }
    BYTE Mark() const { return m_mark; }
    INT EditedMask() const { return m_editedMask; }
    void SetEditedMask(INT mask) { m_editedMask = mask; }
    void SetTiming(LONGLONG offset, LONGLONG slotLength) {
        m_offset = offset;
        m_slotLength = slotLength;
    }
    // Puts the group's start at `time`: the first time the clips go into their tracks, later
    // they are moved.
    void Place(LONGLONG time, const TrackList& tracks);

private:
    ~CKQClipObj() override = default;

    void CopySubPictureSettings(const GroupEntry& placeholder, INT frameWidth, INT frameHeight);
    void TrimToSlot();

    ClipGroup* m_group = nullptr;  // not owned
    ComPtr<IClip> m_clip;
    ComPtr<IClip> m_audio;
    INT m_track = -1;
    LONGLONG m_offset = 0;
    LONGLONG m_slotLength = 0;
    bool m_placed = false;
    LONGLONG m_groupTime = 0;
    INT m_editedMask = 0;
    BYTE m_mark = 0;
};
