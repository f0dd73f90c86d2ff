/*
 * Lays out a photo slideshow as clips on fixed tracks of a timeline. Photos go in first, each
 * starting one step after the previous one, where the step is the slide time less the overlap. The
 * optional caption follows, over the first slide. The optional music comes last, because it is cut
 * to the length the timeline has by then. A failure to make or insert a clip ends the build with
 * its code, and clips already inserted stay on the timeline.
 */
#include "Slideshow.h"

#include <algorithm>

#include "asseta/RootManager.h"
#include "base/com/ComPtr.h"
#include "kinetra/MotionInterfaces.h"
#include "mediary/Mediary.h"
#include "overlet/OverletInterfaces.h"
#include "scrivel/CaptionInterfaces.h"

namespace {

constexpr INT kPhotoTrack = 1;
constexpr INT kCaptionTrack = 4;
constexpr INT kMusicTrack = 7;
constexpr INT kVideoTracks = 6;  // tracks 0-5; the sound tracks 6-8 follow
// Photos are fitted into a 16:9 frame, as the project bridge fits them.
constexpr double kFrameAspect = 16.0 / 9.0;

// The size ratio that fits the sub-picture's source into the frame keeping its aspect.
void FitIntoFrame(ISubPicResource* subPicture) {
    INT width = 0, height = 0;
    if (FAILED(subPicture->GetSourceSize(&width, &height)) || width <= 0 || height <= 0) return;
    // The longer side fills the frame and the other shrinks. A 3:4 portrait has aspect 0.75 and
    // gets a width ratio of about 0.42; a 2:1 panorama gets a height ratio of about 0.89.
    const double aspect = static_cast<double>(width) / height;
    if (aspect < kFrameAspect)
        subPicture->SetSizeRatio(aspect / kFrameAspect, 1.0);
    else
        subPicture->SetSizeRatio(1.0, kFrameAspect / aspect);
}

// The timeline's track `index` (0-8), null when it cannot be had.
ComPtr<ITrack> TrackAt(ITimeline* timeline, INT index) {
    ComPtr<ITrackList> tracks;
    ComPtr<ITrack> track;
    // Callers count through both lists, but each list starts at 0: track 7 is index 1 of the audio
    // tracks.
    const bool video = index < kVideoTracks;
    if (SUCCEEDED(video ? timeline->GetVideoTracks(tracks.Put())
                        : timeline->GetAudioTracks(tracks.Put())))
        tracks->GetTrack(video ? index : index - kVideoTracks, track.Put());
    return track;
}

// A new clip of `kind` over the media file at `path`.
HRESULT CreateMediaClip(IEditService* service, IAVFileResourceMgr* files, INT kind,
                        const std::u16string& path, ComPtr<IClip>& clip) {
    ComPtr<IAVFileResource> file;
    const HRESULT result = files->CreateFromFile(path.c_str(), file.Put());
    if (FAILED(result)) return result;
    // The descriptor holds a bare pointer, so `file` has to stay in scope until CreateClip has
    // returned.
    const ClipDesc desc{kind, file.Get()};
    return service->CreateClip(&desc, clip.Put());
}

// The shipped motion `index` (in turn over the manager's list).
ComPtr<IMotionResource> MotionAt(IMoxResourceMgr* motions, INT index) {
    INT count = 0;
    // An empty list must leave here, as the modulo below would divide by zero. With 5 motions,
    // index 7 takes motion 2. A null result means the photo stays without motion.
    if (!motions || FAILED(motions->GetCount(&count)) || count == 0) return {};
    ComPtr<IMoxResource> resource;
    ComPtr<IMotionResource> motion;
    if (SUCCEEDED(motions->GetResource(index % count, resource.Put())))
        resource.As(IID_IMotionResource, motion);
    return motion;
}

// Creating, trimming and inserting the clip must succeed. Fitting and motion are extras: if the
// sub-picture cannot be reached, the photo is still inserted, without either.
HRESULT AddPhoto(IEditService* service, ITrack* track, IAVFileResourceMgr* files,
                 IMotionResource* motion, const std::u16string& path, LONGLONG position,
                 LONGLONG length) {
    ComPtr<IClip> clip;
    HRESULT result = CreateMediaClip(service, files, CLIP_PICTURE, path, clip);
    if (FAILED(result) || FAILED(result = clip->SetTrimOut(length))) return result;
    ComPtr<IMoxResource> resource;
    ComPtr<ISubPicResource> subPicture;
    if (SUCCEEDED(clip->GetResource(resource.Put())) &&
        SUCCEEDED(resource.As(IID_ISubPicResource, subPicture))) {
        FitIntoFrame(subPicture.Get());
        if (motion) subPicture->SetMotion(motion);
    }
    return track->InsertClip(clip.Get(), position);
}

// Makes a clip from the first caption template and puts it at the timeline's start for `length`
// ms.
HRESULT AddCaption(IEditService* service, ITimeline* timeline, const std::u16string& text,
                   LONGLONG length) {
    const ComPtr<IMoxResourceMgr> captions = FindRootManager(RESMGR_CAPTIONS);
    ComPtr<IMoxResource> caption;
    if (!captions || FAILED(captions->GetResource(0, caption.Put()))) return E_FAIL;
    const ClipDesc desc{CLIP_CAPTION, caption.Get()};
    ComPtr<IClip> clip;
    HRESULT result = service->CreateClip(&desc, clip.Put());
    if (FAILED(result)) return result;
    ComPtr<IMoxResource> own;
    ComPtr<ICaptionResource> ownCaption;
    ComPtr<IMoxTitle> item;
    ComPtr<ITitleManager> titles;
    ITitle* title = nullptr;  // owned by its title manager
    // The text is set on the resource the clip returns, not on the manager's `caption`. If any
    // link of this chain fails, the caption keeps the text it had and is still inserted.
    if (SUCCEEDED(clip->GetResource(own.Put())) &&
        SUCCEEDED(own.As(IID_ICaptionResource, ownCaption)) &&
        SUCCEEDED(ownCaption->GetFirstTitleItem(item.Put())) &&
        SUCCEEDED(item->GetTitleManager(titles.Put())) && titles->GetTitle(0, &title) == 1)
        title->SetText(text.c_str());
    if (FAILED(result = clip->SetTrimOut(length))) return result;
    return TrackAt(timeline, kCaptionTrack)->InsertClip(clip.Get(), 0);
}

// The music from the slideshow's start, trimmed to its length (or the file's, when shorter) and
// fading out over its last `fadeOutMs`.
HRESULT AddMusic(IEditService* service, ITimeline* timeline, IAVFileResourceMgr* files,
                 const std::u16string& path, LONGLONG fadeOutMs) {
    // Read before the music is inserted, so the length covers only the photos and the caption.
    LONGLONG slideshowMs = 0;
    const ComPtr<ITrack> track = TrackAt(timeline, kMusicTrack);
    if (!track || FAILED(timeline->GetLength(&slideshowMs))) return E_FAIL;
    ComPtr<IClip> clip;
    LONGLONG musicMs = 0;
    HRESULT result = CreateMediaClip(service, files, CLIP_SOUND, path, clip);
    if (FAILED(result) || FAILED(result = clip->GetTrimOut(&musicMs))) return result;
    // For a 13000 ms slideshow, a 180000 ms song is cut to 13000, while a 9000 ms one keeps its
    // 9000 and ends early.
    const LONGLONG lengthMs = std::min(musicMs, slideshowMs);
    ComPtr<IAudioClipProcessor> sound;
    // The fade is capped at the clip's length, so 2000 ms on a 1500 ms clip becomes 1500. The 0
    // means no fade-in.
    if (FAILED(result = clip->SetTrimOut(lengthMs)) ||
        FAILED(result = clip.As(IID_IAudioClipProcessor, sound)) ||
        FAILED(result = sound->SetFades(0, static_cast<INT>(std::min(fadeOutMs, lengthMs)))))
        return result;
    return track->InsertClip(clip.Get(), 0);
}

}  // namespace

HRESULT BuildSlideshow(IEditService* service, ITimeline* timeline, const SlideshowSpec& spec) {
    ComPtr<IAVFileResourceMgr> files;
    // Without a media file manager `files` stays null, and the check below ends the build before
    // any clip is made. Missing motions are tolerated, since MotionAt accepts a null manager.
    if (const ComPtr<IMoxResourceMgr> manager = FindRootManager(RESMGR_MEDIA_FILES))
        manager.As(IID_IAVFileResourceMgr, files);
    const ComPtr<ITrack> track = TrackAt(timeline, kPhotoTrack);
    if (!files || !track) return E_FAIL;
    const ComPtr<IMoxResourceMgr> motions = FindRootManager(RESMGR_MOTIONS);
    // With the defaults the step is 3000 ms: four photos start at 0, 3000, 6000 and 9000, and the
    // last ends at 13000. Each pair shares 1000 ms for the cross-fade.
    const LONGLONG step = spec.slideMs - spec.overlapMs;
    for (std::size_t k = 0; k < spec.photos.size(); ++k) {
        // The pointer from MotionAt belongs to a temporary that lives until this whole statement
        // ends, so it stays valid throughout AddPhoto.
        const HRESULT added = AddPhoto(
            service, track.Get(), files.Get(), MotionAt(motions.Get(), static_cast<INT>(k)).Get(),
            spec.photos[k], static_cast<LONGLONG>(k) * step, spec.slideMs);
        if (FAILED(added)) return added;
    }
    if (!spec.caption.empty()) {
        const HRESULT added = AddCaption(service, timeline, spec.caption, spec.slideMs);
        if (FAILED(added)) return added;
    }
    // Music has to stay the last step: a clip added after it would not count towards the length it
    // is trimmed to.
    if (spec.music.empty()) return S_OK;
    return AddMusic(service, timeline, files.Get(), spec.music, spec.musicFadeOutMs);
}
