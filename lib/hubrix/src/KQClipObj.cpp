/*
 * Ties one storyboard item to the clip group it is shown in. Bind links the item to its group and
 * takes the track from the template's placeholder, ApplyGroup shapes and trims the clip after it,
 * and Place puts it into the timeline. An audio part follows its video with the same trims and
 * position. The slot length has to be set before ApplyGroup, which trims to it.
 */
#include "KQClipObj.h"

#include <algorithm>

#include "base/resource/MediaFileInterfaces.h"

namespace {

// How far before the content's end, in ms, the preview goes when it would pass the end.
constexpr LONGLONG kPreviewMargin = 80;

// The size the clip shows its picture at: its processor's frame size (the crop's, else the
// source's), on its side when the clip is turned by 90 or 270 degrees. False when the clip has
// no processor or no size.
bool ShownSize(IClip* clip, INT& width, INT& height) {
    ComPtr<IVideoClipProcessor> processor;
    INT angle = 0, x = 0, y = 0;
    if (FAILED(clip->QueryInterface(IID_IVideoClipProcessor, processor.PutVoid())) || !processor ||
        FAILED(processor->GetFrameSize(&width, &height)) || width <= 0 || height <= 0 ||
        FAILED(processor->GetRotation(&angle, &x, &y)))
        return false;
    // A picture of 1920 x 1080 turned by 90 degrees shows as 1080 x 1920; at 180 degrees the sides
    // stay as they are.
    if (angle == 90 || angle == 270) std::swap(width, height);
    return true;
}

// Fits the picture, in the shape it shows, into a 16:9 frame by its sub-picture's size ratios;
// a clip of no size keeps its ratios.
void FitIntoFrame(IClip* clip) {
    const ComPtr<ISubPicResource> subPicture = SubPictureOf(clip);
    INT width = 0;
    INT height = 0;
    if (!subPicture || !ShownSize(clip, width, height)) return;
    const double x = width / 16.0;
    const double y = height / 9.0;
    // The tighter side fills the frame and the other shrinks: 4000 x 3000 gives x 250 and y about
    // 333, so the ratios are 0.75 and 1, while 1920 x 1080 gives 120 twice and fills both.
    if (y >= x)
        subPicture->SetSizeRatio(x / y, 1.0);
    else
        subPicture->SetSizeRatio(1.0, y / x);
}

}  // namespace

// Null when the clip has no resource or one that is no sub-picture, so callers must test the
// result.
ComPtr<ISubPicResource> SubPictureOf(IClip* clip) {
    ComPtr<IMoxResource> resource;
    ComPtr<ISubPicResource> subPicture;
    if (SUCCEEDED(clip->GetResource(resource.Put())) && resource)
        resource.As(IID_ISubPicResource, subPicture);
    return subPicture;
}

CKQClipObj::CKQClipObj(IClip* clip) : m_clip(clip) {
    m_clip->SetIntAttribute(kAttrContent, 1);
}

// Both clips must be given, as neither is tested. The audio clip takes over the video clip's group
// type when the video has one.
CKQClipObj::CKQClipObj(IClip* video, IClip* audio) : m_clip(video), m_audio(audio) {
    m_clip->SetIntAttribute(kAttrContent, 1);
    m_audio->SetIntAttribute(kAttrContent, 1);
    INT groupType = 0;
    if (m_clip->GetIntAttribute(kAttrGroupType, &groupType) == S_OK)
        m_audio->SetIntAttribute(kAttrGroupType, groupType);
}

HRESULT CKQClipObj::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_FAIL;
    return AnswerQueryInterface(iid, out,
                                {{IID_IKQClip, static_cast<IKQClip*>(this)},
                                 {IID_IInterface2Obj, static_cast<IInterface2Obj*>(this)}},
                                E_FAIL);
}

HRESULT CKQClipObj::GetEngineClip(IClip** clip) {
    if (!clip || !m_clip) return E_FAIL;
    return m_clip.CopyTo(clip);
}

HRESULT CKQClipObj::GetGroupLength(LONGLONG* length) {
    if (!length || !m_group) return E_FAIL;
    *length = m_group->length;
    return S_OK;
}

HRESULT CKQClipObj::GetGroupTime(LONGLONG* time) {
    if (!time) return E_FAIL;
    *time = m_groupTime;
    return S_OK;
}

HRESULT CKQClipObj::GetGroupType(INT* type) {
    if (!type || !m_group) return E_FAIL;
    *type = m_group->groupType;
    return S_OK;
}

HRESULT CKQClipObj::GetMediaType(INT* type) {
    if (!type || !m_clip) return E_FAIL;
    *type = m_clip->GetMediaType();
    return S_OK;
}

HRESULT CKQClipObj::GetMark(BYTE* mark) {
    if (!mark) return E_FAIL;
    *mark = m_mark;
    return S_OK;
}

HRESULT CKQClipObj::SetMark(BYTE mark) {
    m_mark = mark;
    return S_OK;
}

HRESULT CKQClipObj::GetAudioPart(IClip** clip) {
    if (!clip) return E_FAIL;
    return m_audio.CopyTo(clip);
}

HRESULT CKQClipObj::GetSlotLength(LONGLONG* length) {
    if (!length) return E_FAIL;
    *length = m_slotLength;
    return S_OK;
}

// The template group's seek offset is moved to the item's group time, then held against the end of
// the clip's content. With group time 10000, offset 500 and trims 0 to 3000 the end is 13500, so a
// seek offset of 4000 gives 14000, which becomes 13420.
HRESULT CKQClipObj::GetPreviewTime(LONGLONG* time) {
    if (!time || !m_group || !m_group->source) return E_FAIL;
    LONGLONG preview = GetSeekOffset(*m_group->source) + m_groupTime;
    const LONGLONG end = m_offset + m_groupTime + TrimOut(m_clip.Get()) - TrimIn(m_clip.Get());
    if (preview > end) preview = end - kPreviewMargin;
    *time = preview;
    return S_OK;
}

// Captions are refused, but a clip whose source is not a file answers S_OK with a null path. A
// path given out belongs to the caller, who frees it.
HRESULT CKQClipObj::GetSourceFile(BSTR* path) {
    if (!path || IsCaption()) return E_FAIL;
    *path = nullptr;
    ComPtr<ISubPicResource> subPicture = SubPicture();
    ComPtr<IMoxResource> source;
    if (!subPicture || FAILED(subPicture->GetSource(source.Put())) || !source) return S_OK;
    ComPtr<IAVFileResource> file;
    if (FAILED(source.As(IID_IAVFileResource, file))) return S_OK;
    BSTR filePath = nullptr;
    if (SUCCEEDED(file->GetFilePath(&filePath))) *path = filePath;
    return S_OK;
}

// The group must not be null and must outlive the link, since only its address is kept. Without a
// placeholder the track and attributes stay as they were.
void CKQClipObj::Bind(ClipGroup* group) {
    m_group = group;
    const GroupEntry* placeholder = group->source ? GetContentEntry(*group->source) : nullptr;
    if (!placeholder) return;
    for (const WCHAR* name : {kAttrScale, kAttrCaptionPos}) {
        INT value = 0;
        if (placeholder->clip->GetIntAttribute(name, &value) == S_OK)
            m_clip->SetIntAttribute(name, value);
    }
    m_track = placeholder->track;
}

HRESULT CKQClipObj::ApplyGroup() {
    if (!m_group) return S_OK;
    m_clip->SetIntAttribute(kAttrGroupIndex, m_group->groupIndex);
    if (m_audio) m_audio->SetIntAttribute(kAttrGroupIndex, m_group->groupIndex);
    const GroupEntry* placeholder = m_group->source ? GetContentEntry(*m_group->source) : nullptr;
    const INT mediaType = m_clip->GetMediaType();
    const bool picture = mediaType == CLIP_PICTURE || mediaType == CLIP_VIDEO;
    // Also after an edit turned or cropped it, the picture fills its frame in its new shape.
    if (picture) FitIntoFrame(m_clip.Get());
    if (placeholder) {
        IClip* model = placeholder->clip.Get();
        INT frameId = 0;
        if (model->GetIntAttribute(kAttrFrameId, &frameId) == S_OK)
            m_clip->SetIntAttribute(kAttrFrameId, frameId);
        if (picture)
            CopySubPictureSettings(*placeholder, ClipAttribute(model, kAttrFrameWidth, 16),
                                   ClipAttribute(model, kAttrFrameHeight, 9));
    }
    TrimToSlot();
    return S_OK;
}

void CKQClipObj::CopySubPictureSettings(const GroupEntry& placeholder, INT frameWidth,
                                        INT frameHeight) {
    ComPtr<ISubPicResource> target = SubPicture();
    ComPtr<ISubPicResource> model = SubPictureOf(placeholder.clip.Get());
    if (!target || !model) return;
    target->SetCanvasAspect(frameWidth, frameHeight);
    ComPtr<IMaskResource> mask;
    model->GetMask(mask.Put());
    target->SetMask(mask.Get());
    ComPtr<IMotionResource> motion;
    model->GetMotion(motion.Put());
    target->SetMotion(motion.Get());
    ComPtr<IPhotoFrameResource> frame;
    model->GetPhotoFrame(frame.Put());
    target->SetPhotoFrame(frame.Get());
    BSTR glare = nullptr;
    model->GetGlare(&glare);
    target->SetGlare(glare ? glare : u"");
    // The glare string is owned here and can be freed only after SetGlare has read it; freeing
    // null is allowed.
    SysFreeString(glare);
}

// Anything but a video just gets the slot length as its trim-out. A video keeps its trim-in unless
// the slot would run past the source: with source 10000, slot 4000 and trim-in 8000 it moves back
// to 6000 to 10000. With source 3000 the start would be -1000 and is held at 0.
void CKQClipObj::TrimToSlot() {
    if (m_clip->GetMediaType() != CLIP_VIDEO) {
        m_clip->SetTrimOut(m_slotLength);
        return;
    }
    LONGLONG trimIn = TrimIn(m_clip.Get());
    LONGLONG sourceLength = 0;
    m_clip->GetSourceLength(&sourceLength);
    if (trimIn + m_slotLength > sourceLength)
        trimIn = std::max<LONGLONG>(0, sourceLength - m_slotLength);
    SetTrims(m_clip.Get(), trimIn, trimIn + m_slotLength);
    if (m_audio) SetTrims(m_audio.Get(), trimIn, trimIn + m_slotLength);
}

// The first call that finds the track inserts the clips, and later ones move them. Without a track
// m_placed stays false, so the next call tries to insert again.
void CKQClipObj::Place(LONGLONG time, const TrackList& tracks) {
    m_groupTime = time;
    // A negative offset could reach before the timeline's start: time 200 with offset -500 gives
    // 0, not -300.
    const LONGLONG position = std::max<LONGLONG>(0, time + m_offset);
    ITrack* track = TrackAt(tracks, m_track);
    ITrack* soundTrack = TrackAt(tracks, kClipSoundTrack);
    if (!m_placed) {
        if (!track) return;
        track->InsertClip(m_clip.Get(), position);
        if (m_audio && soundTrack) soundTrack->InsertClip(m_audio.Get(), position);
        m_placed = true;
        return;
    }
    if (track) track->MoveClip(m_clip.Get(), position);
    if (m_audio && soundTrack) soundTrack->MoveClip(m_audio.Get(), position);
}
