/*
 * Pins the positions of the virtual functions of the project service, its clips, the background
 * audio clip and the interfaces used when files are added. The expected numbers are written out by
 * hand, so a deliberate change to an interface has to be made here too, along with whatever calls
 * it by slot.
 */
#include "InterfaceSlots.h"
#include "hubrix/Hubrix.h"

using namespace slots;

// The lists run without gaps, IHubrix from 3 to 24 and IKQClip from 3 to 14. AddRefused has slot 3
// of a separate interface, IAddClipsRefusals, and so leaves IAddClipsParams ending at
// GetCancelled, 7.
TEST(InterfaceSlots, ProjectServiceInterfaces) {
    ExpectSlots({
        SLOT(IHubrix, GetEditService, 3),
        SLOT(IHubrix, GetTimeline, 4),
        SLOT(IHubrix, GetClipCount, 5),
        SLOT(IHubrix, GetClip, 6),
        SLOT(IHubrix, RemoveMarkedClips, 7),
        SLOT(IHubrix, AddMediaFiles, 8),
        SLOT(IHubrix, InsertTextClip, 9),
        SLOT(IHubrix, MoveMarkedClips, 10),
        SLOT(IHubrix, OpenTemplate, 11),
        SLOT(IHubrix, LoadProject, 12),
        SLOT(IHubrix, SaveProject, 13),
        SLOT(IHubrix, GetTemplate, 14),
        SLOT(IHubrix, ChangeTemplate, 15),
        SLOT(IHubrix, GetBkAudioClip, 16),
        SLOT(IHubrix, AddListener, 17),
        SLOT(IHubrix, RemoveListener, 18),
        SLOT(IHubrix, ResetBkAudio, 19),
        SLOT(IHubrix, Relayout, 20),
        SLOT(IHubrix, GetLastRefusal, 21),
        SLOT(IHubrix, GetLastThemeFault, 22),
        SLOT(IHubrix, GetLastDamage, 23),
        SLOT(IHubrix, FindInputFile, 24),

        SLOT(IKQClip, GetEngineClip, 3),
        SLOT(IKQClip, GetGroupLength, 4),
        SLOT(IKQClip, GetGroupTime, 5),
        SLOT(IKQClip, GetGroupType, 6),
        SLOT(IKQClip, GetMediaType, 7),
        SLOT(IKQClip, ApplyGroup, 8),
        SLOT(IKQClip, GetMark, 9),
        SLOT(IKQClip, SetMark, 10),
        SLOT(IKQClip, GetAudioPart, 11),
        SLOT(IKQClip, GetSlotLength, 12),
        SLOT(IKQClip, GetPreviewTime, 13),
        SLOT(IKQClip, GetSourceFile, 14),

        SLOT(IKQBkAudioClip, GetMusicFile, 3),
        SLOT(IKQBkAudioClip, SetMusicFile, 4),
        SLOT(IKQBkAudioClip, RestoreDefault, 5),
        SLOT(IKQBkAudioClip, IsDefault, 6),
        SLOT(IKQBkAudioClip, GetVolume, 7),
        SLOT(IKQBkAudioClip, SetVolume, 8),
        SLOT(IKQBkAudioClip, FitToLength, 9),

        SLOT(IAddClipsParams, GetFileCount, 3),
        SLOT(IAddClipsParams, GetFileName, 4),
        SLOT(IAddClipsParams, OnProgress, 5),
        SLOT(IAddClipsParams, AddFailed, 6),
        SLOT(IAddClipsParams, GetCancelled, 7),
        SLOT(IAddClipsRefusals, AddRefused, 3),

        SLOT(IInterface2Obj, GetObject, 3),
    });
}
