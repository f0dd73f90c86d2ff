// FrameCompositor: draws one frame of a timeline from a render plan, for one stream. The canvas
// starts opaque black; a colour clip drawn over it plainly fills it with its colour. Either fill
// is made only when another clip draws over it (a transition's two pictures are filled instead
// of copied from it) or at the end, so that the canvas is written once; the source pictures of the
// picture and video clips shown are made first, all at once on the render pool; then tracks 0-5 are
// drawn in order, each over those below, the clips of a track by position; the later of two clips
// that overlap on a track comes in by a transition. A colour clip fills the frame, a caption draws
// itself over it, a picture or video draws its source picture through its sub-picture (placed by
// motion or frame metadata) with the attached caption over the frame or inside the picture. The
// compositor keeps this stream's decoders and shaped frames per clip and closes those of clips not
// drawn for two seconds of stream time. Used by one thread at a time; never under the engine's
// lock.
#pragma once

#include <optional>
#include <unordered_map>

#include "ClipPictureSource.h"
#include "RenderPlan.h"

class FrameCompositor {
public:
    // Draws the frame at `timeMs` of a stream at `rate` onto `canvas` (the plan's output size).
    void Compose(const RenderPlan& plan, double timeMs, double rate, PixImage* canvas);
    // The same frame for a picture of its own (a thumbnail): nothing is readied for the frames
    // after it.
    void ComposeStill(const RenderPlan& plan, double timeMs, double rate, PixImage* canvas);

private:
    // The moment a frame shows, as its clips count their frames.
    struct Moment {
        double timeMs = 0.0;
        double rate = 0.0;          // the stream's frames per second
        double metadataRate = 0.0;  // what a sub-picture with frame metadata counts frames at
    };
    // A clip's source picture made for this frame, before any clip draws.
    struct PreparedClip {
        SourcePicture source;
        bool placedByMetadata = false;
    };

    // Makes the source pictures of the picture and video clips shown at the time, at once on the
    // render pool.
    void PrepareSources(const RenderPlan& plan, double timeMs, double rate, PixImage* canvas);
    void DrawTrack(const RenderPlan& plan, INT track, const Moment& moment, PixImage* canvas);
    void DrawTransition(const PlannedClip& earlier, const PlannedClip& later, const Moment& moment,
                        PixImage* canvas);
    void DrawClip(const PlannedClip& clip, const Moment& moment, PixImage* target) const;
    void DrawSubPicture(const PlannedClip& clip, const Moment& moment, PixImage* target) const;
    // The frame rate a sub-picture with frame metadata counts its frames at: the track-0 video's
    // under it, else the stream's.
    double MetadataRate(const RenderPlan& plan, double timeMs, double rate);
    ClipPictureSource& SourceOf(const PlannedClip& clip);
    void CloseUnusedSources(double timeMs);
    // Readies what the clips that start within two seconds will draw, so that their first
    // frames cost no more than the next: the source pictures of stills and the captions' first
    // frames on the background pool, and this compositor's transition pictures here when a clip
    // comes in by a transition.
    void PrepareNextClips(const RenderPlan& plan, double timeMs, double rate, PixImage* canvas);
    bool SizeTransitionPictures(PixImage* canvas);
    // A' or B' before its clip draws: the canvas as drawn so far (filled with its colour while
    // that is pending), left as it is when the clip covers it.
    bool StartTransitionPicture(OwnedPicture& picture, const PlannedClip& clip,
                                PixImage* canvas) const;

    std::unordered_map<ClipRenderStatePtr, ClipPictureSource> m_sources;
    std::unordered_map<ClipRenderStatePtr, double> m_preparedAhead;  // by the clip's start
    // The frame being drawn's source pictures (held until it is drawn).
    std::unordered_map<const PlannedClip*, PreparedClip> m_prepared;
    OwnedPicture m_earlier;
    OwnedPicture m_later;
    // The colour (0xAARRGGBB) the canvas of the frame being drawn is wholly, not yet filled in;
    // none once a clip drew on it.
    std::optional<DWORD> m_pendingFill;
};

// Fills the picture with a clip colour (0x00BBGGRR), opaque.
void FillWithClipColour(PixImage* picture, INT colour);
