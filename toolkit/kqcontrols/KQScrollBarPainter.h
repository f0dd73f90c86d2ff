// Painting one skinned scroll bar from a "ScrollBar" skin item. The item holds seven parts per
// orientation, horizontal from part 0 and vertical from part 7, in this order: first arrow
// button, thumb, second arrow button, track, first arrow glyph, second arrow glyph, thumb grip.
// Both kinds of skinned bar paint through here: the stand-alone scroll bar control and the bars
// drawn over scrolling windows; the caller decides the states each part is drawn in.
#pragma once

#include "gdi/Gdi.h"
#include "kqcontrols/ScrollGeometry.h"
#include "vcl/Graphics.h"

class TSkinItem;
class TSkinItemPart;

// The indexes of a bar's parts relative to its orientation's first part.
enum TScrollBarPartRole : int {
    sbpFirstArrow = 0,
    sbpThumb = 1,
    sbpSecondArrow = 2,
    sbpTrack = 3,
    sbpFirstGlyph = 4,
    sbpSecondGlyph = 5,
    sbpGrip = 6,
};

// The first part of an orientation's seven: 0 horizontal, 7 vertical.
inline int ScrollBarFirstPart(bool vertical) {
    return vertical ? 7 : 0;
}

// How the parts of one bar are drawn.
struct TScrollBarPaintStates {
    // Arrow buttons, their glyphs and the thumb are drawn in their enabled states.
    bool Enabled = true;
    // The zone under the mouse and the zone held down: an arrow (and its glyph) is hot or pressed
    // when the zone is its own, the thumb (and its grip) when the zone is szThumb.
    TScrollZone Hot = szOutside;
    TScrollZone Pressed = szOutside;
    // The grip's own enabled flag.
    bool GripEnabled = true;
    // The thumb and its grip are drawn.
    bool ThumbShown = false;
    // An arrow glyph larger than its square is stretched into the square less one pixel on each
    // side; otherwise such a glyph is left out. A grip larger than the thumb is always left out.
    bool ShrinkGlyphs = false;
    // Parts are found by their part id (through the item's map list) instead of their position in
    // the item's part list.
    bool PartsById = false;
};

// The part of a role for an orientation, or null.
TSkinItemPart* ScrollBarPart(const TSkinItem* item, bool vertical, TScrollBarPartRole role,
                             bool byId = false);

// Paints the bar occupying `bar` on the context: the track part (state 0) over the whole
// rectangle, each arrow button in its square with its glyph centred at natural size over it, then,
// when shown, the thumb over its span with the grip centred at natural size over it. The part
// rectangles come from ScrollBarParts of the metrics across the bar's thickness, offset to the
// rectangle's corner. Missing parts and states draw nothing.
void PaintSkinScrollBar(HDC dc, const TSkinItem* item, const TRect& bar, bool vertical,
                        const TScrollBarMetrics& metrics, const TScrollBarPaintStates& states);
