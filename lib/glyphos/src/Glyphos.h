// CGlyphos: the process-wide font library. It runs the font engine with every TrueType font of
// the system, keeps the map from face name to the engine's font index, answers the font list
// (IFontLibrary), and measures and draws single characters for the titles.
//
// It is created by the first request (GetFontLibrary, or a title that measures or draws) and
// destroyed when its last reference goes. The title code holds one reference for the rest of the
// process. Drawing is serialised by the library's lock; the font list is filled at start.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "base/com/BaseObject.h"
#include "base/com/CriticalSection.h"
#include "dtype/Dtype.h"
#include "glyphos/TitleInterfaces.h"

// What measuring a character gives, in pixels: the step to the next character, the cell height
// (the font's Size), the glyph image's width and the rows from the top of the cell to the
// baseline.
struct GlyphMetrics {
    INT advance;
    INT height;
    INT width;
    INT ascent;
};

// Font Size and border Size limits of the title records, so that no glyph or character image
// grows beyond what a screen can show.
inline constexpr INT kMaxFontSize = 2048;

class CGlyphos final : public IFontLibrary, public CBaseObject {
public:
    // The library with one reference added for the caller, created and started on first use;
    // null when it cannot start.
    static CGlyphos* Instance();
    // The library for title code, which takes one reference on first use and keeps it; null
    // while the library cannot start.
    static CGlyphos* ForTitles();

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    INT AddFontFile(const WCHAR* path, INT format) override;
    INT GetFontCount() override;
    INT GetFontName(INT index, WCHAR* out) override;

    // The engine font index of a face name (or of the face an alias such as "Arial" stands for),
    // or -1. The name is read up to its terminator within `capacity` characters.
    INT FindFace(const WCHAR* name, std::size_t capacity = 128);

    // Measures a character of a font and, with an image, draws it as a width x Size picture whose
    // alpha is the glyph's coverage (colour bytes 0). A character the face lacks is taken from
    // "SimSun" when that face has it. 1 when measured (and drawn), 0 for no engine, a character
    // below 32, no font, an unknown face or failed metrics, and, with an image, for a glyph
    // without width (a combining mark), which has no picture.
    INT DrawGlyph(PixImage* image, WCHAR ch, const TitleFont* font, GlyphMetrics* metrics);

private:
    CGlyphos() = default;
    ~CGlyphos() override;

    bool StartEngine();
    bool AddSystemFonts();
    void DropStyleVariants();

    DtEngine* m_engine = nullptr;
    DtTypeAttribs m_typeAttribs{};
    std::map<std::string, std::int16_t> m_faces;
    CCriticalSection m_lock;
};
