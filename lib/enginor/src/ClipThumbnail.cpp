/*
 * Draws a clip's thumbnail on a black picture of fixed size. From a clip's copied settings, a
 * colour fills it, a caption draws straight onto it, and a video or picture is made at its fitted
 * size and centred. A caption placed on a timeline is shown through the composed frame at its
 * middle, scaled to fit. A false result can still leave the thumbnail replaced by black.
 */
#include "ClipThumbnail.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "ClipPictureSource.h"
#include "FrameCompositor.h"
#include "FrameTiming.h"

namespace {

// PixScale's filter that averages strong reductions instead of skipping pixels.
constexpr INT kThumbnailScaling = 1;

// The largest size of the frame's aspect inside the thumbnail.
PictureSize FittedSize(PictureSize frame) {
    // The smaller ratio lets both sides fit; the frame's sides must not be 0. The clamp keeps a
    // very thin frame's short side at 1 when it rounds to 0.
    const double scale = std::min(static_cast<double>(kClipThumbnailWidth) / frame.width,
                                  static_cast<double>(kClipThumbnailHeight) / frame.height);
    return {
        std::clamp<INT>(static_cast<INT>(std::lround(frame.width * scale)), 1, kClipThumbnailWidth),
        std::clamp<INT>(static_cast<INT>(std::lround(frame.height * scale)), 1,
                        kClipThumbnailHeight)};
}

// Draws a picture of its fitted size in the middle of the thumbnail.
bool DrawCentred(PixImage* thumbnail, PixImage* picture, PictureSize size) {
    return PixDrawOver(thumbnail, picture, (kClipThumbnailWidth - size.width) / 2,
                       (kClipThumbnailHeight - size.height) / 2) != 0;
}

bool DrawSourcePicture(const PlannedClip& clip, PixImage* thumbnail) {
    const PictureSize size = FittedSize(ClipFrameSize(clip.settings));
    ClipPictureSource source;
    // Make locks the clip's render mutex itself, so it must not be held here. A video's picture
    // belongs to `source`, which therefore has to outlive the drawing.
    const SourcePicture picture =
        source.Make(clip, clip.settings.trimIn, size, {0, kFewestClipFrames});
    if (!picture.picture) return false;
    return DrawCentred(thumbnail, picture.picture, size);
}

bool StartOnBlack(OwnedPicture& thumbnail) {
    if (!SizePicture(thumbnail, kClipThumbnailWidth, kClipThumbnailHeight)) return false;
    PixFill(thumbnail.get(), 0xFF000000);
    return true;
}

}  // namespace

bool DrawClipThumbnail(const PlannedClip& clip, OwnedPicture& thumbnail) {
    const ClipSettings& settings = clip.settings;
    if (settings.kind == CLIP_SOUND || !StartOnBlack(thumbnail)) return false;
    if (settings.kind == CLIP_COLOUR) {
        FillWithClipColour(thumbnail.get(), settings.colour);
        return true;
    }
    if (settings.kind == CLIP_CAPTION) {
        if (!settings.caption) return false;
        // The caption has no lock of its own, and a stream may be drawing it now.
        std::lock_guard drawing(clip.render->drawing);
        return SUCCEEDED(settings.caption->RenderFrame(thumbnail.get(), 0, 0));
    }
    return IsVisual(settings.kind) && DrawSourcePicture(clip, thumbnail.get());
}

bool DrawPlacedCaptionThumbnail(CTimelineObj& timeline, LONGLONG position, LONGLONG length,
                                OwnedPicture& thumbnail) {
    const RenderPlan plan = TakeRenderPlan(timeline);
    const PictureSize frameSize{plan.format.width, plan.format.height};
    OwnedPicture frame;
    if (!SizePicture(frame, frameSize.width, frameSize.height) || !StartOnBlack(thumbnail))
        return false;
    // Position 1000 and length 4000 give 3000 ms, then rounded to a whole frame number.
    const double middle = static_cast<double>(position) + static_cast<double>(length) / 2.0;
    const double timeMs =
        FrameTimeMs(std::llround(middle * kDefaultFrameRate / 1000.0), kDefaultFrameRate);
    FrameCompositor().ComposeStill(plan, timeMs, kDefaultFrameRate, frame.get());
    const PictureSize size = FittedSize(frameSize);
    if (size.width == frameSize.width && size.height == frameSize.height)
        return DrawCentred(thumbnail.get(), frame.get(), size);
    const OwnedPicture fitted = NewPicture(size.width, size.height);
    return fitted && PixScale(frame.get(), fitted.get(), kThumbnailScaling) &&
           DrawCentred(thumbnail.get(), fitted.get(), size);
}
