// The background music's file operations: reading the music's file, choosing another file and
// going back to the template's music. Each lays the new music out over the project's length.
#include "BkAudioClipObj.h"
#include "base/com/Trace.h"
#include "mediary/Mediary.h"

namespace {

// A sound clip of the media file, made through the process-wide media-file manager; null when
// the file gives no sound.
ComPtr<IClip> SoundClipOf(IEditService* service, LPCWSTR path) {
    ComPtr<IMoxResourceMgr> made;
    ComPtr<IAVFileResourceMgr> files;
    ComPtr<IAVFileResource> file;
    if (!service || FAILED(CreateAVFileResourceMgrInstance(made.PutVoid())) || !made ||
        FAILED(made.As(IID_IAVFileResourceMgr, files)) ||
        FAILED(files->CreateFromFile(path, file.Put())) || !file)
        return {};
    const ClipDesc desc{CLIP_SOUND, file.Get()};
    ComPtr<IClip> clip;
    if (FAILED(service->CreateClip(&desc, clip.Put())) || !clip ||
        clip->GetMediaType() != CLIP_SOUND)
        return {};
    return clip;
}

}  // namespace

HRESULT CKQBkAudioClipObj::GetMusicFile(BSTR* path) {
    if (!path) return E_FAIL;
    *path = nullptr;
    ComPtr<IClip> first = FirstMusicClip();
    ComPtr<IMoxResource> resource;
    ComPtr<IAVFileResource> file;
    if (!first || FAILED(first->GetResource(resource.Put())) || !resource ||
        FAILED(resource.As(IID_IAVFileResource, file)))
        return E_FAIL;
    return file->GetFilePath(path);
}

HRESULT CKQBkAudioClipObj::SetMusicFile(LPCWSTR path) {
    if (!path || !m_musicTrack) return E_FAIL;
    ComPtr<IClip> music = SoundClipOf(m_service.Get(), path);
    if (!music) {
        TRACE_LINE(u"%s gives no music", path);
        return E_FAIL;
    }
    ReplaceMusic(music.Get());
    return S_OK;
}

// Without default music there is nothing to go back to, and the user's music stays.
HRESULT CKQBkAudioClipObj::RestoreDefault() {
    BYTE isDefault = 0;
    IsDefault(&isDefault);
    if (isDefault) return S_OK;
    ComPtr<IClip> copy;
    if (!m_musicTrack || !m_defaultMusic || FAILED(m_defaultMusic->Clone(copy.Put())) || !copy)
        return S_FALSE;
    ReplaceMusic(copy.Get());
    return S_OK;
}

ComPtr<IClip> CKQBkAudioClipObj::CopyOfChosenMusic() {
    BYTE isDefault = 0;
    IsDefault(&isDefault);
    const ComPtr<IClip> first = FirstMusicClip();
    ComPtr<IClip> copy;
    if (isDefault || !first || FAILED(first->Clone(copy.Put()))) copy.Reset();
    return copy;
}

void CKQBkAudioClipObj::ReplaceMusic(IClip* music) {
    if (!m_musicTrack || !music) return;
    const std::optional<LONGLONG> length = TakeMusicOut();
    m_musicTrack->InsertClip(music, 0);
    FitToLength(length.value_or(-1));
}

// An empty track gives no length: the stored one stays.
std::optional<LONGLONG> CKQBkAudioClipObj::TakeMusicOut() {
    std::vector<ComPtr<IClip>> clips = MusicClips();
    if (clips.empty()) return std::nullopt;
    LONGLONG end = 0;
    m_musicTrack->GetClipTime(clips.back().Get(), &end);
    end += TrimOut(clips.back().Get()) - TrimIn(clips.back().Get());
    for (auto clip = clips.rbegin(); clip != clips.rend(); ++clip)
        m_musicTrack->RemoveClip(clip->Get());
    return end;
}
