// Dtype: the font engine the title renderer measures and draws characters with, over FreeType.
//
// An engine holds a table of fonts, each added from a TrueType file (or the first face of a
// collection) and known by a small index. For a font it answers the full name, glyph indexes by
// Unicode, the font's em size and bounding box and each glyph's advance, all in font units and
// unhinted so that measurements are the same on every run. It draws one glyph at a time as 8-bit
// anti-aliased coverage into a caller's memory surface, with the size, italic skew and bold
// thickness of the last type attributes it was given.
//
// Coordinates: a surface's rows are stored top row first; a glyph's position (x, y) is its pen
// position on the baseline, measured in pixels from the surface's bottom-left corner with y
// growing upwards, so a glyph drawn at y = height - a has its baseline a rows below the top.
//
// Results: non-zero for success unless a function says otherwise. An engine is used by one thread
// at a time; different engines are independent.
//
// DtypeListSystemFonts is this platform's stand-in for the system fonts folder: the font files
// fontconfig knows, or the files of the folder that QUELLARY_FONT_DIR names.
#pragma once

#include <cstddef>
#include <cstdint>

#define DTYPE_API __attribute__((visibility("default")))

struct DtEngine;

// Names where a font or the engine's set-up comes from. Kind 1 is a file path (UTF-8).
struct DtStreamDesc {
    std::uint8_t kind;
    std::uint8_t reserved[3];
    const char* path;
};
inline constexpr std::uint8_t DT_STREAM_FILE = 1;

// How the next glyphs are drawn. The record is cleared to zero and then filled for each glyph.
struct DtTypeAttribs {
    std::int16_t fontIndex;
    std::int16_t reserved0;
    // 0 draws the outline as it is; a negative value emboldens: every stroke grows by
    // -thickness / kDtThicknessPerPixel pixels, half on each side. Positive values are drawn
    // as 0.
    std::int32_t thickness;
    std::int32_t reserved1[2];
    // The em size in pixels across and down. The vertical size may be given negative (callers
    // that store rows top first do); its magnitude is the size.
    std::int32_t sizeH;
    std::int32_t sizeV;
    // Italic slant: x grows by skewH / 100 of the height above the baseline.
    std::int16_t skewH;
    std::int16_t skewV;  // must be 0
    std::int32_t reserved2;
};
static_assert(sizeof(DtTypeAttribs) == 32);
static_assert(offsetof(DtTypeAttribs, thickness) == 4);
static_assert(offsetof(DtTypeAttribs, sizeH) == 16);
static_assert(offsetof(DtTypeAttribs, skewH) == 24);
inline constexpr std::int32_t kDtThicknessPerPixel = 50;
inline constexpr std::int32_t kDtMaxTypeSize = 8192;

// A memory surface of 8-bit coverage: width x height bytes, rows top first, no padding.
struct DtSurface {
    std::int32_t width;
    std::int32_t height;
    std::uint8_t* bits;
    std::int32_t length;
};
inline constexpr std::int32_t DT_FORMAT_COVERAGE8 = 8;

// The ink of the next glyphs. A coverage byte becomes coverage x ink[0] x (255 - transparency)
// / 255 / 255 and is laid over what the surface holds (a + b - a x b / 255).
struct DtStyleAttribs {
    std::uint8_t transparency;
    std::uint8_t reserved0;
    std::uint8_t ink[3];
    std::uint8_t reserved1[3];
    std::int32_t reserved2;
};
static_assert(sizeof(DtStyleAttribs) == 12);

// String identifiers of dtFontGetStringValue.
inline constexpr std::int32_t DT_STRING_FULL_NAME = 1001;  // SFNT name 4
// Font formats of dtFontAddViaStream.
inline constexpr std::int32_t DT_FONT_TRUETYPE = 3;  // a .ttf file or a face of a .ttc

// Called once per file of DtypeListSystemFonts.
using DtFontFileVisitor = void (*)(const char* path, void* context);

extern "C" {

// Starts an engine without fonts into *engine. The set-up stream is accepted and not read: this
// engine needs no set-up file. 0 (and a null *engine) when FreeType cannot start.
DTYPE_API std::int32_t dtEngineIniViaStream(DtEngine** engine, const DtStreamDesc* setup,
                                            const void* reserved);
// Ends an engine and every font it holds; null is ignored.
DTYPE_API void dtEngineExt(DtEngine* engine);

DTYPE_API std::int32_t dtFontRemoveAll(DtEngine* engine);
// Adds face `faceNumber` of a font file and answers its index, or -1 when the file is not a
// scalable outline font of `format`. `cmapId` must be -1 (the Unicode map). `fuid`, `caching`
// and `hinting` are accepted and ignored: outlines are never hinted, so metrics stay exact.
DTYPE_API std::int16_t dtFontAddViaStream(DtEngine* engine, std::int32_t format, const char* fuid,
                                          std::int16_t faceNumber, std::int32_t cmapId,
                                          std::int32_t caching, std::int32_t hinting,
                                          const DtStreamDesc* stream);
DTYPE_API std::int32_t dtFontRemove(DtEngine* engine, std::int16_t font);
// Copies a string of the font as UTF-8 with a terminator, cut to capacity - 1 bytes on a character
// boundary. Answers the bytes copied before the terminator; 0 when the font has no such string.
DTYPE_API std::int32_t dtFontGetStringValue(DtEngine* engine, std::int16_t font,
                                            std::int32_t stringId, char* buffer,
                                            std::int32_t capacity);
// The glyph of a Unicode code point; 0 when the font has none.
DTYPE_API std::int32_t dtFontGetGlyphIndex(DtEngine* engine, std::int16_t font, std::uint32_t code);
// The em size (units per em, across and down) and the font's bounding box {xmin, ymin, xmax,
// ymax} in font units.
DTYPE_API std::int32_t dtFontGetMetrics(DtEngine* engine, std::int16_t font,
                                        std::uint16_t* baseWidth, std::uint16_t* baseHeight,
                                        std::int16_t extent[4]);
// A glyph's unhinted advance and, when `extent` is given, its outline's box, in font units.
DTYPE_API std::int32_t dtGlyphGetMetrics(DtEngine* engine, std::int16_t font, std::int32_t glyph,
                                         std::uint16_t* advance, std::int16_t extent[4]);

// Divides the type attributes' sizes by these (both 1 or more); answers 1, or 0 when refused.
DTYPE_API std::int16_t dtTypesetterSetSizeSubscale(DtEngine* engine, std::int32_t h, std::int32_t v,
                                                   std::int32_t reserved);
DTYPE_API std::int32_t dtTypesetterSetTypeAttribs(DtEngine* engine, const DtTypeAttribs* attribs,
                                                  std::int32_t reserved);
// Directs output to a memory surface of `format` (only DT_FORMAT_COVERAGE8) with a clip
// rectangle given from the top-left corner. The surface must stay valid while glyphs are drawn.
DTYPE_API std::int32_t dtOutputSetAsMDC(DtEngine* engine, std::int32_t format,
                                        std::int32_t subformat, const DtSurface* surface,
                                        std::int32_t clipX, std::int32_t clipY,
                                        std::int32_t clipWidth, std::int32_t clipHeight);
DTYPE_API std::int32_t dtOutputSetStyleAttribs(DtEngine* engine, const DtStyleAttribs* style,
                                               std::int32_t reserved);
// Draws a glyph of the current font at (x, y). `flags` must be 0 and `transform` null.
DTYPE_API std::int32_t dtGlyphDoOutput(DtEngine* engine, std::int32_t glyph, double x, double y,
                                       std::int32_t flags, const void* transform);

// Calls `visit` for each system font file, sorted by bytes, each once: the regular files of the
// folder QUELLARY_FONT_DIR names when it is set, else fontconfig's TrueType files and collections.
// Answers the number of files, or -1 when there is no list (the folder cannot be read).
DTYPE_API std::int32_t DtypeListSystemFonts(DtFontFileVisitor visit, void* context);
}
