/*
 * Draws a skinned bar from back to front: the track, each arrow button with its glyph, then the
 * thumb with its grip. ScrollBarParts gives rectangles relative to the bar, Offset moves them to
 * its place on the context, and DrawPart picks the state and draws it. Nothing is kept between
 * calls.
 */
#include "kqcontrols/KQScrollBarPainter.h"

#include "kqcontrols/KQSkinItems.h"

namespace {

// For a bar whose left edge is at 100, a square from 0 to 16 becomes 100 to 116.
TRect Offset(const TScrollRect& rect, const TRect& bar) {
    return TRect{bar.left + rect.Left, bar.top + rect.Top, bar.left + rect.Right,
                 bar.top + rect.Bottom};
}

// Draws the state of `part` chosen for the flags over `rect`; `centred` draws it at natural size
// in the middle (stretched into the rectangle less one pixel when larger, unless noShrink).
void DrawPart(HDC dc, TSkinItemPart* part, const TRect& rect, bool enabled, bool hot, bool pressed,
              bool centred = false, bool noShrink = false) {
    if (part == nullptr) return;
    TSkinItemState* state = part->SelectState(enabled, hot, false, pressed);
    if (state != nullptr) state->Draw(dc, rect, noShrink, centred);
}

}  // namespace

TSkinItemPart* ScrollBarPart(const TSkinItem* item, bool vertical, TScrollBarPartRole role,
                             bool byId) {
    if (item == nullptr) return nullptr;
    // The vertical thumb is 7 + 1 = 8. The same number serves as part id or as list position,
    // depending on byId.
    const int index = ScrollBarFirstPart(vertical) + role;
    return byId ? item->GetPart(index) : item->GetPartByIndex(index);
}

void PaintSkinScrollBar(HDC dc, const TSkinItem* item, const TRect& bar, bool vertical,
                        const TScrollBarMetrics& metrics, const TScrollBarPaintStates& states) {
    if (item == nullptr) return;
    const auto part = [&](TScrollBarPartRole role) {
        return ScrollBarPart(item, vertical, role, states.PartsById);
    };
    const int thickness = vertical ? bar.right - bar.left : bar.bottom - bar.top;
    const TScrollBarParts parts = ScrollBarParts(metrics, vertical, thickness);

    if (TSkinItemPart* track = part(sbpTrack)) {
        if (TSkinItemState* state = track->GetState(0)) state->Draw(dc, bar);
    }

    struct Arrow {
        TScrollBarPartRole Button;
        TScrollBarPartRole Glyph;
        TScrollZone Zone;
        TScrollRect Square;
    };
    for (const Arrow& arrow :
         {Arrow{sbpFirstArrow, sbpFirstGlyph, szFirstArrow, parts.FirstArrow},
          Arrow{sbpSecondArrow, sbpSecondGlyph, szSecondArrow, parts.SecondArrow}}) {
        const TRect square = Offset(arrow.Square, bar);
        const bool hot = states.Hot == arrow.Zone;
        const bool pressed = states.Pressed == arrow.Zone;
        DrawPart(dc, part(arrow.Button), square, states.Enabled, hot, pressed);
        // ShrinkGlyphs is passed on inverted, as noShrink.
        DrawPart(dc, part(arrow.Glyph), square, states.Enabled, hot, pressed, true,
                 !states.ShrinkGlyphs);
    }

    // Leaves out the grip too; ThumbShown is false by default, so the caller has to set it.
    if (!states.ThumbShown) return;
    const TRect thumb = Offset(parts.Thumb, bar);
    const bool hot = states.Hot == szThumb;
    const bool pressed = states.Pressed == szThumb;
    DrawPart(dc, part(sbpThumb), thumb, states.Enabled, hot, pressed);
    DrawPart(dc, part(sbpGrip), thumb, states.GripEnabled, hot, pressed, true, true);
}
