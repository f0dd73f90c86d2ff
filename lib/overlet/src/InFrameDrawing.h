// InFrameDrawing: a sub-picture cut by a still mask and moved by its motion, drawn with its border
// and shadow straight onto the frame. It gives the pixels of the pipeline (the picture moved into
// a frame-sized picture, masked, outlined and drawn over its outline, its silhouette blurred, then
// shadow and picture drawn over the frame) without making those pictures: only the rows' columns
// that the mask lets through are cleared, moved and cut; the border's outline, the silhouette and
// its blur are worked out on alpha planes; and each row of the frame is drawn once, copying the
// moved picture where it is opaque and blending shadow, outline and picture only at its edges.
//
// The renderer asks Suits first and falls back to its pipeline when the settings need more (a
// flip, a colour key, a gradient or blurred border, a photo frame, a glare) or when Draw answers
// S_FALSE. It owns one and keeps its planes between frames.
#pragma once

#include <cstdint>
#include <vector>

#include "SubPicKernels.h"
#include "SubPicSettings.h"

class InFrameDrawing {
public:
    // Whether the settings are ones this drawing renders: a still mask, no flip, colour key, photo
    // frame or glare, no border or one of one colour without blur and of a usual size, a shadow
    // blur of 0 or more at a usual distance.
    static bool Suits(const SubPicSettings& settings);

    // Draws frame `index` of `count` of `source` onto `target`: S_OK; E_FAIL when the motion
    // cannot move the picture; S_FALSE, having drawn nothing, for a frame that is not a plain
    // 32-bit picture or when the mask's picture cannot be had at the frame's size.
    HRESULT Draw(PixImage* target, PixImage* source, INT index, INT count,
                 const SubPicSettings& settings);
    void Release();

private:
    // Where the planes lie: the bordered picture is the moved one grown by `margin` on each side.
    struct Layout {
        INT width, height;  // the frame (and the moved picture)
        INT margin;         // the border's size, 0 without a border
        INT planeWidth, planeHeight;
        INT left, row;  // the bordered picture's first pixel on the frame
        INT shadowLeft, shadowRow;
    };

    bool Move(PixImage* target, PixImage* source, INT index, INT count,
              const SubPicSettings& settings, const std::vector<subpic::RowSpan>& spans);
    void Cut(const Layout& layout, const BYTE* mask, const std::vector<subpic::RowSpan>& spans);
    void Outline(const Layout& layout, const SubPicSettings& settings);
    bool Shadow(const Layout& layout, const SubPicSettings& settings);
    void Compose(PixImage* target, const Layout& layout, const SubPicSettings& settings,
                 bool shadow);
    // Blends shadow, outline and picture over the frame's pixels x0 .. x1 - 1 of row `row`.
    void DrawEdges(std::uint32_t* frameRow, INT row, INT x0, INT x1, const Layout& layout,
                   const SubPicSettings& settings, bool shadow);

    OwnedPicture m_moved;
    std::vector<BYTE> m_masked;      // the cut picture's alpha, at (margin, margin) of the plane
    std::vector<BYTE> m_outline;     // the border's alpha (its opacity applied)
    std::vector<BYTE> m_silhouette;  // the shadow before its blur
    std::vector<BYTE> m_shadow;      // the shadow's alpha
    std::vector<subpic::RowSpan> m_pictureSpans;  // plane columns the bordered picture covers
    std::vector<subpic::RowSpan> m_shadowSpans;   // plane columns the shadow covers
    std::vector<std::uint32_t> m_rows;            // three rows of pixels for the edges
};
