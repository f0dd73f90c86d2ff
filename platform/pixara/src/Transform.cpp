#include "Transform.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "BilinearSpan.h"
#include "Sampling.h"

namespace {

// The x range [first, last) of target row positions whose source coordinate
// start + step (x + 0.5) lies strictly between low and high.
void NarrowSpan(double start, double step, double low, double high, double& first, double& last) {
    // A band with nothing in it (a footprint wider than a tiny picture) leaves no span.
    if (low >= high) {
        last = first;
        return;
    }
    if (step == 0) {
        if (start <= low || start >= high) last = first;
        return;
    }
    double a = (low - start) / step - 0.5, b = (high - start) / step - 0.5;
    if (a > b) std::swap(a, b);
    first = std::max(first, std::floor(a));
    last = std::min(last, std::ceil(b) + 1);
}

// Drawing through an affine map, a part of a target row at a time.
class AffineDrawing {
public:
    AffineDrawing(const PixelView& target, const PixelView& source, const AffineMap& map,
                  std::uint32_t opacity, win::VectorWidth vector)
        : m_target(target),
          m_source(source),
          m_map(map),
          m_opacity(opacity),
          m_vector(vector),
          // Half the footprint of a target pixel in the source, along each source axis.
          m_halfU(std::max(0.5 * (std::abs(map.xx) + std::abs(map.xy)), 1e-6)),
          m_halfV(std::max(0.5 * (std::abs(map.yx) + std::abs(map.yy)), 1e-6)),
          m_stepU(ToFixed(map.xx)),
          m_stepV(ToFixed(map.yx)),
          // A map that neither turns nor shears reads the same source columns in every row:
          // they are planned once, and each row mixes its two source rows once.
          m_columnsAlike(vector != win::VectorWidth::kNone && map.xy == 0 && map.yx == 0 &&
                         map.xx > 0) {}

    // Draws the pixels of the row that the source reaches.
    void DrawRow(INT row) {
        Span span;
        if (!PlanRow(row, span)) return;
        const INT begin = span.begin, end = span.end;
        const INT innerBegin = span.innerBegin, innerEnd = span.innerEnd;
        std::int64_t u = span.u, v = span.v;
        BYTE* pixel = m_target.Row(row) + 4 * begin;
        INT x = begin;
        for (; x < innerBegin; ++x, pixel += 4, u += m_stepU, v += m_stepV)
            DrawEdge(pixel, span, x, u, v);
        const INT inner = innerEnd - innerBegin;
        if (!m_columnsAlike || inner <= 0 ||
            !DrawPlannedRow(pixel, PlannedColumns(innerBegin, inner, u), m_source, v, m_opacity,
                            m_vector, m_mixed))
            DrawBilinearSpan(pixel, inner, m_source, {u, m_stepU, v, m_stepV}, m_opacity, m_vector);
        x += inner, pixel += 4 * inner, u += m_stepU * inner, v += m_stepV * inner;
        for (; x < end; ++x, pixel += 4, u += m_stepU, v += m_stepV) DrawEdge(pixel, span, x, u, v);
    }

private:
    // The columns [begin, end) of a row that the source reaches; [innerBegin, innerEnd) of them
    // lie wholly inside it with their 2 x 2 texels. Source positions of column x: (u0, v0) plus
    // (xx, yx) (x + 0.5); (u, v) is the texel position of column begin in fixed point.
    struct Span {
        INT begin, end, innerBegin, innerEnd;
        double u0, v0;
        std::int64_t u, v;
    };

    bool PlanRow(INT row, Span& span) const {
        const double y = row + 0.5;
        span.u0 = m_map.xy * y + m_map.x0;
        span.v0 = m_map.yy * y + m_map.y0;
        double first = 0, last = m_target.width;
        NarrowSpan(span.u0, m_map.xx, -m_halfU, m_source.width + m_halfU, first, last);
        NarrowSpan(span.v0, m_map.yx, -m_halfV, m_source.height + m_halfV, first, last);
        if (first >= last) return false;
        // Where the pixel lies wholly inside the source its coverage is 1, and where its 2 x 2
        // texels do too (with a texel to spare at the far side) no clamping is needed.
        double innerFirst = first, innerLast = last;
        NarrowSpan(span.u0, m_map.xx, std::max(m_halfU, 0.5),
                   m_source.width - std::max(m_halfU, 1.5), innerFirst, innerLast);
        NarrowSpan(span.v0, m_map.yx, std::max(m_halfV, 0.5),
                   m_source.height - std::max(m_halfV, 1.5), innerFirst, innerLast);
        // An empty inner band can end far outside the row: held to the span before conversion.
        innerFirst = std::min(innerFirst, last);
        innerLast = std::max(innerLast, first);
        span.begin = static_cast<INT>(first), span.end = static_cast<INT>(last);
        // Shrunk by a pixel each side: the span search is generous.
        span.innerBegin = std::clamp(static_cast<INT>(innerFirst) + 1, span.begin, span.end);
        span.innerEnd = std::clamp(static_cast<INT>(innerLast) - 1, span.innerBegin, span.end);
        span.u = ToFixed(span.u0 + m_map.xx * (span.begin + 0.5) - 0.5);
        span.v = ToFixed(span.v0 + m_map.yx * (span.begin + 0.5) - 0.5);
        return true;
    }

    // A pixel at the source's edge, its alpha scaled by how much of it the source covers.
    void DrawEdge(BYTE* pixel, const Span& span, INT x, std::int64_t u, std::int64_t v) const {
        const double positionU = span.u0 + m_map.xx * (x + 0.5);
        const double positionV = span.v0 + m_map.yx * (x + 0.5);
        const double coverage = Coverage(positionU, m_halfU, m_source.width) *
                                Coverage(positionV, m_halfV, m_source.height);
        BlendSample(pixel, Covered(SampleBilinear(m_source, u, v), coverage), m_opacity);
    }

    // The columns of the inner span starting at column `begin`, planned when first asked for.
    const SpanColumns& PlannedColumns(INT begin, INT count, std::int64_t u) {
        if (m_plannedBegin != begin || m_columns.pair.size() != static_cast<std::size_t>(count)) {
            PlanColumns(u, m_stepU, count, m_columns);
            m_plannedBegin = begin;
        }
        return m_columns;
    }

    const PixelView& m_target;
    const PixelView& m_source;
    const AffineMap& m_map;
    const std::uint32_t m_opacity;
    const win::VectorWidth m_vector;
    const double m_halfU, m_halfV;
    const std::int64_t m_stepU, m_stepV;
    const bool m_columnsAlike;
    SpanColumns m_columns;
    INT m_plannedBegin = -1;
    std::vector<std::uint32_t> m_mixed;
};

// Whether the pixel lies wholly inside the source and its 2 x 2 texels at the texel position
// (u, v) do too: the pixels sampled in runs.
bool IsInner(const ProjectedRow& row, INT k, const PixelView& source) {
    const std::int64_t x = row.texelU[k] >> kFractionBits, y = row.texelV[k] >> kFractionBits;
    return row.u[k] - row.halfU[k] >= 0 && row.u[k] + row.halfU[k] <= source.width &&
           row.v[k] - row.halfV[k] >= 0 && row.v[k] + row.halfV[k] <= source.height && x >= 0 &&
           x + 1 < source.width && y >= 0 && y + 1 < source.height;
}

// Draws the row's pixels first .. end - 1, which lie wholly inside the source, together.
void DrawInnerRun(BYTE* rowStart, const ProjectedRow& row, INT first, INT end,
                  const PixelView& source, std::uint32_t opacity, win::VectorWidth vector) {
    DrawBilinearRun(rowStart + 4 * first, end - first, source, row.texelU.data() + first,
                    row.texelV.data() + first, opacity, vector);
}

}  // namespace

void CosSin(double degrees, double& cosine, double& sine) {
    const double turns = degrees / 90.0;
    if (turns == std::floor(turns) && std::abs(turns) < 1e9) {
        static constexpr double kCos[] = {1, 0, -1, 0}, kSin[] = {0, 1, 0, -1};
        const int quarter = static_cast<int>(((static_cast<long long>(turns) % 4) + 4) % 4);
        cosine = kCos[quarter];
        sine = kSin[quarter];
        return;
    }
    const double radians = degrees * std::numbers::pi / 180.0;
    cosine = std::cos(radians);
    sine = std::sin(radians);
}

AffineMap TurnAndScale(const PixelView& source, double degrees, double centreX, double centreY,
                       double scaleX, double scaleY) {
    double cosine, sine;
    CosSin(degrees, cosine, sine);
    // Inverse of: target = centre + R(degrees) S (source - source centre).
    const double halfWidth = source.width / 2.0, halfHeight = source.height / 2.0;
    AffineMap map;
    map.xx = cosine / scaleX;
    map.xy = sine / scaleX;
    map.x0 = halfWidth - (cosine * centreX + sine * centreY) / scaleX;
    map.yx = -sine / scaleY;
    map.yy = cosine / scaleY;
    map.y0 = halfHeight - (-sine * centreX + cosine * centreY) / scaleY;
    return map;
}

bool QuadMap(const PixelView& source, const double quad[8], ProjectiveMap& map) {
    for (int i = 0; i < 8; ++i)
        if (!std::isfinite(quad[i])) return false;
    const double x0 = quad[0], y0 = quad[1], x1 = quad[2], y1 = quad[3];
    const double x2 = quad[4], y2 = quad[5], x3 = quad[6], y3 = quad[7];
    // The unit square onto the quad: (0,0) -> corner 0, (1,0) -> 1, (1,1) -> 2, (0,1) -> 3.
    double a, b, c = x0, d, e, f = y0, g = 0, h = 0;
    const double dx3 = x0 - x1 + x2 - x3, dy3 = y0 - y1 + y2 - y3;
    if (std::abs(dx3) < 1e-12 && std::abs(dy3) < 1e-12) {
        a = x1 - x0, b = x2 - x1, d = y1 - y0, e = y2 - y1;
    } else {
        const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
        const double denominator = dx1 * dy2 - dx2 * dy1;
        if (std::abs(denominator) < 1e-12) return false;
        g = (dx3 * dy2 - dx2 * dy3) / denominator;
        h = (dx1 * dy3 - dx3 * dy1) / denominator;
        a = x1 - x0 + g * x1, b = x3 - x0 + h * x3, d = y1 - y0 + g * y1, e = y3 - y0 + h * y3;
    }
    // Its inverse (the adjugate; the scale of a projective matrix does not matter), then the
    // unit square stretched to the source's size.
    const double inverse[9] = {e - f * h,     c * h - b,     b * f - c * e, f * g - d,    a - c * g,
                               c * d - a * f, d * h - e * g, b * g - a * h, a * e - b * d};
    const double determinant = a * inverse[0] + b * inverse[3] + c * inverse[6];
    if (!std::isfinite(determinant) || std::abs(determinant) < 1e-9) return false;
    for (int i = 0; i < 3; ++i) {
        map.m[i] = inverse[i] * source.width;
        map.m[3 + i] = inverse[3 + i] * source.height;
        map.m[6 + i] = inverse[6 + i];
    }
    return true;
}

void DrawAffine(const PixelView& target, const PixelView& source, const AffineMap& toSource,
                std::uint32_t opacity, win::VectorWidth vector) {
    AffineDrawing drawing(target, source, toSource, opacity, vector);
    for (INT row = 0; row < target.height; ++row) drawing.DrawRow(row);
}

void DrawProjective(const PixelView& target, const PixelView& source, const double quad[8],
                    const ProjectiveMap& toSource, std::uint32_t opacity, win::VectorWidth vector) {
    double left = quad[0], right = quad[0], bottom = quad[1], top = quad[1];
    for (int k = 1; k < 4; ++k) {
        left = std::min(left, quad[2 * k]), right = std::max(right, quad[2 * k]);
        bottom = std::min(bottom, quad[2 * k + 1]), top = std::max(top, quad[2 * k + 1]);
    }
    auto clampTo = [](double value, INT size) {
        return static_cast<INT>(std::clamp(value, 0.0, static_cast<double>(size)));
    };
    const INT firstColumn = clampTo(std::floor(left) - 1, target.width);
    const INT lastColumn = clampTo(std::ceil(right) + 1, target.width);
    const INT firstRow = clampTo(std::floor(bottom) - 1, target.height);
    const INT lastRow = clampTo(std::ceil(top) + 1, target.height);
    ProjectedRow projected;
    for (INT row = firstRow; row < lastRow; ++row) {
        const INT count = lastColumn - firstColumn;
        ProjectRow(toSource, firstColumn, count, row + 0.5, vector, projected);
        BYTE* const start = target.Row(row) + 4 * firstColumn;
        INT runStart = 0;  // the first of the pixels sampled together that are not yet drawn
        for (INT k = 0; k < count; ++k) {
            const bool inner = projected.finite[k] && vector != win::VectorWidth::kNone &&
                               IsInner(projected, k, source);
            if (inner) continue;
            DrawInnerRun(start, projected, runStart, k, source, opacity, vector);
            runStart = k + 1;
            if (!projected.finite[k]) continue;
            const double coverage = Coverage(projected.u[k], projected.halfU[k], source.width) *
                                    Coverage(projected.v[k], projected.halfV[k], source.height);
            if (coverage <= 0) continue;
            const std::uint32_t sample =
                SampleBilinear(source, projected.texelU[k], projected.texelV[k]);
            BlendSample(start + 4 * k, coverage < 1 ? Covered(sample, coverage) : sample, opacity);
        }
        DrawInnerRun(start, projected, runStart, count, source, opacity, vector);
    }
}
