// DtEngine: one font engine instance behind the exported dt* functions. It owns a FreeType
// library, the table of added fonts, and the output state (surface, clip, style, type attributes)
// that the next drawn glyph uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "dtype/Dtype.h"

struct DtEngine {
public:
    DtEngine() = default;
    DtEngine(const DtEngine&) = delete;
    DtEngine& operator=(const DtEngine&) = delete;
    ~DtEngine();

    // False when FreeType cannot start.
    bool Start();

    void RemoveAllFonts();
    std::int16_t AddFont(const char* path, int faceNumber);
    bool RemoveFont(std::int16_t font);
    // The full name as UTF-8, empty when the font has none.
    std::string FullName(std::int16_t font) const;
    std::int32_t GlyphIndex(std::int16_t font, std::uint32_t code) const;
    bool FontMetrics(std::int16_t font, std::uint16_t* baseWidth, std::uint16_t* baseHeight,
                     std::int16_t extent[4]) const;
    bool GlyphMetrics(std::int16_t font, std::int32_t glyph, std::uint16_t* advance,
                      std::int16_t extent[4]);

    bool SetSizeSubscale(std::int32_t h, std::int32_t v);
    bool SetTypeAttribs(const DtTypeAttribs& attribs);
    bool SetOutput(const DtSurface& surface, std::int32_t clipX, std::int32_t clipY,
                   std::int32_t clipWidth, std::int32_t clipHeight);
    void SetStyle(const DtStyleAttribs& style) { m_style = style; }
    bool DrawGlyph(std::int32_t glyph, double x, double y);

private:
    FT_Face Face(std::int16_t font) const;
    // Loads a glyph's outline in font units; false when the glyph has no outline.
    bool LoadOutline(FT_Face face, std::int32_t glyph);

    FT_Library m_library = nullptr;
    std::vector<FT_Face> m_fonts;  // null where a font was removed

    std::int32_t m_subscaleH = 1;
    std::int32_t m_subscaleV = 1;
    DtTypeAttribs m_type{};
    bool m_hasType = false;
    DtSurface m_surface{};
    bool m_hasSurface = false;
    // Clip box in the surface's bottom-up pixel rows: [left, right) x [bottom, top).
    std::int32_t m_clipLeft = 0, m_clipRight = 0, m_clipBottom = 0, m_clipTop = 0;
    DtStyleAttribs m_style{0, 0, {255, 255, 255}, {0, 0, 0}, 0};
};
