// FrameCompositor: draws one frame of a timeline from a render plan, for one stream. The canvas
// starts opaque black; tracks 0-5 are drawn in order, each over those below, the clips of a
// track by position; the later of two clips that overlap on a track comes in by a transition.
// A colour clip fills the frame, a caption draws itself over it, a picture or video draws its
// source picture through its sub-picture (placed by motion or frame metadata) with the attached
// caption over the frame or inside the picture. The compositor keeps this stream's decoders and
// shaped frames per clip and closes those of clips not drawn for two seconds of stream time.
// Used by one thread at a time; never under the engine's lock.
#pragma once

#include <unordered_map>

#include "ClipPictureSource.h"
#include "RenderPlan.h"

class FrameCompositor {
public:
    // Draws the frame at `timeMs` of a stream at `rate` onto `canvas` (the plan's output size).
    void Compose(const RenderPlan& plan, double timeMs, double rate, PixImage* canvas);

private:
    void DrawTrack(const RenderPlan& plan, INT track, double timeMs, double rate, PixImage* canvas);
    void DrawTransition(const RenderPlan& plan, const PlannedClip& earlier,
                        const PlannedClip& later, double timeMs, double rate, PixImage* canvas);
    void DrawClip(const RenderPlan& plan, const PlannedClip& clip, double timeMs, double rate,
                  PixImage* target);
    void DrawSubPicture(const RenderPlan& plan, const PlannedClip& clip, double timeMs, double rate,
                        PixImage* target);
    // The frame rate a sub-picture with frame metadata counts its frames at: the track-0 video's
    // under it, else the stream's.
    double MetadataRate(const RenderPlan& plan, double timeMs, double rate);
    // Makes the sources of the clips shown at the time before they draw (two draw at once in a
    // transition, and then only look their sources up).
    void PrepareSources(const RenderPlan& plan, double timeMs);
    ClipPictureSource& SourceOf(const PlannedClip& clip);
    void CloseUnusedSources(double timeMs);
    // Decodes the stills of picture clips that start within two seconds, on the render pool.
    void DecodeNextStills(const RenderPlan& plan, double timeMs, PixImage* canvas);

    std::unordered_map<ClipRenderStatePtr, ClipPictureSource> m_sources;
    std::unordered_map<ClipRenderStatePtr, double> m_decodedAhead;  // by the clip's start
    OwnedPicture m_earlier;
    OwnedPicture m_later;
};

// Fills the picture with a clip colour (0x00BBGGRR), opaque.
void FillWithClipColour(PixImage* picture, INT colour);
