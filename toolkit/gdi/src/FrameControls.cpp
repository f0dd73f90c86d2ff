// The classic (unthemed) look: DrawEdge's raised, sunken, soft, flat, mono and diagonal borders
// and the frame controls (push, check and radio buttons, scroll arrows, the combo box button, the
// size grip, caption buttons, menu glyphs) in system colours.
#include "Painting.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace gdi {
namespace {

// Pixels and their colour, worked out in device pixels and painted with R2_COPYPEN.
class Classic {
public:
    // SurfaceOf hands out raw pointers looked up under the registry lock, so a Classic must be
    // built after LockRegistry and must not outlive that guard.
    explicit Classic(HDC dc) : m_surface(SurfaceOf(dc)) {}
    // The other methods dereference the surface's bitmap or state without a check, so the entry
    // points test this before calling any of them.
    bool Valid() const { return m_surface.bitmap != nullptr; }
    // Only the context's origin is subtracted: with origin x = 10, a left edge of 15 becomes 5.
    // RECT's right and bottom are exclusive while QRect's right() and bottom() name the last
    // pixel, so a RECT from 15 to 20 ends at right() == 9.
    QRect Device(const RECT& rect) const {
        return QRect(rect.left - m_surface.state->origin.x, rect.top - m_surface.state->origin.y,
                     rect.right - rect.left, rect.bottom - rect.top);
    }
    Coverage NewCoverage() const { return CoverageOf(m_surface); }

    // `colour` is a COLOR_xxx index. It is resolved once to a raw value of the bitmap's depth, and
    // the ink then returns that value for each pixel.
    void Paint(const Coverage& coverage, int colour) const {
        const std::uint32_t raw = RawOf(*m_surface.bitmap, PixelOf(SystemColour(colour)));
        PaintCoverage(m_surface, coverage, R2_COPYPEN,
                      [raw](int, int) { return std::optional<std::uint32_t>(raw); });
    }
    Coverage Rectangle(const QRect& rect) const {
        Coverage coverage = NewCoverage();
        // QRect bounds are inclusive but a span's right end is exclusive, hence the + 1. It is
        // widened first so that a right edge at the top of the int range cannot overflow.
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            coverage.Add(y, rect.left(), static_cast<long long>(rect.right()) + 1);
        return coverage;
    }
    // A solid rectangle, the commonest classic shape (edge lines, faces), is written straight
    // into the rows its clip leaves visible: no coverage to build for a tall frame.
    void Fill(const QRect& rect, int colour) const {
        BitmapObject& bitmap = *m_surface.bitmap;
        // This is the mask PaintCoverage applies, so a 32-bit pixel gets a zero top byte whichever
        // of the two paths paints it.
        const std::uint32_t mask =
            RawMask(bitmap.bitsPerPixel) & (bitmap.bitsPerPixel == 32 ? 0xFFFFFFu : ~0u);
        const std::uint32_t raw = RawOf(bitmap, PixelOf(SystemColour(colour))) & mask;
        // Limiting to the bitmap comes first because this path has no Coverage to bound it, and it
        // also keeps the loops short for a huge rectangle.
        const QRect inside = rect & QRect(0, 0, bitmap.width, bitmap.height);
        const auto fill = [&](const QRect& part) {
            for (int y = part.top(); y <= part.bottom(); ++y)
                for (int x = part.left(); x <= part.right(); ++x) bitmap.WriteRaw(x, y, raw);
        };
        if (!m_surface.state->clip) {
            fill(inside);
            return;
        }
        // The clip is in device pixels like `rect`, so the two intersect directly. An empty
        // intersection makes the loops in `fill` run zero times.
        for (const QRect& clip : *m_surface.state->clip) fill(inside & clip);
    }
    // Every other pixel in one colour, the rest in another: the look of a checked push button.
    void Dither(const QRect& rect, int even, int odd) const {
        // The parity comes from the device coordinates, not from the rectangle's corner, so (3, 4)
        // is odd wherever `rect` starts, and neighbouring dithered areas join without a seam.
        Coverage evens = NewCoverage();
        Coverage odds = NewCoverage();
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                (((x + y) & 1) == 0 ? evens : odds).Add(y, x, x + 1);
        Paint(evens, even);
        Paint(odds, odd);
    }

private:
    Surface m_surface;
};

// Both members are COLOR_xxx indices, not COLORREFs. Classic's painting methods turn them into
// pixels.
struct BorderColours {
    int topLeft;
    int bottomRight;
};

// One 1-pixel border on the sides `flags` names; the bottom and right lines own the corners.
void DrawBorder(const Classic& classic, const QRect& box, UINT flags, BorderColours colours) {
    const int left = box.left();
    const int top = box.top();
    const int width = box.width();
    const int height = box.height();
    // A top line gives up its last pixel only when a right line will take it: in a box 10 wide it
    // covers columns 0 to 8 and the right line owns column 9. Without BF_RIGHT it keeps the full
    // width. The left line treats the bottom row the same way.
    const int topWidth = (flags & BF_RIGHT) != 0 ? width - 1 : width;
    const int leftHeight = (flags & BF_BOTTOM) != 0 ? height - 1 : height;
    if ((flags & BF_TOP) != 0) classic.Fill(QRect(left, top, topWidth, 1), colours.topLeft);
    if ((flags & BF_LEFT) != 0) classic.Fill(QRect(left, top, 1, leftHeight), colours.topLeft);
    if ((flags & BF_BOTTOM) != 0)
        classic.Fill(QRect(left, box.bottom(), width, 1), colours.bottomRight);
    if ((flags & BF_RIGHT) != 0)
        classic.Fill(QRect(box.right(), top, 1, height), colours.bottomRight);
}

// Only sides that carry a border move inward, so 10x10 with BF_RECT becomes 8x8, and with BF_TOP
// alone 10x9. A box one pixel wide ends up with a negative width, which callers catch with
// isEmpty().
QRect Shrunk(const QRect& box, UINT flags) {
    return box.adjusted((flags & BF_LEFT) != 0 ? 1 : 0, (flags & BF_TOP) != 0 ? 1 : 0,
                        (flags & BF_RIGHT) != 0 ? -1 : 0, (flags & BF_BOTTOM) != 0 ? -1 : 0);
}

// BF_SOFT gives each border the top-left colour the other border of its kind has: a raised
// outer border lights with the highlight, a raised inner one with the 3D light; a sunken outer
// border darkens with the dark shadow, a sunken inner one with the shadow.
std::optional<BorderColours> OuterColours(UINT edge, UINT flags) {
    // No value means that the edge lacks this border. Callers then skip it without shrinking the
    // box or shifting the diagonal.
    if ((edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) == 0) return std::nullopt;
    // The order of the tests sets the precedence: BF_MONO beats BF_FLAT, and either makes BF_SOFT
    // irrelevant.
    if ((flags & BF_MONO) != 0) return BorderColours{COLOR_WINDOWFRAME, COLOR_WINDOWFRAME};
    if ((flags & BF_FLAT) != 0) return BorderColours{COLOR_BTNSHADOW, COLOR_BTNSHADOW};
    const bool soft = (flags & BF_SOFT) != 0;
    // Raised wins if an edge names both kinds. For EDGE_RAISED without BF_SOFT, the outer border
    // is 3D light over dark shadow and the inner one is highlight over shadow.
    if ((edge & BDR_RAISEDOUTER) != 0)
        return BorderColours{soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW};
    return BorderColours{soft ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
}

// Same precedence as OuterColours but with its own colours: mono and flat use the window and face
// colours here, so the inner border blends into the BF_MIDDLE fill of the same style.
std::optional<BorderColours> InnerColours(UINT edge, UINT flags) {
    if ((edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) == 0) return std::nullopt;
    if ((flags & BF_MONO) != 0) return BorderColours{COLOR_WINDOW, COLOR_WINDOW};
    if ((flags & BF_FLAT) != 0) return BorderColours{COLOR_BTNFACE, COLOR_BTNFACE};
    const bool soft = (flags & BF_SOFT) != 0;
    if ((edge & BDR_RAISEDINNER) != 0)
        return BorderColours{soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW};
    return BorderColours{soft ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW, COLOR_3DLIGHT};
}

// The pixels of a corner-to-corner diagonal of the box, from the corner opposite the one the
// flags name to that one, one pixel per step along the longer side.
Coverage DiagonalLine(const Classic& classic, const QRect& box, UINT flags, int shift) {
    // A missing BF_RIGHT means the line ends on the left, and a missing BF_TOP that it ends at the
    // bottom. With BF_TOP and BF_RIGHT it runs from bottom left to top right.
    const bool endsRight = (flags & BF_RIGHT) != 0;
    const bool endsTop = (flags & BF_TOP) != 0;
    const long long fromX = endsRight ? box.left() : box.right();
    const long long toX = endsRight ? box.right() : box.left();
    const long long fromY = endsTop ? box.bottom() : box.top();
    const long long toY = endsTop ? box.top() : box.bottom();
    // The longer side sets the step count, so the line has no gaps. A box 5 wide and 3 high gives
    // 4 steps and 5 pixels.
    const long long steps = std::max<long long>({std::llabs(toX - fromX), std::llabs(toY - fromY)});
    Coverage coverage = classic.NewCoverage();
    for (long long step = 0; step <= steps; ++step) {
        // Rounded to the nearest pixel, halves away from the start.
        const auto along = [&](long long from, long long to) {
            // A 1x1 box has no steps, and the division below would be by zero.
            if (steps == 0) return from;
            const long long span = (to - from) * step;
            // Integer rounding of span / steps, mirrored for negative spans so that both
            // directions round alike. Going 2 rows in 4 steps, step 1 has span 2 and gives (4 + 4)
            // / 8 = 1 row; going up it gives -1.
            return from + (span >= 0 ? (2 * span + steps) / (2 * steps)
                                     : -((-2 * span + steps) / (2 * steps)));
        };
        const long long x = along(fromX, toX) + shift;
        // A shifted line would leave the box on the right, so those pixels are dropped. The shift
        // is never negative, so the left side needs no such test.
        if (x > box.right()) continue;
        coverage.Add(along(fromY, toY), x, x + 1);
    }
    return coverage;
}

void DrawDiagonal(const Classic& classic, const QRect& box, UINT edge, UINT flags) {
    // A diagonal is a single stroke, so it uses one colour of each pair: the top-left one when it
    // ends at the top, the bottom-right one otherwise.
    const bool endsTop = (flags & BF_TOP) != 0;
    int shift = 0;
    for (const auto& colours : {OuterColours(edge, flags), InnerColours(edge, flags)}) {
        if (!colours) continue;
        classic.Paint(DiagonalLine(classic, box, flags, shift),
                      endsTop ? colours->topLeft : colours->bottomRight);
        // Counts only lines that were painted. With both borders the inner line lies one pixel to
        // the right of the outer one; an inner border alone stays on the diagonal itself.
        ++shift;
    }
}

// Draws the edge into a device box and returns the box inside it.
QRect DrawEdgeIn(const Classic& classic, QRect box, UINT edge, UINT flags) {
    for (const auto& colours : {OuterColours(edge, flags), InnerColours(edge, flags)}) {
        // The outer border can use up a small box: one 2 pixels wide has no width left after it,
        // so the inner border and the middle are skipped.
        if (!colours || box.isEmpty()) continue;
        DrawBorder(classic, box, flags, *colours);
        box = Shrunk(box, flags);
    }
    // Runs after both borders, so the fill covers only what they left and cannot paint over them.
    if ((flags & BF_MIDDLE) != 0 && !box.isEmpty())
        classic.Fill(box, (flags & BF_MONO) != 0 ? COLOR_WINDOW : COLOR_BTNFACE);
    return box;
}

// Whether the control paints what lies behind its edges and glyph (not DFCS_TRANSPARENT).
bool Opaque(UINT state) {
    return (state & DFCS_TRANSPARENT) == 0;
}

// BF_MIDDLE unless the control is transparent.
UINT Middle(UINT state) {
    return Opaque(state) ? BF_MIDDLE : 0;
}

// A glyph: rows of '#' from its top-left corner.
using Glyph = std::vector<const char*>;

// The rows of a glyph must have equal length, because CentredGlyph takes the width from the first
// one. This one is 7x7, which leaves a 1-pixel margin in the 9x9 inside of a full-size check box.
const Glyph kCheckMark{"......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#...."};
const Glyph kRadioDot{".##.", "####", "####", ".##."};
const Glyph kMenuBullet{"..##..", ".####.", "######", "######", ".####.", "..##.."};

// Only '#' adds a pixel, so whatever lies behind the other cells shows through. Each row must end
// in a NUL, which stops the inner loop.
Coverage GlyphAt(const Classic& classic, const Glyph& glyph, int left, int top) {
    Coverage coverage = classic.NewCoverage();
    for (std::size_t row = 0; row < glyph.size(); ++row)
        for (int column = 0; glyph[row][column] != '\0'; ++column)
            if (glyph[row][column] == '#')
                coverage.Add(top + int(row), left + column, left + column + 1);
    return coverage;
}

// The glyph in the text colour, or embossed (highlight below right, shadow on top) when inactive.
void PaintGlyph(const Classic& classic, const Glyph& glyph, int left, int top, bool inactive,
                int colour) {
    if (inactive) {
        // The highlight has to be painted first: the two copies overlap, and in the other order it
        // would cover parts of the shadow glyph. `colour` plays no part in this branch.
        classic.Paint(GlyphAt(classic, glyph, left + 1, top + 1), COLOR_BTNHIGHLIGHT);
        classic.Paint(GlyphAt(classic, glyph, left, top), COLOR_BTNSHADOW);
        return;
    }
    classic.Paint(GlyphAt(classic, glyph, left, top), colour);
}

// A square of `side` pixels centred in the box.
QRect CentredSquare(const QRect& box, int side) {
    // The side shrinks to fit a small box. For 13 in a 20x16 box the offsets are (20 - 13) / 2 = 3
    // and (16 - 13) / 2 = 1, so an odd leftover pixel goes to the right or the bottom.
    side = std::min({side, box.width(), box.height()});
    return QRect(box.left() + (box.width() - side) / 2, box.top() + (box.height() - side) / 2, side,
                 side);
}

// The inside of a check box or radio button: the window colour, the face when inactive or
// pushed; then the mark when checked, centred in `area`, grey when inactive.
// The glyph's pixels centred in `area`.
Coverage CentredGlyph(const Classic& classic, const Glyph& glyph, const QRect& area) {
    const int width = int(std::strlen(glyph.front()));
    return GlyphAt(classic, glyph, area.left() + (area.width() - width) / 2,
                   area.top() + (area.height() - int(glyph.size())) / 2);
}

void FillAndMark(const Classic& classic, const Coverage& inside, UINT state, const Glyph& mark,
                 const QRect& area) {
    // `inside` is what gets filled and `area` only places the mark, which lets the round inside of
    // a radio button share this code. A transparent control skips the fill but still gets its
    // mark.
    const bool inactive = (state & DFCS_INACTIVE) != 0;
    if (Opaque(state))
        classic.Paint(inside,
                      inactive || (state & DFCS_PUSHED) != 0 ? COLOR_BTNFACE : COLOR_WINDOW);
    if ((state & DFCS_CHECKED) == 0) return;
    classic.Paint(CentredGlyph(classic, mark, area), inactive ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
}

void DrawCheckBox(const Classic& classic, const QRect& box, UINT state) {
    // BF_MIDDLE is left out because the fill depends on the state and is painted below. Two
    // borders on each side turn the 13-pixel square into a 9x9 inside.
    const QRect inside = DrawEdgeIn(classic, CentredSquare(box, 13), EDGE_SUNKEN, BF_RECT);
    // The third state shows only when it is both checked and active. An unchecked or inactive
    // three-state box takes the same path as an ordinary check box.
    const bool grey = (state & DFCS_BUTTON3STATE) != 0 && (state & DFCS_CHECKED) != 0 &&
                      (state & DFCS_INACTIVE) == 0;
    if (!grey) {
        FillAndMark(classic, classic.Rectangle(inside), state, kCheckMark, inside);
        return;
    }
    if (Opaque(state)) classic.Dither(inside, COLOR_BTNHIGHLIGHT, COLOR_BTNFACE);
    classic.Paint(CentredGlyph(classic, kCheckMark, inside), COLOR_BTNSHADOW);
}

void DrawRadio(const Classic& classic, const QRect& box, UINT state) {
    const QRect square = CentredSquare(box, 12);
    const RoundedBox circle{square.left(),         square.top(),   square.right() + 1LL,
                            square.bottom() + 1LL, square.width(), square.height()};
    // The rings: their upper left halves dark, their lower right halves light.
    const std::array<BorderColours, 2> rings{BorderColours{COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT},
                                             BorderColours{COLOR_3DDKSHADOW, COLOR_3DLIGHT}};
    // This is the value of x + y along the diagonal from the square's bottom-left to its top-right
    // pixel. For a 12-pixel square at (0, 0) it is 11, so (5, 5) is upper, while (5, 6), on the
    // diagonal, counts as lower.
    const double centre = square.left() + square.top() + square.width() - 1.0;
    for (std::size_t ring = 0; ring < rings.size(); ++ring) {
        Coverage frame = classic.NewCoverage();
        // Ring 0 follows the circle and ring 1 the circle shrunk by one, which is why the inside
        // below starts at Shrunk(2).
        AddFrame(frame, circle.Shrunk((long long)ring), 1);
        Coverage upper = classic.NewCoverage();
        Coverage lower = classic.NewCoverage();
        for (const auto& [y, spans] : frame.Rows())
            for (const PixelSpan& span : spans)
                for (int x = span.left; x < span.right; ++x)
                    (x + y < centre ? upper : lower).Add(y, x, x + 1);
        classic.Paint(upper, rings[ring].topLeft);
        classic.Paint(lower, rings[ring].bottomRight);
    }
    Coverage inside = classic.NewCoverage();
    AddRoundedBox(inside, circle.Shrunk(2));
    // The dot is centred in the whole square: 4 pixels in 12 leave 4 on each side.
    FillAndMark(classic, inside, state, kRadioDot, square);
}

void DrawPushButton(const Classic& classic, const QRect& box, UINT state) {
    const UINT flat = (state & DFCS_FLAT) != 0 ? BF_FLAT : 0;
    if ((state & (DFCS_PUSHED | DFCS_CHECKED)) == 0) {
        DrawEdgeIn(classic, box, EDGE_RAISED, BF_RECT | Middle(state) | flat);
        return;
    }
    const QRect inside = DrawEdgeIn(classic, box, EDGE_SUNKEN, BF_RECT | Middle(state) | flat);
    // A button that is checked but not pushed gets the dither over the face that Middle has just
    // filled. While it is pushed it keeps the plain face, even if it is also checked.
    if ((state & DFCS_PUSHED) == 0 && Opaque(state))
        classic.Dither(inside, COLOR_BTNHIGHLIGHT, COLOR_BTNFACE);
}

// A triangle pointing in the scroll direction, (size + 1) / 4 rows deep.
Glyph ArrowGlyph(UINT direction, int size, std::vector<std::string>& rows) {
    // Size 16 gives 17 / 4 = 4 rows and a base of 7 pixels. The lower bound of 1 keeps a tiny
    // arrow at one pixel, so `rows` is never empty.
    const int depth = std::max(1, (size + 1) / 4);
    const int base = 2 * depth - 1;
    const bool vertical = direction == DFCS_SCROLLUP || direction == DFCS_SCROLLDOWN;
    const int height = vertical ? depth : base;
    const int width = vertical ? base : depth;
    rows.assign(std::size_t(height), std::string(std::size_t(width), '.'));
    for (int step = 0; step < depth; ++step) {
        // Row `step` from the tip holds 2 step + 1 pixels.
        for (int offset = -step; offset <= step; ++offset) {
            // The tip sits in the middle of the base at depth - 1, so `along` stays between 0 and
            // base - 1. For depth 4 pointing up, row 0 sets column 3 and row 3 sets columns 0 to
            // 6.
            const int along = depth - 1 + offset;
            switch (direction) {
                case DFCS_SCROLLUP:
                    rows[std::size_t(step)][std::size_t(along)] = '#';
                    break;
                case DFCS_SCROLLDOWN:
                    rows[std::size_t(depth - 1 - step)][std::size_t(along)] = '#';
                    break;
                case DFCS_SCROLLLEFT:
                    rows[std::size_t(along)][std::size_t(step)] = '#';
                    break;
                // Takes DFCS_SCROLLRIGHT; the callers pass only the four scroll directions.
                default:
                    rows[std::size_t(along)][std::size_t(depth - 1 - step)] = '#';
                    break;
            }
        }
    }
    Glyph glyph;
    // The glyph only points into the strings of `rows`. The caller must keep `rows` alive and
    // unchanged for as long as it uses the glyph.
    for (const std::string& row : rows) glyph.push_back(row.c_str());
    return glyph;
}

// The caption glyphs for a button of the given size: a cross, a bar, a window, two windows, a
// question mark.
Glyph CaptionGlyph(UINT kind, int size, std::vector<std::string>& rows) {
    // Leaves room for the button's borders and some margin: size 16 gives a 10x10 glyph. Below
    // size 10 the side stays at 4.
    const int side = std::max(4, size - 6);
    rows.assign(std::size_t(side), std::string(std::size_t(side), '.'));
    auto set = [&](int x, int y) {
        // The bounds test matters for small buttons: with side 4 the 5x7 question mark starts at
        // row (4 - 7) / 2 = -1 and is also too wide, so the excess is cut off.
        if (x >= 0 && y >= 0 && x < side && y < side) rows[std::size_t(y)][std::size_t(x)] = '#';
    };
    // A square outline whose top line is two pixels thick, like a title bar.
    auto window = [&](int left, int top, int extent) {
        for (int index = 0; index < extent; ++index) {
            set(left + index, top);
            set(left + index, top + 1);
            set(left + index, top + extent - 1);
            set(left, top + index);
            set(left + extent - 1, top + index);
        }
    };
    switch (kind) {
        case DFCS_CAPTIONCLOSE:
            // Each stroke is two pixels wide, so the loop stops one short of `side`. With side 10,
            // row 0 sets columns 0, 1, 8 and 9, the strokes cross in row 4, and row 9 stays blank.
            for (int index = 0; index < side - 1; ++index) {
                set(index, index);
                set(index + 1, index);
                set(side - 2 - index, index);
                set(side - 1 - index, index);
            }
            break;
        case DFCS_CAPTIONMIN:
            for (int index = 0; index < side - 2; ++index) {
                set(index, side - 2);
                set(index, side - 1);
            }
            break;
        case DFCS_CAPTIONMAX:
            window(0, 0, side);
            break;
        case DFCS_CAPTIONHELP: {
            static const char* const mark[] = {".###.", "#...#", "....#", "...#.",
                                               "..#..", ".....", "..#.."};
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 5; ++x)
                    if (mark[y][x] == '#') set((side - 5) / 2 + x, (side - 7) / 2 + y);
            break;
        }
        default:  // restore
            // With side 10 both windows are 7 pixels wide, one at (3, 0) and one at (0, 3), so
            // together they span the whole glyph.
            window(side / 3, 0, side - side / 3);
            window(0, side / 3, side - side / 3);
            break;
    }
    Glyph glyph;
    for (const std::string& row : rows) glyph.push_back(row.c_str());
    return glyph;
}

void DrawGlyphButton(const Classic& classic, const QRect& box, UINT state, const Glyph& glyph,
                     int glyphWidth) {
    const bool pushed = (state & DFCS_PUSHED) != 0;
    // Pushed implies BF_FLAT, so a pressed button shows a shadow-coloured outer line and a
    // face-coloured inner one instead of a 3D edge.
    const UINT flat = (state & DFCS_FLAT) != 0 || pushed ? BF_FLAT : 0;
    DrawEdgeIn(classic, box, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | Middle(state) | flat);
    // The glyph moves one pixel right and down while pressed. It is centred in the whole box, not
    // in what the edge leaves.
    const int shift = pushed ? 1 : 0;
    const int left = box.left() + (box.width() - glyphWidth) / 2 + shift;
    const int top = box.top() + (box.height() - int(glyph.size())) / 2 + shift;
    PaintGlyph(classic, glyph, left, top, (state & DFCS_INACTIVE) != 0, COLOR_BTNTEXT);
}

// The size grip: the face, then diagonal lines toward the bottom-right corner of the box.
void DrawSizeGrip(const Classic& classic, const QRect& box, UINT state) {
    if (Opaque(state)) classic.Fill(box, COLOR_BTNFACE);
    const int side = std::min(box.width(), box.height());
    Coverage light = classic.NewCoverage();
    Coverage dark = classic.NewCoverage();
    for (int dy = 0; dy < side; ++dy) {
        for (int dx = 0; dx < side; ++dx) {
            // Steps from the bottom-right corner, constant along each diagonal line. Distances 1,
            // 5 and 9 are highlight, 2, 3, 6, 7, 10 and 11 shadow, and 0, 4 and 8 stay as
            // background, which makes three ridges.
            const int distance = dx + dy;
            if (distance > 11 || distance % 4 == 0) continue;
            const int x = box.right() - dx;
            const int y = box.bottom() - dy;
            (distance % 4 == 1 ? light : dark).Add(y, x, x + 1);
        }
    }
    classic.Paint(light, COLOR_BTNHIGHLIGHT);
    classic.Paint(dark, COLOR_BTNSHADOW);
}

// A menu glyph in black on white.
bool DrawMenuGlyph(const Classic& classic, const QRect& box, UINT state) {
    // The low byte selects the glyph; the DFCS_ state flags such as DFCS_TRANSPARENT lie above it.
    const UINT kind = state & 0xFFu;
    // Declared outside the switch because an arrow glyph points into these strings until it has
    // been painted.
    std::vector<std::string> rows;
    Glyph glyph;
    switch (kind) {
        case DFCS_MENUARROW:
        case DFCS_MENUARROWRIGHT:
            glyph = ArrowGlyph(kind == DFCS_MENUARROW ? DFCS_SCROLLRIGHT : DFCS_SCROLLLEFT,
                               std::min(box.width(), box.height()), rows);
            break;
        case DFCS_MENUCHECK:
            glyph = kCheckMark;
            break;
        case DFCS_MENUBULLET:
            glyph = kMenuBullet;
            break;
        default:
            // Returns before the background is filled, so an unknown kind leaves the bitmap
            // untouched.
            return false;
    }
    if (Opaque(state)) classic.Fill(box, COLOR_WINDOW);
    classic.Paint(CentredGlyph(classic, glyph, box), COLOR_WINDOWTEXT);
    return true;
}

bool DrawScrollControl(const Classic& classic, const QRect& box, UINT state) {
    const UINT kind = state & 0xFFu;
    // Has to come before the range test below, which would reject the size grip's value.
    if (kind == DFCS_SCROLLSIZEGRIP) {
        DrawSizeGrip(classic, box, state);
        return true;
    }
    if (kind > DFCS_SCROLLRIGHT && kind != DFCS_SCROLLCOMBOBOX) return false;
    std::vector<std::string> rows;
    // The combo box button is drawn exactly like the scroll-down button.
    const UINT direction = kind == DFCS_SCROLLCOMBOBOX ? DFCS_SCROLLDOWN : kind;
    const Glyph arrow = ArrowGlyph(direction, std::min(box.width(), box.height()), rows);
    DrawGlyphButton(classic, box, state, arrow, int(rows.front().size()));
    return true;
}

}  // namespace
}  // namespace gdi

using namespace gdi;

BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags) {
    // Taken before the Classic is built and held to the end, since the surface pointers are good
    // only under this lock.
    auto guard = LockRegistry();
    const Classic classic(dc);
    if (!classic.Valid() || rect == nullptr) return FALSE;
    const QRect box = classic.Device(*rect);
    // The diagonal path returns early, so BF_MIDDLE and BF_ADJUST have no effect on it.
    if ((flags & BF_DIAGONAL) != 0) {
        if (!box.isEmpty()) DrawDiagonal(classic, box, edge, flags);
        return TRUE;
    }
    const QRect inside = DrawEdgeIn(classic, box, edge, flags);
    if ((flags & BF_ADJUST) != 0) {
        // `rect` is in logical and `inside` in device coordinates, but they differ only by the
        // origin, so the differences carry over. EDGE_RAISED with BF_RECT on a large enough box
        // adds 2 to left and top and takes 2 from right and bottom.
        rect->left += inside.left() - box.left();
        rect->top += inside.top() - box.top();
        rect->right += inside.right() - box.right();
        rect->bottom += inside.bottom() - box.bottom();
    }
    return TRUE;
}

BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state) {
    auto guard = LockRegistry();
    const Classic classic(dc);
    if (!classic.Valid() || rect == nullptr) return FALSE;
    const QRect box = classic.Device(*rect);
    // Nothing to draw counts as success, and this comes before the type and kind are looked at.
    if (box.isEmpty()) return TRUE;
    const UINT kind = state & 0xFFu;
    const int size = std::min(box.width(), box.height());
    std::vector<std::string> rows;
    switch (type) {
        case DFC_BUTTON:
            // The button kinds are tested as bits, push first and then radio. The rest goes to
            // DrawCheckBox, which tells the three-state box apart itself.
            if ((kind & DFCS_BUTTONPUSH) != 0) {
                DrawPushButton(classic, box, state);
            } else if ((kind & DFCS_BUTTONRADIO) != 0) {
                DrawRadio(classic, box, state);
            } else {
                DrawCheckBox(classic, box, state);
            }
            return TRUE;
        case DFC_SCROLL:
            return DrawScrollControl(classic, box, state) ? TRUE : FALSE;
        case DFC_MENU:
            return DrawMenuGlyph(classic, box, state) ? TRUE : FALSE;
        case DFC_CAPTION: {
            // Bounds the kind so that the default case of CaptionGlyph is reached only for the
            // restore button.
            if (kind > DFCS_CAPTIONHELP) return FALSE;
            const Glyph caption = CaptionGlyph(kind, size, rows);
            DrawGlyphButton(classic, box, state, caption, int(rows.front().size()));
            return TRUE;
        }
        default:
            return FALSE;
    }
}
