// Pens, mixing modes and the shapes drawn with a pen and a brush: lines, polylines, polygons,
// rectangles, ellipses and rounded rectangles, frames and the focus rectangle.
#include "Painting.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace gdi {

// Draws lines, polygons and boxes by collecting pixels into coverages and then painting those
// through the context's mixing mode. A Drawing gathers the surface, pen and brush for one call;
// its segments and outlines fill a Stroke, which keeps dash pixels apart from gap pixels, and
// PaintFill and PaintStroke put the result on the bitmap. The drawing calls hold the registry lock
// throughout and must check Valid() before using the rest of Drawing. Rectangles, ellipses and
// rounded rectangles share DrawBox and differ only in corner size.
std::uint32_t Mix(int mode, std::uint32_t pen, std::uint32_t dest) {
    // The mode less one is a truth table with one bit for each pen and destination pair.
    // R2_COPYPEN is 13, so the table is 12, binary 1100, and the two pen terms add up to the pen;
    // R2_NOT is 6, so the table is 5 and the result is the inverted destination.
    const unsigned table = unsigned(mode - 1) & 0xFu;
    std::uint32_t result = 0;
    if ((table & 1u) != 0) result |= ~pen & ~dest;
    if ((table & 2u) != 0) result |= ~pen & dest;
    if ((table & 4u) != 0) result |= pen & ~dest;
    if ((table & 8u) != 0) result |= pen & dest;
    return result;
}

namespace {

// On and off lengths, in pixels, of the 1-pixel dashed styles.
std::span<const int> DashesOf(UINT style) {
    // Even places are drawn and odd places are gaps, so each list needs an even number of entries
    // for the pattern to repeat properly. The arrays are static because the returned span only
    // points at them.
    static constexpr int kDash[] = {18, 6};
    static constexpr int kDot[] = {3, 3};
    static constexpr int kDashDot[] = {9, 6, 3, 6};
    static constexpr int kDashDotDot[] = {9, 3, 3, 3, 3, 3};
    static constexpr int kAlternate[] = {1, 1};
    switch (style) {
        case PS_DASH:
            return kDash;
        case PS_DOT:
            return kDot;
        case PS_DASHDOT:
            return kDashDot;
        case PS_DASHDOTDOT:
            return kDashDotDot;
        case PS_ALTERNATE:
            return kAlternate;
        default:
            // An empty span means an unbroken line, which is also what PS_SOLID and PS_INSIDEFRAME
            // get.
            return {};
    }
}

// Finds the entry that the position falls in after whole periods are taken off. For PS_DASHDOT the
// period is 24, so position 40 leaves 16; less 9 and 6 that is 1, inside the third entry, which is
// drawn.
bool DashOnAt(std::span<const int> dashes, long long position) {
    // Also keeps the modulo below from dividing by zero.
    if (dashes.empty()) return true;
    int period = 0;
    for (const int length : dashes) period += length;
    long long offset = position % period;
    for (std::size_t index = 0; index < dashes.size(); ++index) {
        if (offset < dashes[index]) return index % 2 == 0;
        offset -= dashes[index];
    }
    return true;
}

// The pixels a pen strokes: those in its colour and the gaps of its dashes.
struct Stroke {
    Coverage on;
    Coverage off;
};

// What one drawing call works with: the surface, its pen and its brush.
class Drawing {
public:
    // Without a bitmap the constructor stops early and leaves the pen at its default and the brush
    // empty. Otherwise a pen handle that does not resolve falls back to the black stock pen, and a
    // brush that gives no ink to the white one. The pen is copied, so it does not depend on the
    // registry entry afterwards.
    explicit Drawing(HDC dc) : m_surface(SurfaceOf(dc)) {
        if (m_surface.bitmap == nullptr) return;
        const auto* pen = LookupAs<PenObject>(m_surface.state->pen);
        m_pen = pen != nullptr ? *pen : *LookupAs<PenObject>(StockPen(BLACK_PEN));
        m_brush = InkOf(m_surface, m_surface.state->brush);
        if (!m_brush) m_brush = InkOf(m_surface, StockBrush(WHITE_BRUSH));
    }
    bool Valid() const { return m_surface.bitmap != nullptr; }
    bool NoPen() const { return m_pen.style == PS_NULL; }
    long long Width() const { return std::max(1, m_pen.width); }
    // Dash patterns apply to 1-pixel pens only; a wider pen with a dashed style draws unbroken.
    bool Dashed() const { return Width() == 1 && !DashesOf(m_pen.style).empty(); }
    bool InsideFrame() const { return m_pen.style == PS_INSIDEFRAME; }
    // Logical coordinates become device ones by subtracting the context's origin, in 64 bits so
    // that extreme values do not overflow.
    LinePoint Device(long long x, long long y) const {
        return LinePoint{x - m_surface.state->origin.x, y - m_surface.state->origin.y};
    }
    Stroke NewStroke() const { return Stroke{CoverageOf(m_surface), CoverageOf(m_surface)}; }
    Coverage NewCoverage() const { return CoverageOf(m_surface); }

    // Adds the segment to the stroke; `position` counts pixels along the dash pattern.
    void AddSegment(Stroke& stroke, LinePoint from, LinePoint to, long long& position) const {
        if (NoPen()) return;
        if (Width() > 1) {
            AddThickLine(stroke.on, from, to, Width());
            return;
        }
        const std::span<const int> dashes = DashesOf(m_pen.style);
        // The callback adds its step to this starting value, so the pattern runs on from the
        // previous segment instead of restarting at each corner.
        const long long start = position;
        WalkLine(from, to, m_surface.bitmap->width, m_surface.bitmap->height,
                 [&](long long x, long long y, long long step) {
                     (DashOnAt(dashes, start + step) ? stroke.on : stroke.off).Add(y, x, x + 1);
                 });
        // The longer axis gives the segment's length in pixels: from (0, 0) to (10, 4) the pattern
        // moves on by 10. It counts the whole segment, including parts that lie outside the
        // bitmap.
        position += std::max(std::llabs(to.x - from.x), std::llabs(to.y - from.y));
    }

    // Adds pixels in outline order to the stroke, dashed by their place in that order.
    void AddOrdered(Stroke& stroke, const std::vector<QPoint>& pixels) const {
        const std::span<const int> dashes = DashesOf(m_pen.style);
        for (std::size_t index = 0; index < pixels.size(); ++index) {
            const QPoint& pixel = pixels[index];
            (DashOnAt(dashes, (long long)index) ? stroke.on : stroke.off)
                .Add(pixel.y(), pixel.x(), pixel.x() + 1);
        }
    }

    // Dereferences the brush unchecked, so it may only be called on a valid Drawing.
    void PaintFill(const Coverage& fill) const {
        const BrushInk& ink = *m_brush;
        PaintCoverage(m_surface, fill, m_surface.state->rop2,
                      [&](int x, int y) { return ink.At(x, y); });
    }

    void PaintStroke(const Stroke& stroke) const {
        const std::uint32_t pen = RawOf(*m_surface.bitmap, PixelOf(m_pen.color));
        const int mode = m_surface.state->rop2;
        PaintCoverage(m_surface, stroke.on, mode,
                      [pen](int, int) { return std::optional<std::uint32_t>(pen); });
        // In transparent mode the gaps keep what is already on the bitmap; in opaque mode they get
        // the background colour, mixed with the same mode as the dashes.
        if (m_surface.state->bkMode != OPAQUE) return;
        const std::uint32_t gap = RawOf(*m_surface.bitmap, PixelOf(m_surface.state->background));
        PaintCoverage(m_surface, stroke.off, mode,
                      [gap](int, int) { return std::optional<std::uint32_t>(gap); });
    }

private:
    Surface m_surface;
    PenObject m_pen;
    std::optional<BrushInk> m_brush;
};

// Rectangle forces the corner size to zero, Ellipse makes the corners as large as the box, and
// Rounded keeps the caller's values.
enum class BoxKind { Rectangle, Ellipse, Rounded };

// The outline pixels ordered around the box's centre, starting at its left and turning clockwise.
std::vector<QPoint> AroundCentre(const Coverage& outline, const RoundedBox& box) {
    const double centreX = double(box.left + box.right) / 2;
    const double centreY = double(box.top + box.bottom) / 2;
    std::vector<std::pair<double, QPoint>> pixels;
    for (const auto& [y, spans] : outline.Rows()) {
        for (const PixelSpan& span : spans) {
            for (int x = span.left; x < span.right; ++x) {
                // Angles are taken from pixel centres. With y growing downwards, atan2 runs from
                // -pi at the left through the top, the right and the bottom: in a 10 by 10 box at
                // the origin, pixel (0, 4) comes near the start at about -3.03 and (0, 5) near the
                // end at about 3.03.
                pixels.emplace_back(std::atan2(y + 0.5 - centreY, x + 0.5 - centreX), QPoint(x, y));
            }
        }
    }
    std::sort(pixels.begin(), pixels.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QPoint> ordered;
    for (const auto& pixel : pixels) ordered.push_back(pixel.second);
    return ordered;
}

// Works out the box in device pixels, then the fill and the stroke, and paints the fill before the
// stroke. The caller must hold the registry lock.
BOOL DrawBox(HDC dc, long long left, long long top, long long right, long long bottom, BoxKind kind,
             long long cornerWidth, long long cornerHeight) {
    const Drawing drawing(dc);
    if (!drawing.Valid()) return FALSE;
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    const LinePoint topLeft = drawing.Device(left, top);
    const LinePoint bottomRight = drawing.Device(right, bottom);
    RoundedBox box{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y, cornerWidth, cornerHeight};
    if (kind == BoxKind::Rectangle) box.cornerWidth = box.cornerHeight = 0;
    // Without a pen the shape loses its last column and row, so edges 0 and 10 fill 9 pixels. This
    // has to precede the ellipse step, which takes its corner size from the final box.
    if (drawing.NoPen()) {
        box.right -= 1;
        box.bottom -= 1;
    }
    if (kind == BoxKind::Ellipse) {
        box.cornerWidth = box.right - box.left;
        box.cornerHeight = box.bottom - box.top;
    }
    Coverage fill = drawing.NewCoverage();
    if (drawing.NoPen()) {
        AddRoundedBox(fill, box);
        drawing.PaintFill(fill);
        return TRUE;
    }
    const long long width = drawing.Width();
    // A thick pen straddles the edge, so the box grows by width - 1 in total: width 3 splits into
    // 1 and 1, width 4 into 2 and 1. PS_INSIDEFRAME skips this and stays within the given box.
    if (width > 1 && !drawing.InsideFrame()) box = box.Grown(width / 2, width - 1 - width / 2);
    // The fill is taken from inside the frame, so modes that depend on the destination do not mix
    // the frame's pixels twice.
    AddRoundedBox(fill, box.Shrunk(width));
    Stroke stroke = drawing.NewStroke();
    if (drawing.Dashed() && kind == BoxKind::Rectangle) {
        // The far edges are exclusive, hence the - 1. A box from (0, 0) to (10, 6) is walked
        // clockwise through (9, 0), (9, 5) and (0, 5) and back, with one dash position carried
        // along all four sides.
        const LinePoint corners[] = {{box.left, box.top},
                                     {box.right - 1, box.top},
                                     {box.right - 1, box.bottom - 1},
                                     {box.left, box.bottom - 1},
                                     {box.left, box.top}};
        long long position = 0;
        for (int index = 0; index < 4; ++index)
            drawing.AddSegment(stroke, corners[index], corners[index + 1], position);
    } else if (drawing.Dashed()) {
        // A curved outline has no segments to walk, so its pixels are collected first and then put
        // in order around the centre for the dashes.
        Coverage outline = drawing.NewCoverage();
        AddFrame(outline, box, 1);
        drawing.AddOrdered(stroke, AroundCentre(outline, box));
    } else {
        AddFrame(stroke.on, box, width);
    }
    drawing.PaintFill(fill);
    drawing.PaintStroke(stroke);
    return TRUE;
}

// Reads count points unchecked; the callers have already ruled out a null array.
std::vector<LinePoint> DevicePoints(const Drawing& drawing, const POINT* points, int count) {
    std::vector<LinePoint> device;
    for (int index = 0; index < count; ++index)
        device.push_back(drawing.Device(points[index].x, points[index].y));
    return device;
}

Stroke PolylineStroke(const Drawing& drawing, const std::vector<LinePoint>& points, bool closed) {
    Stroke stroke = drawing.NewStroke();
    long long position = 0;
    // An open line needs at least one point here, or the unsigned subtraction would wrap; callers
    // insist on two. A closed one adds the segment from the last point back to the first, which
    // the modulo below supplies.
    const std::size_t segments = closed ? points.size() : points.size() - 1;
    for (std::size_t index = 0; index < segments; ++index)
        drawing.AddSegment(stroke, points[index], points[(index + 1) % points.size()], position);
    return stroke;
}

// Pixels in a 1-pixel frame of a logical rectangle, as device pixels.
std::optional<Coverage> FrameOf(const Surface& surface, const RECT& rect) {
    // No surface is a failure, while an empty rectangle gives an empty frame, so FrameRect and
    // DrawFocusRect can still succeed without drawing anything.
    if (surface.bitmap == nullptr) return std::nullopt;
    Coverage frame = CoverageOf(surface);
    if (rect.right <= rect.left || rect.bottom <= rect.top) return frame;
    const long long x = static_cast<long long>(rect.left) - surface.state->origin.x;
    const long long y = static_cast<long long>(rect.top) - surface.state->origin.y;
    AddFrame(frame,
             RoundedBox{x, y, x + (static_cast<long long>(rect.right) - rect.left),
                        y + (static_cast<long long>(rect.bottom) - rect.top), 0, 0},
             1);
    return frame;
}

}  // namespace
}  // namespace gdi

using namespace gdi;

// Styles outside the range are refused, a width below 1 becomes 1, and just the low 24 bits of the
// colour are kept.
HPEN CreatePen(int style, int width, COLORREF color) {
    if (style < int(PS_SOLID) || style > int(PS_ALTERNATE)) return nullptr;
    auto guard = LockRegistry();
    return static_cast<HPEN>(
        Register(PenObject{UINT(style), std::max(1, width), color & 0xFFFFFFu, false}));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
    if (pen == nullptr) return nullptr;
    // A LOGPEN carries its width in the x of a point; y is ignored. CreatePen takes the lock.
    return CreatePen(int(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

namespace {

// Swaps one field of the context's state, chosen by member pointer, and returns the old value. A
// bad handle or a rejected value returns 0 and changes nothing.
template <typename Value>
Value Exchange(HDC dc, Value DcState::*member, Value value, bool valid) {
    auto* context = LookupAs<DcObject>(dc);
    if (context == nullptr || !valid) return 0;
    const Value previous = context->state.*member;
    context->state.*member = value;
    return previous;
}

template <typename Value>
Value Read(HDC dc, Value DcState::*member) {
    const auto* context = LookupAs<DcObject>(dc);
    return context == nullptr ? 0 : context->state.*member;
}

}  // namespace

int SetROP2(HDC dc, int mode) {
    auto guard = LockRegistry();
    return Exchange(dc, &DcState::rop2, mode, mode >= R2_BLACK && mode <= R2_WHITE);
}

int GetROP2(HDC dc) {
    auto guard = LockRegistry();
    return Read(dc, &DcState::rop2);
}

int SetBkMode(HDC dc, int mode) {
    auto guard = LockRegistry();
    return Exchange(dc, &DcState::bkMode, mode, mode == TRANSPARENT || mode == OPAQUE);
}

int GetBkMode(HDC dc) {
    auto guard = LockRegistry();
    return Read(dc, &DcState::bkMode);
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
    auto guard = LockRegistry();
    auto* context = LookupAs<DcObject>(dc);
    if (context == nullptr) return FALSE;
    if (previous != nullptr) *previous = context->state.position;
    // The position is stored in logical units; LineTo applies the origin when it draws.
    context->state.position = POINT{x, y};
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC dc, POINT* position) {
    auto guard = LockRegistry();
    const auto* context = LookupAs<DcObject>(dc);
    if (context == nullptr || position == nullptr) return FALSE;
    *position = context->state.position;
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
    auto guard = LockRegistry();
    const Drawing drawing(dc);
    if (!drawing.Valid()) return FALSE;
    DcState& state = *SurfaceOf(dc).state;
    const std::vector<LinePoint> points{drawing.Device(state.position.x, state.position.y),
                                        drawing.Device(x, y)};
    drawing.PaintStroke(PolylineStroke(drawing, points, false));
    // Moved only after drawing, because the line starts from the old position. A failed call
    // leaves it alone.
    state.position = POINT{x, y};
    return TRUE;
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
    auto guard = LockRegistry();
    const Drawing drawing(dc);
    // Two points are the least that make a segment. The context's current position is neither used
    // nor moved.
    if (!drawing.Valid() || points == nullptr || count < 2) return FALSE;
    drawing.PaintStroke(PolylineStroke(drawing, DevicePoints(drawing, points, count), false));
    return TRUE;
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
    auto guard = LockRegistry();
    const Drawing drawing(dc);
    if (!drawing.Valid() || points == nullptr || count < 2) return FALSE;
    const std::vector<LinePoint> device = DevicePoints(drawing, points, count);
    std::vector<PointF> corners;
    for (const LinePoint& point : device)
        corners.push_back(PointF{double(point.x), double(point.y)});
    Coverage fill = drawing.NewCoverage();
    AddPolygon(fill, corners);
    const Stroke stroke = PolylineStroke(drawing, device, true);
    // The outline's pixels, gaps included, leave the fill, so no pixel is mixed twice and
    // transparent gaps show the earlier picture instead of the brush.
    fill.Remove(stroke.on);
    fill.Remove(stroke.off);
    drawing.PaintFill(fill);
    drawing.PaintStroke(stroke);
    return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    auto guard = LockRegistry();
    return DrawBox(dc, left, top, right, bottom, BoxKind::Rectangle, 0, 0);
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
    auto guard = LockRegistry();
    return DrawBox(dc, left, top, right, bottom, BoxKind::Ellipse, 0, 0);
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
    auto guard = LockRegistry();
    return DrawBox(dc, left, top, right, bottom, BoxKind::Rounded, std::max(0, width),
                   std::max(0, height));
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    auto guard = LockRegistry();
    const Surface surface = SurfaceOf(dc);
    if (rect == nullptr) return 0;
    const std::optional<Coverage> frame = FrameOf(surface, *rect);
    // The bitmap is tested first so that InkOf is not asked for ink without a surface to paint on.
    const std::optional<BrushInk> ink = surface.bitmap ? InkOf(surface, brush) : std::nullopt;
    if (!frame || !ink) return 0;
    // The frame is always copied on, whatever mixing mode the context has set.
    PaintCoverage(surface, *frame, R2_COPYPEN, [&](int x, int y) { return ink->At(x, y); });
    return 1;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
    auto guard = LockRegistry();
    const Surface surface = SurfaceOf(dc);
    if (rect == nullptr) return FALSE;
    const std::optional<Coverage> frame = FrameOf(surface, *rect);
    if (!frame) return FALSE;
    // R2_NOT inverts the destination and ignores the pen value, so drawing the same rectangle a
    // second time removes it. Pixels whose device coordinates add up to an even number are
    // inverted, which gives the dotted look.
    PaintCoverage(surface, *frame, R2_NOT, [](int x, int y) {
        return ((x + y) & 1) == 0 ? std::optional<std::uint32_t>(0) : std::nullopt;
    });
    return TRUE;
}
