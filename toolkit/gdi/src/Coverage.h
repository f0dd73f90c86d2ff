// Coverage: the pixels a shape covers, as spans per row inside a bitmap's bounds, so that a shape
// is worked out first and then painted once (a mixing mode such as XOR sees every pixel once).
// The shape makers below take device pixel coordinates in 64 bits, so that no coordinate a caller
// gives overflows, and only ever visit rows and columns inside the bounds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace gdi {

struct PixelSpan {
    int left;
    int right;  // exclusive
};

class Coverage {
public:
    Coverage(int width, int height) : m_width(width), m_height(height) {}
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool Empty() const { return m_rows.empty(); }

    // Adds the row's pixels [left, right), clamped to the bounds.
    void Add(long long y, long long left, long long right);
    void Add(const Coverage& other);
    void Remove(const Coverage& other);
    bool Contains(int x, int y) const;
    // Sorted, non-overlapping spans by row.
    const std::map<int, std::vector<PixelSpan>>& Rows() const { return m_rows; }

private:
    static void Normalise(std::vector<PixelSpan>& spans);

    int m_width;
    int m_height;
    std::map<int, std::vector<PixelSpan>> m_rows;
};

// A box [left, right) x [top, bottom) whose corners are quarter ellipses of the given width and
// height (0 for a square corner; the box's size for an ellipse). A pixel belongs to it when its
// centre does.
struct RoundedBox {
    long long left;
    long long top;
    long long right;
    long long bottom;
    long long cornerWidth;
    long long cornerHeight;

    RoundedBox Shrunk(long long by) const;  // every side moves in, the corners shrink with it
    RoundedBox Grown(long long before, long long after) const;
};
void AddRoundedBox(Coverage& coverage, const RoundedBox& box);
// The box minus the box shrunk by `thickness`: a frame of that thickness.
void AddFrame(Coverage& coverage, const RoundedBox& box, long long thickness);

struct LinePoint {
    long long x;
    long long y;
};
// The pixels of a 1-pixel line from `from` to `to`, one per step along its longer axis, without
// the end point; `visit(x, y, step)` sees those inside width x height.
// The pixel of step i is (x0 + i sx, y0 + round(i dy / dx)) along an x-major line (and the same
// with the axes swapped), worked out directly per step, so that only the steps inside the bounds
// are visited however long the line is.
template <typename Visit>
void WalkLine(LinePoint from, LinePoint to, int width, int height, Visit visit) {
    using Wide = __int128;
    const long long dx = to.x - from.x;
    const long long dy = to.y - from.y;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const long long major = xMajor ? dx : dy;
    const long long minor = xMajor ? dy : dx;
    const long long steps = std::llabs(major);
    const long long last = steps - 1;
    if (last < 0) return;
    const long long majorStart = xMajor ? from.x : from.y;
    const long long minorStart = xMajor ? from.y : from.x;
    const long long majorLimit = xMajor ? width : height;
    const long long majorSign = major < 0 ? -1 : 1;
    // The steps whose major coordinate lies within the bounds.
    const long long low = -majorStart;
    const long long high = majorLimit - 1 - majorStart;
    const long long first = std::max(0LL, majorSign > 0 ? low : -high);
    const long long end = std::min(last, majorSign > 0 ? high : -low);
    for (long long step = first; step <= end; ++step) {
        const long long offset =
            (minor < 0 ? -1 : 1) *
            static_cast<long long>((2 * Wide(step) * std::llabs(minor) + steps) /
                                   (2 * Wide(steps)));
        const long long majorAt = majorStart + majorSign * step;
        const long long minorAt = minorStart + offset;
        const long long x = xMajor ? majorAt : minorAt;
        const long long y = xMajor ? minorAt : majorAt;
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        visit(x, y, step);
    }
}

// The even-odd interior of a closed polygon whose corners lie on pixel centres (pixel (x, y) is
// the point (x, y)): a pixel belongs to it when its point lies inside or on a left or top edge.
struct PointF {
    double x;
    double y;
};
void AddPolygon(Coverage& coverage, const std::vector<PointF>& points);
// A line `thickness` pixels wide with round ends between the centres of two pixels.
void AddThickLine(Coverage& coverage, LinePoint from, LinePoint to, long long thickness);

}  // namespace gdi
