// Regions over QRegion: rectangles, combination, and the system's region data block (a 32-byte
// header and the rectangles in y-x bands, right and bottom exclusive).
#include "GdiObjects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gdi {
namespace {

// Makes, combines, measures and serializes regions, each a QRegion kept in the handle registry.
// The calls that touch the registry take its lock first, turn handles into objects with LookupAs
// and then read or change the QRegion in place; creation ends in NewRegion, which hands back a new
// handle. The two RectOf conversions sit between the system's exclusive right and bottom edges and
// Qt's rectangles. A bad handle gives RGN_ERROR, FALSE, 0 or a null handle, depending on the call.
QRect RectOf(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return QRect();
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

// QRect::right() and bottom() name the last pixel inside, so the exclusive edges are built from
// width and height: a 4 by 5 rectangle at (2, 3) becomes {2, 3, 6, 8}.
RECT RectOf(const QRect& rect) {
    if (rect.isEmpty()) return RECT{0, 0, 0, 0};
    return RECT{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

int KindOf(const QRegion& region) {
    if (region.isEmpty()) return NULLREGION;
    return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Register takes no lock itself, so the caller must already hold the registry lock.
HRGN NewRegion(QRegion region) {
    return static_cast<HRGN>(Register(RegionObject{std::move(region)}));
}

// How far the pixel row [y, y + 1) of a rounded box height pixels high starts inside its sides:
// the corner ellipse's inset at the row's edge farther from the ellipse's centre.
double RoundedRowInset(int y, int height, double radiusX, double radiusY) {
    // Square corners need no inset, and leaving here keeps the divisions below from dividing by
    // zero.
    if (radiusX <= 0 || radiusY <= 0) return 0;
    double distance = 0;  // from the corner ellipse's centre row, in radii
    if (y < radiusY) distance = (radiusY - y) / radiusY;
    // Radii are at most half the box, so both tests hold together only for the middle row of an
    // odd height, where they agree: height 5 and radius 2.5 give 0.2 either way for row 2.
    if (y + 1 > height - radiusY) distance = (y + 1 - (height - radiusY)) / radiusY;
    // Also keeps the square root's argument from going negative.
    if (distance >= 1) return radiusX;
    return radiusX - radiusX * std::sqrt(1 - distance * distance);
}

// Builds the shape from one-pixel-high strips, each inset equally on both sides. In a 10 by 10 box
// with 10 by 10 corners, row 1 has distance 0.8 and inset 5 - 5 * 0.6 = 2, so it covers columns 2
// to 7.
QRegion RoundedRegion(const QRect& box, int cornerWidth, int cornerHeight) {
    const double radiusX = std::clamp(cornerWidth, 0, box.width()) / 2.0;
    const double radiusY = std::clamp(cornerHeight, 0, box.height()) / 2.0;
    // Tiny rounding errors must not cut a pixel that lies exactly on the outline.
    constexpr double kSlack = 1e-9;
    QRegion region;
    for (int y = 0; y < box.height(); ++y) {
        const double inset = RoundedRowInset(y, box.height(), radiusX, radiusY);
        const int left = int(std::ceil(inset - kSlack));
        const int right = box.width() - left;
        if (right > left) region += QRect(box.left() + left, box.top() + y, right - left, 1);
    }
    return region;
}

}  // namespace
}  // namespace gdi

using namespace gdi;

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto guard = LockRegistry();
    // The system orders swapped edges; an empty rectangle makes an empty region.
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    return NewRegion(QRegion(RectOf(left, top, right, bottom)));
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height) {
    auto guard = LockRegistry();
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    // The box stops one pixel short on the right and bottom, so edges 0 and 11 give 10 columns.
    // The swaps must come first, or the larger edge would not be the one reduced.
    return NewRegion(RoundedRegion(RectOf(left, top, right - 1, bottom - 1), width, height));
}

// Takes no lock, because CreateRectRgn does and the mutex is not recursive.
HRGN CreateRectRgnIndirect(const RECT* rect) {
    if (rect == nullptr) return nullptr;
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

// The destination must be an existing region and may also be a source, since each result is
// computed before it is assigned. RGN_COPY ignores the second handle, which may then be null.
int CombineRgn(HRGN dest, HRGN first, HRGN second, int mode) {
    auto guard = LockRegistry();
    auto* target = LookupAs<RegionObject>(dest);
    const auto* one = LookupAs<RegionObject>(first);
    const auto* two = LookupAs<RegionObject>(second);
    if (target == nullptr || one == nullptr || (mode != RGN_COPY && two == nullptr))
        return RGN_ERROR;
    switch (mode) {
        case RGN_AND:
            target->region = one->region.intersected(two->region);
            break;
        case RGN_OR:
            target->region = one->region.united(two->region);
            break;
        case RGN_XOR:
            target->region = one->region.xored(two->region);
            break;
        case RGN_DIFF:
            target->region = one->region.subtracted(two->region);
            break;
        case RGN_COPY:
            target->region = one->region;
            break;
        default:
            // An unknown mode leaves the destination as it was.
            return RGN_ERROR;
    }
    return KindOf(target->region);
}

int GetRgnBox(HRGN region, RECT* box) {
    auto guard = LockRegistry();
    const auto* found = LookupAs<RegionObject>(region);
    if (found == nullptr || box == nullptr) return RGN_ERROR;
    *box = RectOf(found->region.boundingRect());
    return KindOf(found->region);
}

int OffsetRgn(HRGN region, int dx, int dy) {
    auto guard = LockRegistry();
    auto* found = LookupAs<RegionObject>(region);
    if (found == nullptr) return RGN_ERROR;
    found->region.translate(dx, dy);
    return KindOf(found->region);
}

BOOL PtInRegion(HRGN region, int x, int y) {
    auto guard = LockRegistry();
    const auto* found = LookupAs<RegionObject>(region);
    return found != nullptr && found->region.contains(QPoint(x, y)) ? TRUE : FALSE;
}

BOOL EqualRgn(HRGN first, HRGN second) {
    auto guard = LockRegistry();
    const auto* one = LookupAs<RegionObject>(first);
    const auto* two = LookupAs<RegionObject>(second);
    return one != nullptr && two != nullptr && one->region == two->region ? TRUE : FALSE;
}

// Passing null data asks for the size: two rectangles need 32 + 2 * 16 = 64 bytes. A buffer that
// is too small gets nothing written and the call returns 0.
DWORD GetRegionData(HRGN region, DWORD size, RGNDATA* data) {
    auto guard = LockRegistry();
    const auto* found = LookupAs<RegionObject>(region);
    if (found == nullptr) return 0;
    const auto count = DWORD(found->region.rectCount());
    const DWORD needed = DWORD(sizeof(RGNDATAHEADER)) + count * DWORD(sizeof(RECT));
    if (data == nullptr) return needed;
    if (size < needed) return 0;
    data->rdh = RGNDATAHEADER{sizeof(RGNDATAHEADER), RDH_RECTANGLES, count,
                              count * DWORD(sizeof(RECT)), RectOf(found->region.boundingRect())};
    auto* rects = reinterpret_cast<char*>(data) + sizeof(RGNDATAHEADER);
    for (const QRect& rect : found->region) {
        const RECT stored = RectOf(rect);
        std::memcpy(rects, &stored, sizeof(RECT));
        rects += sizeof(RECT);
    }
    return needed;
}

// The size test runs before any header field is read, and the count is compared by division, so a
// huge count cannot wrap a multiplication and pass.
HRGN ExtCreateRegion(const void* transform, DWORD size, const RGNDATA* data) {
    auto guard = LockRegistry();
    // Only untransformed rectangle blocks whose count fits the given size are read.
    if (transform != nullptr || data == nullptr || size < sizeof(RGNDATAHEADER) ||
        data->rdh.dwSize != sizeof(RGNDATAHEADER) || data->rdh.iType != RDH_RECTANGLES ||
        data->rdh.nCount > (size - sizeof(RGNDATAHEADER)) / sizeof(RECT)) {
        return nullptr;
    }
    const auto* rects = reinterpret_cast<const char*>(data) + sizeof(RGNDATAHEADER);
    QRegion region;
    for (DWORD index = 0; index < data->rdh.nCount; ++index) {
        RECT stored;
        std::memcpy(&stored, rects + index * sizeof(RECT), sizeof(RECT));
        // Uniting accepts rectangles that overlap or come in any order; empty or inverted ones add
        // nothing. The header's bounding box is not consulted.
        region = region.united(RectOf(stored.left, stored.top, stored.right, stored.bottom));
    }
    return NewRegion(std::move(region));
}
