/*
 * Keeps a table of FreeType faces and draws their glyphs as coverage into a caller's memory. Type
 * attributes, size divisors, surface with clip, and style are stored separately and combined only
 * when a glyph is drawn, so they may be set in any order once the font is added. Drawing loads the
 * outline in font units, scales and slants it, emboldens it, moves it to the pen position and lets
 * FreeType's rasterizer pass spans to a callback that blends them. Metrics read the same unscaled
 * outlines, so the current type size has no effect on them.
 */
#include "Engine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include FT_ADVANCES_H
#include FT_OUTLINE_H

#include "FontName.h"

namespace {

// Indexes are handed out as 16-bit signed numbers with -1 for failure; with this many slots the
// last index is 32766, which still fits.
constexpr std::size_t kMaxFonts = 32767;

// 16.16 fixed point of a real factor.
FT_Fixed ToFixed(double value) {
    return static_cast<FT_Fixed>(std::lround(value * 65536.0));
}

// What the span callback needs for one glyph. Clip edges use bottom-up rows, with left and bottom
// inside the area and right and top just outside it.
struct SpanTarget {
    const DtSurface* surface;
    std::int32_t clipLeft, clipRight, clipBottom, clipTop;
    unsigned level;  // ink x opacity, 0..255 x 255
};

// Lays the rasterizer's coverage spans over the surface. Rows arrive bottom-up (y = 0 is the
// bottom row); the surface stores its top row first.
void LaySpans(int y, int count, const FT_Span* spans, void* user) {
    const SpanTarget& target = *static_cast<const SpanTarget*>(user);
    if (y < target.clipBottom || y >= target.clipTop) return;
    // With a height of 100, y = 0 selects stored row 99 and y = 99 selects row 0. The clip test
    // above has to come first, as it keeps this index within the surface.
    std::uint8_t* row =
        target.surface->bits + static_cast<std::size_t>(target.surface->height - 1 - y) *
                                   static_cast<std::size_t>(target.surface->width);
    for (int i = 0; i < count; ++i) {
        const int first = std::max<int>(spans[i].x, target.clipLeft);
        const int end = std::min<int>(spans[i].x + spans[i].len, target.clipRight);
        // Coverage 128 with ink 255 and transparency 127 has level 255 x 128 = 32640 and gives 128
        // x 32640 / 65025 = 64. The largest product, 255 x 65025, fits 32 bits.
        const unsigned value = spans[i].coverage * target.level / (255u * 255u);
        if (value == 0) continue;
        for (int x = first; x < end; ++x) {
            const unsigned old = row[x];
            // Overlapping glyphs deepen without wrapping: 128 over 128 gives 256 - 64 = 192, and a
            // byte already at 255 stays 255.
            row[x] = static_cast<std::uint8_t>(old + value - old * value / 255u);
        }
    }
}

}  // namespace

DtEngine::~DtEngine() {
    // Faces belong to the library, so they must be closed while it still exists.
    RemoveAllFonts();
    if (m_library) FT_Done_FreeType(m_library);
}

bool DtEngine::Start() {
    return FT_Init_FreeType(&m_library) == 0;
}

void DtEngine::RemoveAllFonts() {
    for (FT_Face face : m_fonts)
        if (face) FT_Done_Face(face);
    m_fonts.clear();
}

std::int16_t DtEngine::AddFont(const char* path, int faceNumber) {
    if (!path || faceNumber < 0) return -1;
    // The first slot emptied by RemoveFont is used again before the table grows: with fonts 0, 1
    // and 2 and font 1 removed, the next font becomes 1.
    auto slot = std::find(m_fonts.begin(), m_fonts.end(), nullptr);
    if (slot == m_fonts.end() && m_fonts.size() >= kMaxFonts) return -1;
    FT_Face face = nullptr;
    if (FT_New_Face(m_library, path, faceNumber, &face) != 0) return -1;
    // Only scalable outline fonts with a sane em box are drawn; a face without a Unicode map stays
    // and simply has no glyph for any character.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0 || !FT_IS_SFNT(face)) {
        // The face is not in the table yet, so nothing else would close it.
        FT_Done_Face(face);
        return -1;
    }
    // The result is not checked because GlyphIndex tests which map is selected before using it.
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    if (slot != m_fonts.end()) {
        *slot = face;
        return static_cast<std::int16_t>(slot - m_fonts.begin());
    }
    m_fonts.push_back(face);
    return static_cast<std::int16_t>(m_fonts.size() - 1);
}

bool DtEngine::RemoveFont(std::int16_t font) {
    FT_Face face = Face(font);
    if (!face) return false;
    FT_Done_Face(face);
    // The slot is emptied rather than erased, so the indexes of later fonts do not shift.
    m_fonts[static_cast<std::size_t>(font)] = nullptr;
    // Drawing now needs new type attributes; otherwise a font added later into this slot would be
    // drawn with the old ones.
    if (m_hasType && m_type.fontIndex == font) m_hasType = false;
    return true;
}

FT_Face DtEngine::Face(std::int16_t font) const {
    if (font < 0 || static_cast<std::size_t>(font) >= m_fonts.size()) return nullptr;
    return m_fonts[static_cast<std::size_t>(font)];
}

std::string DtEngine::FullName(std::int16_t font) const {
    FT_Face face = Face(font);
    return face ? ReadFullName(face) : std::string();
}

std::int32_t DtEngine::GlyphIndex(std::int16_t font, std::uint32_t code) const {
    FT_Face face = Face(font);
    // A face may have some other character map selected, in which Unicode values would find
    // unrelated glyphs.
    if (!face || !face->charmap || face->charmap->encoding != FT_ENCODING_UNICODE) return 0;
    return static_cast<std::int32_t>(FT_Get_Char_Index(face, code));
}

bool DtEngine::FontMetrics(std::int16_t font, std::uint16_t* baseWidth, std::uint16_t* baseHeight,
                           std::int16_t extent[4]) const {
    FT_Face face = Face(font);
    if (!face) return false;
    if (baseWidth) *baseWidth = face->units_per_EM;
    if (baseHeight) *baseHeight = face->units_per_EM;
    if (extent) {
        extent[0] = static_cast<std::int16_t>(face->bbox.xMin);
        extent[1] = static_cast<std::int16_t>(face->bbox.yMin);
        extent[2] = static_cast<std::int16_t>(face->bbox.xMax);
        extent[3] = static_cast<std::int16_t>(face->bbox.yMax);
    }
    return true;
}

// Loads into the face's single glyph slot, replacing the outline there. DrawGlyph can therefore
// alter the outline in place, since each draw loads it afresh.
bool DtEngine::LoadOutline(FT_Face face, std::int32_t glyph) {
    if (glyph < 0 || glyph >= face->num_glyphs) return false;
    const FT_Int32 flags = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
    if (FT_Load_Glyph(face, static_cast<FT_UInt>(glyph), flags) != 0) return false;
    return face->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
}

bool DtEngine::GlyphMetrics(std::int16_t font, std::int32_t glyph, std::uint16_t* advance,
                            std::int16_t extent[4]) {
    FT_Face face = Face(font);
    if (!face || glyph < 0 || glyph >= face->num_glyphs) return false;
    FT_Fixed units = 0;
    // With FT_LOAD_NO_SCALE the advance comes in whole font units, not in 16.16 fixed point, so it
    // needs no shift.
    if (FT_Get_Advance(face, static_cast<FT_UInt>(glyph), FT_LOAD_NO_SCALE, &units) != 0)
        return false;
    if (advance) *advance = static_cast<std::uint16_t>(std::clamp<FT_Fixed>(units, 0, 0xFFFF));
    if (extent) {
        if (!LoadOutline(face, glyph)) return false;
        FT_BBox box;
        // The control box encloses the curves' control points too, so it can be larger than the
        // visible shape.
        FT_Outline_Get_CBox(&face->glyph->outline, &box);
        extent[0] = static_cast<std::int16_t>(box.xMin);
        extent[1] = static_cast<std::int16_t>(box.yMin);
        extent[2] = static_cast<std::int16_t>(box.xMax);
        extent[3] = static_cast<std::int16_t>(box.yMax);
    }
    return true;
}

bool DtEngine::SetSizeSubscale(std::int32_t h, std::int32_t v) {
    if (h < 1 || v < 1) return false;
    m_subscaleH = h;
    m_subscaleV = v;
    return true;
}

bool DtEngine::SetTypeAttribs(const DtTypeAttribs& attribs) {
    if (!Face(attribs.fontIndex) || attribs.skewV != 0) return false;
    if (attribs.sizeH < 1 || attribs.sizeH > kDtMaxTypeSize) return false;
    if (attribs.sizeV == 0 || std::abs(attribs.sizeV) > kDtMaxTypeSize) return false;
    // Reached only after every check, so a refused record leaves the previous attributes in force.
    m_type = attribs;
    m_hasType = true;
    return true;
}

bool DtEngine::SetOutput(const DtSurface& surface, std::int32_t clipX, std::int32_t clipY,
                         std::int32_t clipWidth, std::int32_t clipHeight) {
    if (!surface.bits || surface.width < 1 || surface.height < 1) return false;
    // The product is taken in 64 bits, because 65536 x 65536 would wrap to 0 in 32 and pass the
    // test.
    if (static_cast<std::int64_t>(surface.width) * surface.height > surface.length) return false;
    if (clipWidth < 0 || clipHeight < 0) return false;
    const std::int64_t left = std::max(clipX, 0);
    const std::int64_t top = std::max(clipY, 0);
    const std::int64_t right =
        std::min<std::int64_t>(std::int64_t{clipX} + clipWidth, surface.width);
    const std::int64_t bottom =
        std::min<std::int64_t>(std::int64_t{clipY} + clipHeight, surface.height);
    m_surface = surface;
    m_hasSurface = true;
    m_clipLeft = static_cast<std::int32_t>(left);
    m_clipRight = static_cast<std::int32_t>(std::max(right, left));
    // Turns the clip from top-down to bottom-up rows: height 100, clipY 10 and clipHeight 30 give
    // top 10 and bottom 40, stored as clipBottom 60 and clipTop 90. A rectangle wholly outside the
    // surface collapses to an empty one.
    m_clipBottom = static_cast<std::int32_t>(surface.height - std::max(bottom, top));
    m_clipTop = static_cast<std::int32_t>(surface.height - top);
    return true;
}

bool DtEngine::DrawGlyph(std::int32_t glyph, double x, double y) {
    if (!m_hasSurface || !m_hasType || !std::isfinite(x) || !std::isfinite(y)) return false;
    // The bound keeps the later conversion small: 1e6 pixels are 64 million units of 1/64 pixel,
    // which fit 32 bits.
    if (std::abs(x) > 1e6 || std::abs(y) > 1e6) return false;
    FT_Face face = Face(m_type.fontIndex);
    if (!face || !LoadOutline(face, glyph)) return false;
    FT_Outline& outline = face->glyph->outline;

    // Font units to 26.6 pixels, with the italic slant as a shear of x by the height above the
    // baseline.
    const double unitsPerEm = face->units_per_EM;
    // Size 20 with divisor 1 and 2048 units per em gives 64 x 20 / 2048 = 0.625, so 1024 font
    // units become 640, or 10 pixels.
    const double scaleX = 64.0 * m_type.sizeH / m_subscaleH / unitsPerEm;
    const double scaleY = 64.0 * std::abs(m_type.sizeV) / m_subscaleV / unitsPerEm;
    FT_Matrix matrix;
    matrix.xx = ToFixed(scaleX);
    // The shear uses the vertical scale because it depends on height in pixels: with skewH 20, a
    // point 10 pixels above the baseline moves 2 pixels right.
    matrix.xy = ToFixed(scaleY * m_type.skewH / 100.0);
    matrix.yx = 0;
    matrix.yy = ToFixed(scaleY);
    FT_Outline_Transform(&outline, &matrix);

    if (m_type.thickness < 0) {
        // FreeType grows the strokes right and up; moving back by half keeps the glyph centred
        // on its outline, so a bold glyph overhangs its cell as little as possible.
        const FT_Pos strength =
            static_cast<FT_Pos>(std::lround(-64.0 * m_type.thickness / kDtThicknessPerPixel));
        // Emboldening follows scaling because strength is in 1/64 pixel. A thickness of -100 gives
        // 128, two pixels, and the shift back is 64, one pixel.
        FT_Outline_EmboldenXY(&outline, strength, strength);
        FT_Outline_Translate(&outline, -strength / 2, -strength / 2);
    }
    // Fractions of a pixel survive: x = 10.5 becomes 672. FreeType's y also grows upwards, so no
    // flip is needed before the span callback.
    FT_Outline_Translate(&outline, static_cast<FT_Pos>(std::lround(x * 64.0)),
                         static_cast<FT_Pos>(std::lround(y * 64.0)));

    SpanTarget target{&m_surface,   m_clipLeft, m_clipRight,
                      m_clipBottom, m_clipTop,  m_style.ink[0] * (255u - m_style.transparency)};
    FT_Raster_Params params{};
    // Direct mode sends spans to the callback, so no target bitmap is set; the clip flag makes the
    // rasterizer honour clip_box.
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = LaySpans;
    params.user = &target;
    params.clip_box = {m_clipLeft, m_clipBottom, m_clipRight, m_clipTop};
    // An empty clip counts as success with nothing drawn, but a bad glyph or font has already been
    // refused above.
    if (m_clipLeft >= m_clipRight || m_clipBottom >= m_clipTop) return true;
    return FT_Outline_Render(m_library, &outline, &params) == 0;
}
