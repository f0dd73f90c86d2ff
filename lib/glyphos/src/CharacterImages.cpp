#include "CharacterImages.h"

#include <algorithm>

namespace {

INT BorderSize(const TitleBorder& border) {
    return border.Enable ? std::max(border.Size, 0) : 0;
}

// The outline: the glyph's coverage grown by the border's size, with the glyph's inside cut out
// so that the fill shows through it.
OwnedPicture MakeOutline(PixImage* glyph, const TitleBorder& border) {
    const INT size = border.Size;
    const INT width = PixWidth(glyph), height = PixHeight(glyph);
    OwnedPicture outline = NewPicture(width + 2 * size, height + 2 * size);
    if (!outline || border.Alpha == 0) return outline;
    FillGradient(outline.get(), border.Color1, border.Color2, border.GradType);
    CopyCoverage(glyph, outline.get(), border.Alpha);
    PixGrow(outline.get(), size);
    PixelRows coverage, pixels;
    if (!OpenRows(glyph, &coverage) || !OpenRows(outline.get(), &pixels)) return outline;
    for (INT row = 0; row < coverage.height; ++row) {
        for (INT column = 0; column < coverage.width; ++column) {
            const BYTE a = coverage.At(column, row)[3];
            if (a != 0) pixels.At(column + size, row)[3] = 255 - a;
        }
    }
    if (border.BlurRadius > 0) BoxBlur(outline.get(), border.BlurRadius);
    return outline;
}

OwnedPicture MakeFill(PixImage* glyph, const TitleFill& fill) {
    OwnedPicture image = NewPicture(PixWidth(glyph), PixHeight(glyph));
    if (!image) return nullptr;
    FillGradient(image.get(), fill.Color1, fill.Color2, fill.GradType);
    CopyCoverage(glyph, image.get(), fill.Alpha);
    if (fill.BlurRadius > 0) BoxBlur(image.get(), fill.BlurRadius);
    return image;
}

// Lays the outline onto the fill, which sits at (offset, 0) of the outline's frame. The outline's
// alpha was cut to 255 - coverage over the glyph, so at the glyph's anti-aliased edge the two
// alphas add up to the coverage the glyph had: they are summed, not laid one over the other,
// which would let the background show through as a dark seam between fill and outline.
OwnedPicture Compose(PixImage* fill, PixImage* outline, INT offset) {
    OwnedPicture image = NewPicture(PixWidth(outline), PixHeight(outline));
    PixelRows from, edge, to;
    if (!image || !OpenRows(fill, &from) || !OpenRows(outline, &edge) ||
        !OpenRows(image.get(), &to))
        return nullptr;
    for (INT row = 0; row < from.height; ++row) {
        for (INT column = 0; column < from.width; ++column) {
            const BYTE* pixel = from.At(column, row);
            if (pixel[3] != 0) std::copy(pixel, pixel + 4, to.At(column + offset, row));
        }
    }
    for (INT row = 0; row < edge.height; ++row) {
        for (INT column = 0; column < edge.width; ++column) {
            const BYTE* b = edge.At(column, row);
            BYTE* d = to.At(column, row);
            const unsigned borderAlpha = b[3], fillAlpha = d[3], total = borderAlpha + fillAlpha;
            if (borderAlpha == 0) continue;
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<BYTE>((b[c] * borderAlpha + d[c] * fillAlpha) / total);
            d[3] = static_cast<BYTE>(std::min(total, 255u));
        }
    }
    return image;
}

}  // namespace

OwnedPicture MakeShadowImage(PixImage* glyph, const TitleShadow& shadow,
                             const TitleBorder& border) {
    const INT grow = BorderSize(border);
    OwnedPicture image = NewPicture(PixWidth(glyph) + 2 * grow, PixHeight(glyph) + 2 * grow);
    if (!image) return nullptr;
    FillGradient(image.get(), shadow.Color, shadow.Color, 0);
    CopyCoverage(glyph, image.get(), shadow.Alpha);
    if (grow > 0) PixGrow(image.get(), grow);
    if (shadow.BlurRadius > 0) BoxBlur(image.get(), shadow.BlurRadius);
    return image;
}

OwnedPicture MakeCharacterImage(PixImage* glyph, const TitleFill& fill, const TitleBorder& border) {
    const bool hasOutline = border.Enable != 0 && border.Size > 0;
    const bool hasFill = fill.Enable != 0 && fill.Alpha > 0;
    OwnedPicture outline = hasOutline ? MakeOutline(glyph, border) : nullptr;
    OwnedPicture filled = hasFill ? MakeFill(glyph, fill) : nullptr;
    if (outline && filled) return Compose(filled.get(), outline.get(), border.Size);
    if (outline) return outline;
    if (filled) return filled;
    if (hasOutline || hasFill) return nullptr;  // a picture could not be made
    return NewPicture(PixWidth(glyph), PixHeight(glyph));
}

void ShadowOffset(const TitleShadow& shadow, INT* dx, INT* dy) {
    const INT d = shadow.Distance;
    const INT s = static_cast<INT>(d / 1.414);
    switch (shadow.Direction) {
        case 0:
            *dx = 0, *dy = -d;
            break;
        case 1:
            *dx = s, *dy = -s;
            break;
        case 2:
            *dx = d, *dy = 0;
            break;
        case 3:
            *dx = s, *dy = s;
            break;
        case 4:
            *dx = 0, *dy = d;
            break;
        case 5:
            *dx = -s, *dy = s;
            break;
        case 6:
            *dx = -d, *dy = 0;
            break;
        case 7:
            *dx = -s, *dy = -s;
            break;
        default:
            *dx = 0, *dy = 0;
            break;
    }
}
