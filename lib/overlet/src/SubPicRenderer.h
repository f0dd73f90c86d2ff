// SubPicRenderer: the rendering of one sub-picture onto a frame. The frame's source picture runs
// through the pipeline (flip, colour key, mask, border, photo frame, shadow silhouette, glare);
// the result is cached and rebuilt only when something changed, and is then placed on the frame:
// by the per-frame quad of the frame metadata, by the motion, or composed as it is.
//
// Where a picture goes:
// - with frame metadata: onto the quad of the frame's record, fitted whole into the canvas aspect
//   the quad has (its shadow on the same quad moved in the shadow's direction); nothing when the
//   frame hides the group;
// - masked, with a motion: the source is first moved by the motion into a frame-sized picture,
//   which the pipeline then works on (the mask scaled to the frame); the result is drawn centred
//   on the frame, its shadow at the shadow's offset in pixels. For a still mask and the usual
//   border and shadow, InFrameDrawing draws the same pixels in one pass, without the pictures;
// - with a motion: the cached result is moved by the motion, its shadow first by the motion's
//   path shifted in the shadow's direction;
// - otherwise the cached result is composed over the frame.
// The source picture handed in is never changed nor kept past the call. The sub-picture object
// owns its renderer and calls it under its own lock.
#pragma once

#include "InFrameDrawing.h"
#include "SubPicKernels.h"
#include "SubPicSettings.h"
#include "framelog/FlgFormat.h"

class SubPicRenderer {
public:
    explicit SubPicRenderer(SubPicSettings& settings) : m_settings(settings) {}
    SubPicRenderer(const SubPicRenderer&) = delete;
    SubPicRenderer& operator=(const SubPicRenderer&) = delete;

    // Draws frame `index` of `count` from `source` onto `target`; E_FAIL for a picture without
    // pixels.
    HRESULT Render(PixImage* target, PixImage* source, INT index, INT count);
    // Frees every cached picture (and the mask's and glare's caches) and marks the cache dirty.
    void ReleaseCache();

private:
    // Stores the mask's parameters when they changed; true then.
    bool MaskParamsChanged();
    bool HasAnimatedMask() const;
    // The source moved by the motion into a picture of the target's size; null when the motion
    // cannot draw it.
    PixImage* MoveIntoFrame(PixImage* target, PixImage* source, INT index, INT count);
    void RunPipeline(PixImage* source, INT index, INT count);
    PixImage* Flip(PixImage* working);
    PixImage* ColourKey(PixImage* working);
    PixImage* Mask(PixImage* working, INT index, INT count);
    PixImage* Border(PixImage* working);
    // The border before its blur: the working picture's outline grown by the border's size, in
    // the border's colours, with the border's opacity. False when it cannot be made.
    bool FillBorder(PixImage* gradient, PixImage* working);
    PixImage* PhotoFrame(PixImage* working);
    void MakeShadow(PixImage* working);
    PixImage* Glare(PixImage* working, INT index);

    void Place(PixImage* target, PixImage* source, INT index, INT count, bool inFrame);
    void PlaceCentred(PixImage* target, PixImage* working);
    void PlaceByMotion(PixImage* target, PixImage* working, INT index, INT count);
    void PlaceOnQuad(PixImage* target, PixImage* working, bool workingIsSource,
                     const FlgRecord& record);
    // The picture in the middle of a transparent one of the canvas aspect, made in `fitted`; the
    // picture itself when it has that aspect; null when it cannot be made.
    PixImage* FittedToCanvas(PixImage* picture, OwnedPicture& fitted);
    // The shadow's offset in target pixels (x to the right, y downwards).
    subpic::Direction ShadowOffset() const;

    SubPicSettings& m_settings;
    InFrameDrawing m_inFrame;
    OwnedPicture m_moved;
    OwnedPicture m_flip;
    OwnedPicture m_colourKey;
    OwnedPicture m_mask;
    OwnedPicture m_outline;
    OwnedPicture m_gradient;
    OwnedPicture m_border;
    OwnedPicture m_photoFrame;
    OwnedPicture m_shadow;
    OwnedPicture m_glare;
    OwnedPicture m_softened;        // a softened copy of a source placed on a quad as it is
    OwnedPicture m_fitted;          // the picture fitted into the canvas aspect for a quad
    OwnedPicture m_fittedShadow;    // its shadow, fitted alike
    PixImage* m_working = nullptr;  // the pipeline's result; null: the source itself
    bool m_hasShadow = false;
    bool m_edgesSoftened = false;
    subpic::Size m_builtFrom{0, 0};  // the source size the cache was built from
};
