// The picture that stands for a clip in the storyboard and the media editor (IClip::GetThumbnail):
// 160 x 90, 32 bits, bottom-up rows. A picture or video shows its source picture S at trim-in
// fitted on black; a caption on a timeline shows as a stream of the timeline shows it halfway
// through (its titles have come in by then, over what lies under it); a caption on no timeline
// draws its frame 0 of 0 on black; a colour fills it. Sound has none.
#pragma once

#include "RenderPlan.h"

class CTimelineObj;

inline constexpr INT kClipThumbnailWidth = 160;
inline constexpr INT kClipThumbnailHeight = 90;

// `thumbnail` becomes the clip's thumbnail; false when the clip has none (sound, or a source
// that gives no picture). Takes the clip's render mutex; never the engine's lock.
bool DrawClipThumbnail(const PlannedClip& clip, OwnedPicture& thumbnail);

// `thumbnail` becomes the frame of the timeline nearest the middle of a caption placed at
// `position` for `length` ms, at the default frame rate, fitted on black. Takes the engine's lock
// only to read the timeline, and the render mutexes of the clips drawn.
bool DrawPlacedCaptionThumbnail(CTimelineObj& timeline, LONGLONG position, LONGLONG length,
                                OwnedPicture& thumbnail);
