/*
 * Lays the background music out over a length and keeps its fades and volume in step. FitToLength
 * drives it: an empty track first gets a copy of the default music, then LayOut places pieces from
 * a pool of the track's present clips and clones more when the pool runs dry. Clips left in the
 * pool are removed, the last piece on the track gets the closing fade, and the first clip's volume
 * is spread to the others. The fitted length stays in m_storedLength for later calls.
 */
#include "BkAudioClipObj.h"

#include <algorithm>

namespace {

constexpr INT kFade = 1000;

// Null when the clip does not offer the sound interface, so callers test the result.
ComPtr<IAudioClipProcessor> SoundOf(IClip* clip) {
    ComPtr<IAudioClipProcessor> sound;
    clip->QueryInterface(IID_IAudioClipProcessor, sound.PutVoid());
    return sound;
}

void SetFades(IClip* clip, INT fadeIn, INT fadeOut) {
    if (ComPtr<IAudioClipProcessor> sound = SoundOf(clip)) sound->SetFades(fadeIn, fadeOut);
}

// Sets the fade-out and keeps the fade-in the clip has.
void SetFadeOut(IClip* clip, INT fadeOut) {
    ComPtr<IAudioClipProcessor> sound = SoundOf(clip);
    if (!sound) return;
    INT fadeIn = 0;
    INT oldFadeOut = 0;
    sound->GetFades(&fadeIn, &oldFadeOut);
    sound->SetFades(fadeIn, fadeOut);
}

// The list holds its own references, so callers can move or remove clips on the track while they
// go through it. A null track or a failed count gives an empty list.
std::vector<ComPtr<IClip>> ClipsOf(ITrack* track) {
    std::vector<ComPtr<IClip>> clips;
    INT count = 0;
    if (!track || FAILED(track->GetClipCount(&count))) return clips;
    for (INT index = 0; index < count; ++index) {
        ComPtr<IClip> clip;
        if (SUCCEEDED(track->GetClip(index, clip.Put())) && clip) clips.push_back(clip);
    }
    return clips;
}

}  // namespace

CKQBkAudioClipObj::CKQBkAudioClipObj(IClip* defaultMusic, ITrack* musicTrack,
                                     ITrack* secondMusicTrack, IEditService* service)
    : m_defaultMusic(defaultMusic),
      m_musicTrack(musicTrack),
      m_secondMusicTrack(secondMusicTrack),
      m_service(service) {}

HRESULT CKQBkAudioClipObj::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_FAIL;
    return AnswerQueryInterface(iid, out,
                                {{IID_IKQBkAudioClip, static_cast<IKQBkAudioClip*>(this)}}, E_FAIL);
}

std::vector<ComPtr<IClip>> CKQBkAudioClipObj::MusicClips() const {
    return ClipsOf(m_musicTrack.Get());
}

ComPtr<IClip> CKQBkAudioClipObj::FirstMusicClip() const {
    ComPtr<IClip> clip;
    if (m_musicTrack) m_musicTrack->GetClip(0, clip.Put());
    return clip;
}

// The first clip alone decides, and an empty track answers 0 with S_OK.
HRESULT CKQBkAudioClipObj::IsDefault(BYTE* isDefault) {
    if (!isDefault) return E_FAIL;
    ComPtr<IClip> first = FirstMusicClip();
    *isDefault = first && ClipAttribute(first.Get(), kAttrDefault, 0) == 1 ? 1 : 0;
    return S_OK;
}

HRESULT CKQBkAudioClipObj::GetVolume(INT* volume) {
    if (!volume) return E_FAIL;
    ComPtr<IClip> first = FirstMusicClip();
    ComPtr<IAudioClipProcessor> sound =
        first ? SoundOf(first.Get()) : ComPtr<IAudioClipProcessor>();
    if (!sound) return E_FAIL;
    return sound->GetVolume(volume);
}

// Clips without the sound interface are passed over, and the answer is S_OK even when no clip was
// there to change.
HRESULT CKQBkAudioClipObj::SetVolume(INT volume) {
    for (ITrack* track : {m_musicTrack.Get(), m_secondMusicTrack.Get()})
        for (const ComPtr<IClip>& clip : ClipsOf(track))
            if (ComPtr<IAudioClipProcessor> sound = SoundOf(clip.Get())) sound->SetVolume(volume);
    return S_OK;
}

void CKQBkAudioClipObj::SpreadVolume() {
    INT volume = 0;
    if (SUCCEEDED(GetVolume(&volume))) SetVolume(volume);
}

// Uses m_musicTrack unchecked: FitToLength returns before this call when there is no track.
ComPtr<IClip> CKQBkAudioClipObj::InsertDefaultClone() {
    ComPtr<IClip> copy;
    if (!m_defaultMusic || FAILED(m_defaultMusic->Clone(copy.Put())) || !copy) return {};
    if (FAILED(m_musicTrack->InsertClip(copy.Get(), 0))) return {};
    return copy;
}

// Pool clips are already on the track, while a fresh clone is inserted at 0 first; either way the
// caller still has to trim and move the piece. Taking from the back leaves the pool's front clip,
// which LayOut uses as the model, to be reused last.
ComPtr<IClip> CKQBkAudioClipObj::TakePiece(std::vector<ComPtr<IClip>>& pool, IClip* model) {
    if (!pool.empty()) {
        ComPtr<IClip> piece = pool.back();
        pool.pop_back();
        return piece;
    }
    ComPtr<IClip> copy;
    if (FAILED(model->Clone(copy.Put())) || !copy) return {};
    if (FAILED(m_musicTrack->InsertClip(copy.Get(), 0))) return {};
    return copy;
}

// Negative lengths other than -1 lay the music out over 0 ms.
HRESULT CKQBkAudioClipObj::FitToLength(LONGLONG length) {
    // -1 asks for the last fitted length again, as ReplaceMusic does when the track was empty.
    if (length == -1) length = m_storedLength;
    length = std::max<LONGLONG>(0, length);
    m_storedLength = length;
    if (!m_musicTrack) return S_OK;
    if (MusicClips().empty() && !InsertDefaultClone()) return S_OK;
    std::vector<ComPtr<IClip>> pool = MusicClips();
    if (pool.empty()) return S_OK;
    // Fades from an earlier layout are cleared because SetFadeOut keeps the fade-in it finds,
    // which would carry an old one over to a reused clip.
    for (const ComPtr<IClip>& clip : pool) SetFades(clip.Get(), 0, 0);
    LayOut(pool, length);
    // Unused pieces leave first, so that the fade-out goes to the last piece that plays.
    for (const ComPtr<IClip>& unused : pool) m_musicTrack->RemoveClip(unused.Get());
    pool.clear();
    // The track is read again because the layout has moved, added and removed clips since the pool
    // was made.
    std::vector<ComPtr<IClip>> laidOut = MusicClips();
    if (!laidOut.empty()) SetFadeOut(laidOut.back().Get(), kFade);
    SpreadVolume();
    return S_OK;
}

// Steps of the layout over [0, length): the first piece plays from the source's start; while the
// rest is longer than the source, whole copies follow, and the last copy is trimmed to the rest.
// A source of no length keeps only the first piece.
void CKQBkAudioClipObj::LayOut(std::vector<ComPtr<IClip>>& pool, LONGLONG length) {
    // Its own reference keeps the model usable for cloning after TakePiece has popped it from the
    // pool.
    const ComPtr<IClip> model = pool.front();
    LONGLONG sourceLength = 0;
    model->GetSourceLength(&sourceLength);
    ComPtr<IClip> first = TakePiece(pool, model.Get());
    if (!first) return;
    if (length <= sourceLength) {
        first->SetTrimOut(100);
        first->SetTrimIn(0);
        first->SetTrimOut(length);
        m_musicTrack->MoveClip(first.Get(), 0);
        SetFades(first.Get(), kFade, 0);
        return;
    }
    SetTrims(first.Get(), 0, std::max<LONGLONG>(0, sourceLength));
    m_musicTrack->MoveClip(first.Get(), 0);
    SetFadeOut(first.Get(), kFade);
    // With no source length `playing` could not be positive, so `rest` would never shrink and the
    // loop would not end.
    if (sourceLength <= 0) return;
    LONGLONG position = sourceLength;
    LONGLONG rest = length - sourceLength;
    // For a source of 10000 and a length of 25000, the first piece covers 0 to 10000, leaving
    // 15000. A whole piece follows at 10000, then one trimmed to 5000 at 20000.
    while (rest > 0) {
        ComPtr<IClip> piece = TakePiece(pool, model.Get());
        if (!piece) return;
        const LONGLONG playing = std::min(rest, sourceLength);
        SetTrims(piece.Get(), 0, playing);
        SetFades(piece.Get(), kFade, 0);
        m_musicTrack->MoveClip(piece.Get(), position);
        position += playing;
        rest -= playing;
    }
}
