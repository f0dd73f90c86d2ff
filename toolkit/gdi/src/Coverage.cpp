// Coverage: spans per row, rounded boxes, polygons and thick lines.
#include "Coverage.h"

#include <algorithm>
#include <cmath>

namespace gdi {

// Collects shapes as half-open pixel spans [left, right) for each row, clipped to the coverage's
// size as they are added. Add and Remove keep a row's spans sorted with gaps between them, and
// both rely on that order. The shape functions work out spans row by row and pass them to Add; a
// frame is a box minus its shrunken copy, and a thick line is two round ends plus a four-cornered
// polygon. Coordinates stay 64-bit until clipping has made them fit an int.
void Coverage::Add(long long y, long long left, long long right) {
    if (y < 0 || y >= m_height) return;
    left = std::max(left, 0LL);
    right = std::min(right, static_cast<long long>(m_width));
    if (left >= right) return;
    // Reached only with a span that is not empty, so no row is created without content.
    auto& spans = m_rows[int(y)];
    const PixelSpan added{int(left), int(right)};
    // Shapes mostly add a row's spans from left to right: a span past the last one, or one
    // starting within it, keeps the row sorted and merged without sorting it again.
    if (spans.empty() || added.left > spans.back().right) {
        spans.push_back(added);
        return;
    }
    // Touching spans merge here too: [2, 5) followed by [5, 8) becomes [2, 8).
    if (added.left >= spans.back().left) {
        spans.back().right = std::max(spans.back().right, added.right);
        return;
    }
    spans.push_back(added);
    Normalise(spans);
}

void Coverage::Add(const Coverage& other) {
    // Each span is clipped again to this coverage's own size, so the two sizes may differ.
    for (const auto& [y, spans] : other.m_rows)
        for (const PixelSpan& span : spans) Add(y, span.left, span.right);
}

// Cuts each span from left to right, keeping the piece before a cut and moving the span's left
// edge past it. Taking [3, 5) and [7, 12) from [0, 10) keeps [0, 3) and [5, 7). This works only
// because the cuts are sorted.
void Coverage::Remove(const Coverage& other) {
    for (const auto& [y, taken] : other.m_rows) {
        const auto found = m_rows.find(y);
        if (found == m_rows.end()) continue;
        std::vector<PixelSpan> kept;
        for (PixelSpan span : found->second) {
            for (const PixelSpan& cut : taken) {
                if (cut.right <= span.left || cut.left >= span.right) continue;
                if (cut.left > span.left) kept.push_back(PixelSpan{span.left, cut.left});
                span.left = std::max(span.left, cut.right);
                if (span.left >= span.right) break;
            }
            if (span.left < span.right) kept.push_back(span);
        }
        // Rows left without spans are erased, so a stored row always has something in it.
        if (kept.empty()) {
            m_rows.erase(found);
        } else {
            found->second = std::move(kept);
        }
    }
}

bool Coverage::Contains(int x, int y) const {
    const auto found = m_rows.find(y);
    if (found == m_rows.end()) return false;
    return std::any_of(found->second.begin(), found->second.end(),
                       [x](const PixelSpan& span) { return x >= span.left && x < span.right; });
}

void Coverage::Normalise(std::vector<PixelSpan>& spans) {
    std::sort(spans.begin(), spans.end(),
              [](const PixelSpan& a, const PixelSpan& b) { return a.left < b.left; });
    // Merged in place: spans that touch or overlap become one.
    std::size_t kept = 0;
    // The write position never passes the read position, so no unread span is overwritten. Sorted
    // spans [0, 2), [2, 5), [4, 6) end as the single span [0, 6).
    for (std::size_t index = 0; index < spans.size(); ++index) {
        const PixelSpan span = spans[index];
        if (kept > 0 && span.left <= spans[kept - 1].right) {
            spans[kept - 1].right = std::max(spans[kept - 1].right, span.right);
        } else {
            spans[kept++] = span;
        }
    }
    spans.resize(kept);
}

// Corner sizes are full ellipse diameters, so they lose twice the distance each side moves, which
// keeps the inner curve concentric with the outer one. Shrinking too far crosses the sides over,
// and such a box adds no pixels.
RoundedBox RoundedBox::Shrunk(long long by) const {
    return RoundedBox{left + by,
                      top + by,
                      right - by,
                      bottom - by,
                      std::max(0LL, cornerWidth - 2 * by),
                      std::max(0LL, cornerHeight - 2 * by)};
}

// Square corners stay square; rounded ones grow by as much as the box's width and height do.
RoundedBox RoundedBox::Grown(long long before, long long after) const {
    const long long growth = before + after;
    return RoundedBox{left - before,
                      top - before,
                      right + after,
                      bottom + after,
                      cornerWidth > 0 ? cornerWidth + growth : 0,
                      cornerHeight > 0 ? cornerHeight + growth : 0};
}

namespace {

// How far the box's row at pixel centre `centreY` starts inside its left and right sides.
double CornerInset(const RoundedBox& box, double centreY) {
    // Corners larger than the box are limited to its size, which turns the box into a full
    // ellipse.
    const double radiusX = std::min<double>(box.cornerWidth, box.right - box.left) / 2.0;
    const double radiusY = std::min<double>(box.cornerHeight, box.bottom - box.top) / 2.0;
    if (radiusX <= 0 || radiusY <= 0) return 0;
    double distance = 0;  // from the corner ellipse's centre row, in radii
    if (centreY < box.top + radiusY) distance = (box.top + radiusY - centreY) / radiusY;
    if (centreY > box.bottom - radiusY) distance = (centreY - (box.bottom - radiusY)) / radiusY;
    if (distance >= 1) return radiusX;
    // Solves the ellipse equation for this row. For a 10x10 box at the origin with 10x10 corners,
    // row 0 has distance 0.9 and an inset of about 2.82, giving the span [3, 7).
    return radiusX - radiusX * std::sqrt(1 - distance * distance);
}

}  // namespace

void AddRoundedBox(Coverage& coverage, const RoundedBox& box) {
    // Rows are clipped before the loop, so a huge box costs no more than the coverage's height.
    const long long firstRow = std::max(box.top, 0LL);
    const long long endRow = std::min(box.bottom, static_cast<long long>(coverage.Height()));
    for (long long y = firstRow; y < endRow; ++y) {
        const double inset = CornerInset(box, double(y) + 0.5);
        // Pixels whose centre x + 0.5 lies in [left + inset, right - inset].
        const auto left = static_cast<long long>(std::ceil(double(box.left) + inset - 0.5));
        // The floor gives the last pixel inside; adding 1 makes it the exclusive end that Add
        // expects.
        const auto right = static_cast<long long>(std::floor(double(box.right) - inset - 0.5)) + 1;
        coverage.Add(y, left, right);
    }
}

// Built in separate coverages, so that cutting out the inside leaves alone whatever the target
// already held there. If the thickness uses up the box, nothing is cut and the frame is solid.
void AddFrame(Coverage& coverage, const RoundedBox& box, long long thickness) {
    Coverage frame(coverage.Width(), coverage.Height());
    AddRoundedBox(frame, box);
    Coverage inside(coverage.Width(), coverage.Height());
    AddRoundedBox(inside, box.Shrunk(thickness));
    frame.Remove(inside);
    coverage.Add(frame);
}

// Fills by the even-odd rule, closing the outline from the last point to the first. Pixel centres
// lie on whole coordinates here, whereas AddRoundedBox puts them at + 0.5.
void AddPolygon(Coverage& coverage, const std::vector<PointF>& points) {
    if (points.size() < 3) return;
    double top = points.front().y;
    double bottom = top;
    for (const PointF& point : points) {
        top = std::min(top, point.y);
        bottom = std::max(bottom, point.y);
    }
    const auto firstRow = static_cast<long long>(std::max(0.0, std::floor(top)));
    const auto endRow =
        static_cast<long long>(std::min<double>(coverage.Height(), std::ceil(bottom) + 1));
    std::vector<double> crossings;
    for (long long y = firstRow; y < endRow; ++y) {
        const auto centre = double(y);
        crossings.clear();
        for (std::size_t index = 0; index < points.size(); ++index) {
            const PointF& a = points[index];
            const PointF& b = points[(index + 1) % points.size()];
            // Counting a point on the row as above it makes a vertex that the outline passes
            // through count once and keeps the number of crossings even. It also skips horizontal
            // edges, which would divide by zero below.
            if ((a.y <= centre) == (b.y <= centre)) continue;  // no crossing of this row
            crossings.push_back(a.x + (centre - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t index = 0; index + 1 < crossings.size(); index += 2) {
            // Limits far-off crossings before the cast to an integer; the limits lie just outside
            // the visible columns, so the clipped result is unchanged.
            const double from = std::clamp(crossings[index], -1.0, double(coverage.Width()) + 1);
            const double to = std::clamp(crossings[index + 1], -1.0, double(coverage.Width()) + 1);
            // Rounding both ends up takes pixels with from <= x < to, so polygons sharing an edge
            // do not overlap: 2.3 to 6 gives [3, 6).
            coverage.Add(y, static_cast<long long>(std::ceil(from)),
                         static_cast<long long>(std::ceil(to)));
        }
    }
}

void AddThickLine(Coverage& coverage, LinePoint from, LinePoint to, long long thickness) {
    // An odd thickness puts the extra pixel to the right and below: 5 covers x - 2 to x + 2, while
    // 4 covers x - 2 to x + 1.
    const long long before = thickness / 2;
    for (const LinePoint& end : {from, to}) {
        AddRoundedBox(coverage,
                      RoundedBox{end.x - before, end.y - before, end.x - before + thickness,
                                 end.y - before + thickness, thickness, thickness});
    }
    const double dx = double(to.x - from.x);
    const double dy = double(to.y - from.y);
    const double length = std::hypot(dx, dy);
    // Equal ends have no direction to divide by; the round dot already added is the whole line.
    if (length == 0) return;
    // The offset is half the thickness at right angles to the line. From (0, 10) to (10, 10) with
    // thickness 4 it is (0, 2), and the polygon fills rows 8 to 11, the same rows as the round
    // ends.
    const double nx = -dy / length * double(thickness) / 2;
    const double ny = dx / length * double(thickness) / 2;
    const PointF a{double(from.x), double(from.y)};
    const PointF b{double(to.x), double(to.y)};
    AddPolygon(
        coverage,
        {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}});
}

}  // namespace gdi
