// The exported engine functions over DtEngine, and the system font list.
#include "dtype/Dtype.h"

#include <new>

#include "Engine.h"
#include "SystemFonts.h"
#include "win/codepage.h"
#include "win/guard.h"

extern "C" {

std::int32_t dtEngineIniViaStream(DtEngine** engine, const DtStreamDesc*, const void*) {
    // A null result pointer is refused before anything is created, because a started engine could
    // not be handed back and nobody would own it.
    if (!engine) return 0;
    *engine = nullptr;
    auto* started = new (std::nothrow) DtEngine;
    if (!started) return 0;
    // The new engine stays private until Start succeeds; on failure it is deleted here and the
    // caller keeps the null written above.
    if (!started->Start()) {
        delete started;
        return 0;
    }
    *engine = started;
    return 1;
}

void dtEngineExt(DtEngine* engine) {
    // Deleting runs the destructor, which closes the fonts before it ends FreeType. The handle and
    // any font index obtained from it are dead afterwards.
    delete engine;
}

std::int32_t dtFontRemoveAll(DtEngine* engine) {
    return win::GuardedCallOn(engine, 0, [](DtEngine& e) {
        e.RemoveAllFonts();
        return 1;
    });
}

// The failure value is -1 rather than 0, because 0 is the index of the first font. Arguments are
// checked before the engine is touched, so a refused call leaves the font table as it was.
std::int16_t dtFontAddViaStream(DtEngine* engine, std::int32_t format, const char*,
                                std::int16_t faceNumber, std::int32_t cmapId, std::int32_t,
                                std::int32_t, const DtStreamDesc* stream) {
    if (format != DT_FONT_TRUETYPE || cmapId != -1) return -1;
    if (!stream || stream->kind != DT_STREAM_FILE || !stream->path) return -1;
    return win::GuardedCallOn(engine, std::int16_t{-1},
                              [&](DtEngine& e) { return e.AddFont(stream->path, faceNumber); });
}

std::int32_t dtFontRemove(DtEngine* engine, std::int16_t font) {
    return win::GuardedCallOn(engine, 0,
                              [font](DtEngine& e) { return e.RemoveFont(font) ? 1 : 0; });
}

std::int32_t dtFontGetStringValue(DtEngine* engine, std::int16_t font, std::int32_t stringId,
                                  char* buffer, std::int32_t capacity) {
    // Capacity must leave room for one byte and the terminator. With a capacity of 1 the answer is
    // 0 and the buffer is not written at all.
    if (stringId != DT_STRING_FULL_NAME || !buffer || capacity < 2) return 0;
    return win::GuardedCallOn(engine, 0, [&](DtEngine& e) {
        const std::string name = e.FullName(font);
        // The limit excludes the terminator: a capacity of 8 allows at most 7 bytes of text, so
        // the write at buffer[length] stays inside the buffer. An unknown font gives an empty
        // name, which stores just the terminator and answers 0.
        const std::size_t length = win::CutLength(name, static_cast<std::size_t>(capacity - 1));
        name.copy(buffer, length);
        buffer[length] = 0;
        return static_cast<std::int32_t>(length);
    });
}

std::int32_t dtFontGetGlyphIndex(DtEngine* engine, std::int16_t font, std::uint32_t code) {
    return win::GuardedCallOn(engine, 0, [&](DtEngine& e) { return e.GlyphIndex(font, code); });
}

std::int32_t dtFontGetMetrics(DtEngine* engine, std::int16_t font, std::uint16_t* baseWidth,
                              std::uint16_t* baseHeight, std::int16_t extent[4]) {
    // Each output pointer may be null and is then skipped. For an unknown font nothing is written.
    return win::GuardedCallOn(engine, 0, [&](DtEngine& e) {
        return e.FontMetrics(font, baseWidth, baseHeight, extent) ? 1 : 0;
    });
}

std::int32_t dtGlyphGetMetrics(DtEngine* engine, std::int16_t font, std::int32_t glyph,
                               std::uint16_t* advance, std::int16_t extent[4]) {
    // The advance is stored before the outline is loaded for the box, so use the outputs only when
    // the answer is 1.
    return win::GuardedCallOn(engine, 0, [&](DtEngine& e) {
        return e.GlyphMetrics(font, glyph, advance, extent) ? 1 : 0;
    });
}

std::int16_t dtTypesetterSetSizeSubscale(DtEngine* engine, std::int32_t h, std::int32_t v,
                                         std::int32_t) {
    return win::GuardedCallOn(engine, std::int16_t{0}, [&](DtEngine& e) {
        return static_cast<std::int16_t>(e.SetSizeSubscale(h, v) ? 1 : 0);
    });
}

std::int32_t dtTypesetterSetTypeAttribs(DtEngine* engine, const DtTypeAttribs* attribs,
                                        std::int32_t) {
    // The null test has to come first, since the lambda dereferences the record. The engine keeps
    // its own copy, so the caller may reuse the record at once.
    if (!attribs) return 0;
    return win::GuardedCallOn(engine, 0,
                              [&](DtEngine& e) { return e.SetTypeAttribs(*attribs) ? 1 : 0; });
}

std::int32_t dtOutputSetAsMDC(DtEngine* engine, std::int32_t format, std::int32_t,
                              const DtSurface* surface, std::int32_t clipX, std::int32_t clipY,
                              std::int32_t clipWidth, std::int32_t clipHeight) {
    if (format != DT_FORMAT_COVERAGE8 || !surface) return 0;
    return win::GuardedCallOn(engine, 0, [&](DtEngine& e) {
        // The engine copies the surface record but not the pixels, so the record may go away while
        // its bits must remain.
        return e.SetOutput(*surface, clipX, clipY, clipWidth, clipHeight) ? 1 : 0;
    });
}

std::int32_t dtOutputSetStyleAttribs(DtEngine* engine, const DtStyleAttribs* style, std::int32_t) {
    if (!style) return 0;
    return win::GuardedCallOn(engine, 0, [&](DtEngine& e) {
        e.SetStyle(*style);
        return 1;
    });
}

std::int32_t dtGlyphDoOutput(DtEngine* engine, std::int32_t glyph, double x, double y,
                             std::int32_t flags, const void* transform) {
    if (flags != 0 || transform) return 0;
    return win::GuardedCallOn(engine, 0,
                              [&](DtEngine& e) { return e.DrawGlyph(glyph, x, y) ? 1 : 0; });
}

std::int32_t DtypeListSystemFonts(DtFontFileVisitor visit, void* context) {
    return win::GuardedCall(std::int32_t{-1}, [&] {
        const auto files = ListSystemFontFiles();
        // A missing list answers -1, whereas a list with no files answers 0.
        if (!files) return std::int32_t{-1};
        // Without a visitor the files are only counted. The paths belong to a list local to this
        // call, so a visitor that wants to keep one must copy the text.
        if (visit)
            for (const std::string& file : *files) visit(file.c_str(), context);
        return static_cast<std::int32_t>(files->size());
    });
}
}
