// CKQBkAudioClipObj: the project's background music, handed out as IKQBkAudioClip. The music is
// the clips of track 7; after every layout the service fits it to the project's length by
// repeating and trimming the first clip's source. Made anew whenever a project is opened.
#pragma once

#include <optional>

#include "ClipGroups.h"
#include "base/com/BaseObject.h"
#include "hubrix/Hubrix.h"

class CKQBkAudioClipObj final : public IKQBkAudioClip, public CBaseObject {
public:
    // `defaultMusic` may be null (a template without music).
    CKQBkAudioClipObj(IClip* defaultMusic, ITrack* musicTrack, ITrack* secondMusicTrack,
                      IEditService* service);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    HRESULT GetMusicFile(BSTR* path) override;
    HRESULT SetMusicFile(LPCWSTR path) override;
    HRESULT RestoreDefault() override;
    HRESULT IsDefault(BYTE* isDefault) override;
    HRESULT GetVolume(INT* volume) override;
    HRESULT SetVolume(INT volume) override;
    HRESULT FitToLength(LONGLONG length) override;

    LONGLONG StoredLength() const { return m_storedLength; }
    // A copy of the music the user chose: the first music clip when it is not the template's
    // default music; null when the project plays the template's music or none.
    ComPtr<IClip> CopyOfChosenMusic();
    // The music gives way to `music`, laid out over the length the old music had (nothing
    // without a music track).
    void ReplaceMusic(IClip* music);

private:
    ~CKQBkAudioClipObj() override = default;

    std::vector<ComPtr<IClip>> MusicClips() const;
    ComPtr<IClip> FirstMusicClip() const;
    // Clones the default music into track 7 at 0; null when it cannot.
    ComPtr<IClip> InsertDefaultClone();
    void LayOut(std::vector<ComPtr<IClip>>& pool, LONGLONG length);
    ComPtr<IClip> TakePiece(std::vector<ComPtr<IClip>>& pool, IClip* model);
    void SpreadVolume();
    // Takes every clip out of track 7; the end of the last one, none for an empty track.
    std::optional<LONGLONG> TakeMusicOut();

    ComPtr<IClip> m_defaultMusic;
    ComPtr<ITrack> m_musicTrack;
    // Only its volume is set; held with a reference, so that it outlives no other holder.
    ComPtr<ITrack> m_secondMusicTrack;
    ComPtr<IEditService> m_service;
    LONGLONG m_storedLength = 0;
};
