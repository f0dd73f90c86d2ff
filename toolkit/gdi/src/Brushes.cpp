// Brushes beyond the solid ones: hatches, 8x8 patterns, LOGBRUSH records, and the ink a brush
// paints with on one surface.
#include "GdiObjects.h"

#include <array>

namespace gdi {
namespace {

// Builds brushes from hatch numbers, bitmaps or LOGBRUSH records, and turns a brush handle into
// ink that gives the raw pixel value for a position, or none where nothing is painted. The
// exported creators take the registry lock before they call the helpers, which take none
// themselves. InkOf converts a brush's colours for one surface up front, so BrushInk::At only has
// to choose among them. In the hatch table a byte is a row, and its highest bit is the leftmost
// pixel.
constexpr std::array<Pattern8, 6> kHatches{{
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // HS_HORIZONTAL: row 3
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL: column 4
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL: x == y
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL: x + y == 7
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
}};

bool KnownHatch(int hatch) {
    return hatch >= HS_HORIZONTAL && hatch <= HS_DIAGCROSS;
}

HBRUSH RegisterBrush(BrushObject brush) {
    return static_cast<HBRUSH>(Register(std::move(brush)));
}

HBRUSH NewHatchBrush(int hatch, COLORREF color) {
    if (!KnownHatch(hatch)) return nullptr;
    BrushObject brush;
    // Drops the top byte of the COLORREF, so 0x02112233 is kept as 0x112233.
    brush.color = color & 0xFFFFFFu;
    brush.style = BS_HATCHED;
    brush.hatch = std::uintptr_t(hatch);
    return RegisterBrush(std::move(brush));
}

HBRUSH NewPatternBrush(HBITMAP bitmap) {
    const auto* source = LookupAs<BitmapObject>(bitmap);
    // A zero width or height would make the remainders below divide by zero.
    if (source == nullptr || source->width <= 0 || source->height <= 0) return nullptr;
    BrushObject brush;
    brush.style = BS_PATTERN;
    brush.hatch = reinterpret_cast<std::uintptr_t>(bitmap);
    brush.pattern.resize(64);
    // A bitmap smaller than 8x8 repeats across the pattern.
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Colours are stored rather than raw values, because InkOf converts them again for the
            // surface being painted. With a bitmap 3 pixels wide, x = 7 reads column 1.
            brush.pattern[std::size_t(y * 8 + x)] =
                source->ColourOf(source->ReadRaw(x % source->width, y % source->height));
        }
    }
    return RegisterBrush(std::move(brush));
}

}  // namespace

const Pattern8& HatchPattern(int hatch) {
    // An unknown number falls back to the horizontal hatch, so the index stays inside the table.
    return kHatches[std::size_t(KnownHatch(hatch) ? hatch : HS_HORIZONTAL)];
}

std::optional<std::uint32_t> BrushInk::At(int x, int y) const {
    if (hollow) return std::nullopt;
    // Masking with 7 also wraps negative positions: x = -1 reads column 7, so the tiling runs
    // unbroken through the origin.
    if (!pattern.empty()) return pattern[std::size_t((y & 7) * 8 + (x & 7))];
    // Without a hatch every pixel is foreground. With one, x = 4 shifts by 3 and tests 0x08, the
    // vertical hatch's column.
    if (hatch == nullptr || (((*hatch)[std::size_t(y & 7)] >> (7 - (x & 7))) & 1) != 0)
        return foreground;
    if (opaque) return background;
    return std::nullopt;
}

std::optional<BrushInk> InkOf(const Surface& surface, HBRUSH brush) {
    const auto value = reinterpret_cast<std::uintptr_t>(brush);
    // A system colour index + 1 stands for that colour's brush, as window classes give it.
    if (value > 0 && value <= std::uintptr_t(COLOR_MENUBAR) + 1)
        brush = StockBrush(kSystemColourBrushes + int(value) - 1);
    const auto* found = LookupAs<BrushObject>(brush);
    if (found == nullptr) return std::nullopt;
    BrushInk ink;
    ink.hollow = found->hollow;
    ink.opaque = surface.state->bkMode == OPAQUE;
    ink.foreground = RawOf(*surface.bitmap, PixelOf(found->color));
    ink.background = RawOf(*surface.bitmap, PixelOf(surface.state->background));
    // The pointer refers to the static table, so it stays valid after the brush is gone.
    if (found->style == BS_HATCHED) ink.hatch = &HatchPattern(int(found->hatch));
    for (const std::uint32_t colour : found->pattern)
        ink.pattern.push_back(RawOf(*surface.bitmap, colour));
    return ink;
}

}  // namespace gdi

using namespace gdi;

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    auto guard = LockRegistry();
    return NewHatchBrush(hatch, color);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    auto guard = LockRegistry();
    return NewPatternBrush(bitmap);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    if (brush == nullptr) return nullptr;
    auto guard = LockRegistry();
    switch (brush->lbStyle) {
        case BS_SOLID:
            return RegisterBrush(SolidBrushObject(brush->lbColor, false));
        case BS_NULL:
            // Hands back the shared stock brush instead of registering a new one.
            return StockBrush(NULL_BRUSH);
        case BS_HATCHED:
            // Compared at full width before the cast: a 64-bit 0x100000000 would otherwise narrow
            // to 0 and pass as HS_HORIZONTAL.
            return brush->lbHatch > std::uintptr_t(HS_DIAGCROSS)
                       ? nullptr
                       : NewHatchBrush(int(brush->lbHatch), brush->lbColor);
        case BS_PATTERN:
            return NewPatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
        default:
            return nullptr;
    }
}
