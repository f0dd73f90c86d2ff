/*
 * Works out how a skin image is cut into up to nine cells, four corners, four edges and a centre,
 * and where each cell lands in the target. SkinSlice comes first: it builds one axis per direction
 * and shrinks margins that do not fit. SkinCells takes that slice and lists the source and target
 * rectangles for a slice code, in the order the mode selects. Both should be given the same size
 * and slice code, or the shrunken margins will not match the cells. MapSkinCoordinate carries a
 * single source coordinate over to the target along an axis.
 */
#include "kqcontrols/SkinGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounds to the nearest integer, halves to even.
int RoundEven(double value) {
    // Halves go to even only under the default floating-point rounding mode: 2.5 gives 2 and 3.5
    // gives 4.
    return int(std::nearbyint(value));
}

bool DrawnFor(TSkinCellKind kind, int code) {
    // One row per cell kind, indexed by the enum value, listing the slice codes that draw it. Code
    // 0 is in every row, code 2 only in the centre's, and code 3 in those of the left corners and
    // left edge.
    static const std::vector<int> kCodes[] = {
        {0, 1, 3, 6}, {0, 1, 5, 6}, {0, 1, 3, 8}, {0, 1, 5, 8}, {0, 2, 4, 7},
        {0, 1, 4, 6}, {0, 1, 3, 7}, {0, 1, 5, 7}, {0, 1, 4, 8},
    };
    const std::vector<int>& codes = kCodes[int(kind)];
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

struct Area {
    int left, top, right, bottom;
};

// Codes 3, 5, 6 and 8 confine drawing to one margin strip; other codes use the whole target.
Area AreaOf(int code, int width, int height, const TSkinMargins& dest) {
    switch (code) {
        case 3:
            return {0, 0, dest.Left, height};
        case 5:
            return {width - dest.Right, 0, width, height};
        case 6:
            return {0, 0, width, dest.Top};
        case 8:
            return {0, height - dest.Bottom, width, height};
        default:
            return {0, 0, width, height};
    }
}

}  // namespace

TSkinAxis SkinAxis(int sourceExtent, int sourceFirst, int sourceLast, int targetExtent,
                   int targetFirst, int targetLast) {
    // The source middle is cut off at 0, but the target middle may go negative: that is how
    // ShrinkSkinAxis learns how far the margins overlap.
    return TSkinAxis{sourceFirst,
                     std::max(sourceExtent - sourceFirst - sourceLast, 0),
                     sourceLast,
                     targetFirst,
                     targetExtent - targetFirst - targetLast,
                     targetLast};
}

void ShrinkSkinAxis(TSkinAxis& axis, int targetExtent) {
    const int margins = axis.targetFirst + axis.targetLast;
    // Nothing to do when the margins fit; the zero test also prevents a division by zero below.
    if (axis.targetMiddle >= 0 || margins == 0) return;
    const int deficit = -axis.targetMiddle;
    const double share = double(deficit) / double(margins);
    axis.sourceFirst -= RoundEven(axis.sourceFirst * share);
    axis.sourceLast -= RoundEven(axis.sourceLast * share);
    // What the margins lose in the source goes to the middle.
    axis.sourceMiddle += deficit;
    axis.targetFirst -= RoundEven(axis.targetFirst * share);
    axis.targetLast -= RoundEven(axis.targetLast * share);
    axis.targetMiddle = 0;
    // Rounding can take one pixel too many. Margins 4 and 4 in an extent of 5 have a share of
    // 0.375, so each loses 1.5 rounded to 2; that leaves 4 of 5 pixels, and the first margin grows
    // to 3.
    if (targetExtent - axis.sourceFirst - axis.sourceLast > 0) {
        ++axis.sourceFirst;
        ++axis.targetFirst;
    }
}

int MapSkinCoordinate(const TSkinAxis& axis, int value) {
    const auto scaled = [](double amount, int numerator, int denominator) {
        // A stretch with no source length has no scale, so the amount passes through unscaled.
        return denominator == 0 ? RoundEven(amount) : RoundEven(amount * numerator / denominator);
    };
    if (value < axis.sourceFirst) return scaled(value, axis.targetFirst, axis.sourceFirst);
    if (value < axis.sourceFirst + axis.sourceMiddle) {
        return axis.targetFirst +
               scaled(value - axis.sourceFirst, axis.targetMiddle, axis.sourceMiddle);
    }
    // The last stretch is measured back from the far end, so that end maps exactly. With source
    // 10/20/10 and target 10/80/10, 20 maps to 10 + 40 = 50 and 35 to 100 - 5 = 95.
    return axis.targetFirst + axis.targetMiddle + axis.targetLast -
           scaled(double(axis.sourceFirst) + axis.sourceMiddle + axis.sourceLast - value,
                  axis.targetLast, axis.sourceLast);
}

TSkinSlice SkinSlice(int width, int height, int sourceWidth, int sourceHeight,
                     const TSkinMargins& sourceMargins, const TSkinMargins& destMargins,
                     int sliceCode) {
    TSkinAxis across = SkinAxis(sourceWidth, sourceMargins.Left, sourceMargins.Right, width,
                                destMargins.Left, destMargins.Right);
    TSkinAxis down = SkinAxis(sourceHeight, sourceMargins.Top, sourceMargins.Bottom, height,
                              destMargins.Top, destMargins.Bottom);
    const auto among = [&](std::initializer_list<int> codes) {
        return std::find(codes.begin(), codes.end(), sliceCode) != codes.end();
    };
    // An axis shrinks only for codes whose cells depend on both of its margins. Code 6, the top
    // strip, shrinks across but not down; code 2, the centre alone, shrinks neither.
    if (among({0, 1, 6, 7, 8})) ShrinkSkinAxis(across, width);
    if (among({0, 1, 3, 4, 5})) ShrinkSkinAxis(down, height);
    return TSkinSlice{
        TSkinMargins{across.sourceFirst, across.sourceLast, down.sourceFirst, down.sourceLast},
        TSkinMargins{across.targetFirst, across.targetLast, down.targetFirst, down.targetLast},
        across.sourceMiddle, down.sourceMiddle};
}

std::vector<TSkinCell> SkinCells(int width, int height, const TSkinSlice& slice, int sliceCode,
                                 int mode) {
    const TSkinMargins& sm = slice.source;
    const TSkinMargins& dm = slice.dest;
    const int sw = slice.sourceMiddleWidth;
    const int sh = slice.sourceMiddleHeight;
    const Area a = AreaOf(sliceCode, width, height, dm);
    using K = TSkinCellKind;
    const auto drawn = [&](K kind) { return DrawnFor(kind, sliceCode); };
    // Edges and centre are inset only where neighbouring cells are drawn. At width 100 with side
    // margins of 10, code 0 puts the centre at 10 with width 80, while code 2 lets it fill all
    // 100. Codes 4 and 7 draw no corners, so they are named explicitly.
    const int fl = (drawn(K::TopLeft) || drawn(K::BottomLeft) || sliceCode == 7) ? dm.Left : 0;
    const int ft = (drawn(K::TopLeft) || drawn(K::TopRight) || sliceCode == 4) ? dm.Top : 0;
    const int fr = (drawn(K::TopRight) || drawn(K::BottomRight) || sliceCode == 7) ? dm.Right : 0;
    const int fb =
        (drawn(K::BottomLeft) || drawn(K::BottomRight) || sliceCode == 4) ? dm.Bottom : 0;
    const int u = std::max(width - fl - fr, 0);
    const int v = std::max(height - ft - fb, 0);
    // Indexed by the enum value further down, so the entries must stay in TSkinCellKind order.
    // Each holds the target rectangle, then the source rectangle, as left, top, width and height.
    const TSkinCell all[] = {
        {K::TopLeft, {a.left, a.top, dm.Left, dm.Top}, {0, 0, sm.Left, sm.Top}},
        {K::TopRight,
         {a.right - dm.Right, 0, dm.Right, dm.Top},
         {sm.Left + sw, 0, sm.Right, sm.Top}},
        {K::BottomLeft,
         {a.left, a.bottom - dm.Bottom, dm.Left, dm.Bottom},
         {0, sm.Top + sh, sm.Left, sm.Bottom}},
        {K::BottomRight,
         {a.right - dm.Right, a.bottom - dm.Bottom, dm.Right, dm.Bottom},
         {sm.Left + sw, sm.Top + sh, sm.Right, sm.Bottom}},
        {K::Centre, {a.left + fl, a.top + ft, u, v}, {sm.Left, sm.Top, sw, sh}},
        {K::Top, {a.left + fl, a.top, u, dm.Top}, {sm.Left, 0, sw, sm.Top}},
        {K::Left, {a.left, a.top + ft, dm.Left, v}, {0, sm.Top, sm.Left, sh}},
        {K::Right,
         {a.right - dm.Right, a.top + ft, dm.Right, v},
         {sm.Left + sw, sm.Top, sm.Right, sh}},
        {K::Bottom,
         {a.left + fl, a.bottom - dm.Bottom, u, dm.Bottom},
         {sm.Left, sm.Top + sh, sw, sm.Bottom}},
    };
    // Corners come first in every mode. The centre precedes the edges in mode 0, falls between
    // left and right in mode 1 and comes last in mode 2.
    static const std::vector<K> kOrders[] = {
        {K::TopLeft, K::TopRight, K::BottomLeft, K::BottomRight, K::Centre, K::Top, K::Left,
         K::Right, K::Bottom},
        {K::TopLeft, K::TopRight, K::BottomLeft, K::BottomRight, K::Top, K::Left, K::Centre,
         K::Right, K::Bottom},
        {K::TopLeft, K::TopRight, K::BottomLeft, K::BottomRight, K::Top, K::Bottom, K::Left,
         K::Right, K::Centre},
    };
    std::vector<TSkinCell> cells;
    // Any other mode gives an empty list, and the test has to come before kOrders is indexed.
    if (mode < 0 || mode > 2) return cells;
    for (const K kind : kOrders[mode]) {
        if (drawn(kind)) cells.push_back(all[int(kind)]);
    }
    return cells;
}
