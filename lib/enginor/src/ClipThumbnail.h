// The picture that stands for a clip in the storyboard and the media editor (IClip::GetThumbnail):
// 160 x 90, 32 bits, bottom-up rows. A picture or video shows its source picture S at trim-in
// fitted on black; a caption draws its frame 0 of 0 on black; a colour fills it. Sound has none.
#pragma once

#include "RenderPlan.h"

inline constexpr INT kClipThumbnailWidth = 160;
inline constexpr INT kClipThumbnailHeight = 90;

// `thumbnail` becomes the clip's thumbnail; false when the clip has none (sound, or a source
// that gives no picture). Takes the clip's render mutex; never the engine's lock.
bool DrawClipThumbnail(const PlannedClip& clip, OwnedPicture& thumbnail);
