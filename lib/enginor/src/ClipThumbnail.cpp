#include "ClipThumbnail.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "ClipPictureSource.h"
#include "FrameCompositor.h"

namespace {

// The largest size of the frame's aspect inside the thumbnail.
PictureSize FittedSize(PictureSize frame) {
    const double scale = std::min(static_cast<double>(kClipThumbnailWidth) / frame.width,
                                  static_cast<double>(kClipThumbnailHeight) / frame.height);
    return {
        std::clamp<INT>(static_cast<INT>(std::lround(frame.width * scale)), 1, kClipThumbnailWidth),
        std::clamp<INT>(static_cast<INT>(std::lround(frame.height * scale)), 1,
                        kClipThumbnailHeight)};
}

bool DrawSourcePicture(const PlannedClip& clip, PixImage* thumbnail) {
    const PictureSize size = FittedSize(ClipFrameSize(clip.settings));
    ClipPictureSource source;
    const SourcePicture picture =
        source.Make(clip, clip.settings.trimIn, size, {0, kFewestClipFrames});
    if (!picture.picture) return false;
    return PixDrawOver(thumbnail, picture.picture, (kClipThumbnailWidth - size.width) / 2,
                       (kClipThumbnailHeight - size.height) / 2) != 0;
}

}  // namespace

bool DrawClipThumbnail(const PlannedClip& clip, OwnedPicture& thumbnail) {
    const ClipSettings& settings = clip.settings;
    if (settings.kind == CLIP_SOUND) return false;
    if (!SizePicture(thumbnail, kClipThumbnailWidth, kClipThumbnailHeight)) return false;
    PixFill(thumbnail.get(), 0xFF000000);
    if (settings.kind == CLIP_COLOUR) {
        FillWithClipColour(thumbnail.get(), settings.colour);
        return true;
    }
    if (settings.kind == CLIP_CAPTION) {
        if (!settings.caption) return false;
        std::lock_guard drawing(clip.render->drawing);
        return SUCCEEDED(settings.caption->RenderFrame(thumbnail.get(), 0, 0));
    }
    return IsVisual(settings.kind) && DrawSourcePicture(clip, thumbnail.get());
}
