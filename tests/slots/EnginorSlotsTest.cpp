/*
 * Pins the positions of the editing engine's virtual functions, from the edit service and timeline
 * down to tracks, clips and clip processors, together with those of the resource library. One test
 * hands a single list to ExpectSlots, which goes on after a mismatch, so one run names all the
 * rows that have moved. Some lists leave out numbers, and the rows after such a gap still depend
 * on the functions inside it.
 */
#include "InterfaceSlots.h"
#include "asseta/Asseta.h"
#include "enginor/EngineInterfaces.h"

using namespace slots;

// ITrack has no rows for slots 4 to 6, IClip none for 12 and IClipCaption none for 5. The next row
// still guards their count: if one function between GetType and Reserved7 were removed from
// ITrack, Reserved7 would be read as 6 and its row would fail. Likewise IAudioClipProcessor starts
// at Reserved5, so two functions must stand between Release and it.
TEST(InterfaceSlots, EditingEngineInterfaces) {
    ExpectSlots({
        SLOT(IEditService, GetTimeline, 3),
        SLOT(IEditService, AddListener, 4),
        SLOT(IEditService, RemoveListener, 5),
        SLOT(IEditService, CreateClip, 6),

        SLOT(ITimeline, GetVideoTracks, 3),
        SLOT(ITimeline, GetAudioTracks, 4),
        SLOT(ITimeline, GetLength, 5),
        SLOT(ITimeline, GetVideoStream, 6),
        SLOT(ITimeline, GetAudioStream, 7),
        SLOT(ITimeline, SetOutputFormat, 8),
        SLOT(ITimeline, SetIntAttribute, 9),
        SLOT(ITimeline, GetIntAttribute, 10),

        SLOT(ITrackList, Reserved3, 3),
        SLOT(ITrackList, GetCount, 4),
        SLOT(ITrackList, GetTrack, 5),

        SLOT(ITrack, GetType, 3),
        SLOT(ITrack, Reserved7, 7),
        SLOT(ITrack, GetClipCount, 8),
        SLOT(ITrack, GetClip, 9),
        SLOT(ITrack, InsertClip, 10),
        SLOT(ITrack, RemoveClip, 11),
        SLOT(ITrack, MoveClip, 12),
        SLOT(ITrack, GetClipTime, 13),

        SLOT(IClip, GetMediaType, 3),
        SLOT(IClip, SetIntAttribute, 4),
        SLOT(IClip, GetIntAttribute, 5),
        SLOT(IClip, Reserved6, 6),
        SLOT(IClip, SetTrimIn, 7),
        SLOT(IClip, GetTrimIn, 8),
        SLOT(IClip, SetTrimOut, 9),
        SLOT(IClip, GetTrimOut, 10),
        SLOT(IClip, GetSourceLength, 11),
        SLOT(IClip, Reserved13, 13),
        SLOT(IClip, GetThumbnail, 14),
        SLOT(IClip, Clone, 15),
        SLOT(IClip, GetResource, 16),
        SLOT(IClip, SetActive, 17),

        SLOT(IAudioClipProcessor, Reserved5, 5),
        SLOT(IAudioClipProcessor, GetVolume, 6),
        SLOT(IAudioClipProcessor, SetVolume, 7),
        SLOT(IAudioClipProcessor, SetFades, 8),
        SLOT(IAudioClipProcessor, GetFades, 9),

        SLOT(IVideoClipProcessor, SetRenderMode, 3),
        SLOT(IVideoClipProcessor, GetFrameSize, 4),
        SLOT(IVideoClipProcessor, Refresh, 5),
        SLOT(IVideoClipProcessor, SetCropRect, 6),
        SLOT(IVideoClipProcessor, GetCropRect, 7),
        SLOT(IVideoClipProcessor, SetFlip, 8),
        SLOT(IVideoClipProcessor, GetFlip, 9),
        SLOT(IVideoClipProcessor, SetRotation, 10),
        SLOT(IVideoClipProcessor, GetRotation, 11),
        SLOT(IVideoClipProcessor, SetFrameSize, 12),

        SLOT(IClipCaption, SetEffect, 3),
        SLOT(IClipCaption, GetEffect, 4),
        SLOT(IClipCaption, Reserved6, 6),
        SLOT(IClipCaption, SetCaption, 7),
        SLOT(IClipCaption, GetCaption, 8),

        SLOT(IMoxResourceLib, Initialize, 3),
        SLOT(IMoxResourceLib, Finalize, 4),
        SLOT(IMoxResourceLib, GetCount, 5),
        SLOT(IMoxResourceLib, GetManager, 6),
    });
}
