/*
 * Runs one font engine for the process and turns characters into coverage pictures with it.
 * Starting the engine fills a map from face name to engine font index, and listing, lookup and
 * drawing all work from that map. Creation and reference counting run under g_libraryMutex.
 * Drawing takes the object's own lock instead, because each draw first sets the engine's output
 * and type attributes and then emits the glyph with them.
 */
#include "Glyphos.h"

#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "PixelOperations.h"
#include "fontaliases/FontAliases.h"
#include "journa/Journa.h"
#include "pixara/Pixara.h"
#include "win/codepage.h"
#include "win/guard.h"

namespace {

// The process-wide library and the guard of its creation and last release.
CGlyphos* g_library = nullptr;
std::mutex g_libraryMutex;
// Once true it stays true: the titles' reference is never given back, so g_library stays set from
// then on.
bool g_titlesHoldReference = false;

constexpr INT kFontFormatTrueType = DT_FONT_TRUETYPE;
constexpr int kNameBytes = 256;
constexpr std::size_t kFontNameCharacters = 128;  // what GetFontName's caller holds

// The style of every drawn glyph: opaque, full ink.
constexpr DtStyleAttribs kGlyphStyle{0, 0, {255, 255, 255}, {0, 0, 0}, 0};

// Wide text to the system code page (UTF-8), never cut.
std::string ToSystemText(const WCHAR* text, std::size_t length) {
    // A UTF-16 unit needs at most 3 bytes in UTF-8 (a surrogate pair takes 4 for its two units),
    // plus one for the terminator: 10 units get 31 bytes. The length only sizes the buffer; the
    // conversion is not given it, so the text must be terminated.
    std::vector<char> buffer(3 * length + 1);
    const INT written = PixWideToAnsi(text, buffer.data(), static_cast<INT>(buffer.size()));
    return std::string(buffer.data(), static_cast<std::size_t>(std::max(written, 0)));
}

std::string ProgramFolderFile(const char* name) {
    std::vector<char> path(4096);
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) return {};
    // readlink writes no terminator, so the string is built from the returned length.
    std::string folder(path.data(), static_cast<std::size_t>(length));
    const std::size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos) return {};
    return folder.substr(0, slash + 1) + name;
}

bool HasFontExtension(std::string_view path) {
    // Only the last path component is searched, so a dot in a folder name does not count:
    // "/fonts.ttf/list" has no extension.
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos) return false;
    std::string extension(name.substr(dot));
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension == ".ttf" || extension == ".ttc";
}

}  // namespace

// The mutex is held while the engine starts, so a second caller waits for the finished library
// instead of making another. AddRefObject is called directly because AddRef would lock the same
// non-recursive mutex again.
CGlyphos* CGlyphos::Instance() {
    std::lock_guard guard(g_libraryMutex);
    if (g_library) {
        g_library->AddRefObject();
        return g_library;
    }
    auto* library = new (std::nothrow) CGlyphos;
    if (!library) return nullptr;
    g_library = library;
    if (!library->StartEngine()) {
        // The destructor resets g_library, so a later call tries the whole start again.
        delete library;
        return nullptr;
    }
    library->AddRefObject();
    return library;
}

// The pointer is borrowed: no reference is added per call, so callers must not release it. The
// first lock ends before Instance is called, since Instance takes the same mutex.
CGlyphos* CGlyphos::ForTitles() {
    {
        std::lock_guard guard(g_libraryMutex);
        if (g_titlesHoldReference) return g_library;
    }
    CGlyphos* library = Instance();
    std::lock_guard guard(g_libraryMutex);
    // Several first users may race here: only one keeps its reference.
    if (library && g_titlesHoldReference) {
        library->ReleaseObject();
    } else if (library) {
        g_titlesHoldReference = true;
    }
    return library;
}

// Runs with g_libraryMutex already held, whether reached from Release, ForTitles or a failed
// start, so it must not lock it.
CGlyphos::~CGlyphos() {
    if (m_engine) dtEngineExt(m_engine);
    m_faces.clear();
    if (g_library == this) g_library = nullptr;
}

HRESULT CGlyphos::QueryInterface(REFIID iid, void** out) {
    // The library is reached through GetFontLibrary only; IFontLibrary has no identifier, so
    // IUnknown is all a query can ask for.
    return AnswerQueryInterface(iid, out, {{IID_IUnknown, static_cast<IFontLibrary*>(this)}});
}

ULONG CGlyphos::AddRef() {
    std::lock_guard guard(g_libraryMutex);
    return AddRefObject();
}

// Counting down under the mutex keeps Instance from handing out a library whose last reference is
// just going.
ULONG CGlyphos::Release() {
    std::lock_guard guard(g_libraryMutex);
    return ReleaseObject();
}

bool CGlyphos::StartEngine() {
    const std::string setupFile = ProgramFolderFile("dtype.inf");
    if (setupFile.empty()) return false;
    const DtStreamDesc setup{DT_STREAM_FILE, {0, 0, 0}, setupFile.c_str()};
    if (dtEngineIniViaStream(&m_engine, &setup, nullptr) == 0 || !m_engine) {
        WriteTrace(u"%s", u"[Glyphos]-Create and initialize D-Type Standard Engine Failed!");
        m_engine = nullptr;
        return false;
    }
    // Empties the engine first, so that the fonts it holds are the ones m_faces records.
    dtFontRemoveAll(m_engine);
    if (!AddSystemFonts()) return false;
    return dtTypesetterSetSizeSubscale(m_engine, 1, 1, 0) != 0;
}

bool CGlyphos::AddSystemFonts() {
    std::vector<std::string> files;
    const std::int32_t count = DtypeListSystemFonts(
        [](const char* path, void* context) {
            static_cast<std::vector<std::string>*>(context)->emplace_back(path);
        },
        &files);
    // Only a negative count fails the start; a list without a usable font still succeeds.
    if (count < 0) return false;
    for (const std::string& file : files) {
        if (!HasFontExtension(file)) continue;
        AddFontFile(win::Utf8ToUtf16(file).c_str(), kFontFormatTrueType);
    }
    // Waits until every file has been offered, because a bold face may be listed before its plain
    // one.
    DropStyleVariants();
    return true;
}

INT CGlyphos::AddFontFile(const WCHAR* path, INT format) {
    return win::GuardedCall(0, [&] {
        if (!m_engine || !path) return 0;
        const std::string systemPath = ToSystemText(path, std::char_traits<char16_t>::length(path));
        const DtStreamDesc stream{DT_STREAM_FILE, {0, 0, 0}, systemPath.c_str()};
        const std::int16_t index =
            dtFontAddViaStream(m_engine, format, nullptr, 0, -1, 0, 1, &stream);
        if (index == -1) return 0;
        char name[kNameBytes] = {};
        const bool named =
            dtFontGetStringValue(m_engine, index, DT_STRING_FULL_NAME, name, kNameBytes) != 0;
        // The name and glyphs can be read only after loading, so a refused font has to be removed
        // from the engine again. The first file with a given name wins.
        if (!named || m_faces.count(name) != 0 || dtFontGetGlyphIndex(m_engine, index, U'z') == 0) {
            dtFontRemove(m_engine, index);
            return 0;
        }
        m_faces.emplace(name, index);
        return 1;
    });
}

// Works on a copy of the names because entries are erased on the way, and skips names already
// gone. With "Foo" listed, "Foo Bold" and "Foo Bold Italic" both go. Without "Foo", "Foo Bold"
// stays and takes the plain role, so "Foo Bold Italic" still goes through the " Italic" suffix.
void CGlyphos::DropStyleVariants() {
    if (!m_engine || m_faces.empty()) return;
    std::vector<std::string> plainFaces;
    for (const auto& face : m_faces) plainFaces.push_back(face.first);
    for (const std::string& face : plainFaces) {
        if (m_faces.count(face) == 0) continue;
        for (const char* suffix : {" Bold", " Bold Italic", " Italic"}) {
            const auto variant = m_faces.find(face + suffix);
            if (variant == m_faces.end()) continue;
            dtFontRemove(m_engine, variant->second);
            m_faces.erase(variant);
        }
    }
}

INT CGlyphos::GetFontCount() {
    return static_cast<INT>(m_faces.size());
}

INT CGlyphos::GetFontName(INT index, WCHAR* out) {
    if (!out || index < 0 || index >= GetFontCount()) return 0;
    auto face = m_faces.begin();
    // The index is a position in the sorted map, so adding a font can shift the names after it.
    std::advance(face, index);
    // The caller's buffer holds 128 characters: longer names are cut to 127 and terminated.
    WCHAR wide[kFontNameCharacters] = {};
    PixAnsiToWide(face->first.c_str(), wide, static_cast<INT>(sizeof wide));
    wide[kFontNameCharacters - 1] = 0;
    const std::size_t length = std::char_traits<char16_t>::length(wide);
    std::copy(wide, wide + length + 1, out);
    return 1;
}

INT CGlyphos::FindFace(const WCHAR* name, std::size_t capacity) {
    if (!name) return -1;
    const std::size_t length = std::find(name, name + capacity, u'\0') - name;
    if (length == capacity) return -1;  // no terminator: not a name
    const std::string systemName = ToSystemText(name, length);
    auto face = m_faces.find(systemName);
    if (face == m_faces.end()) {
        const std::string_view standIn = FaceForAlias(systemName);
        if (!standIn.empty()) face = m_faces.find(std::string(standIn));
    }
    return face == m_faces.end() ? -1 : face->second;
}

INT CGlyphos::DrawGlyph(PixImage* image, WCHAR ch, const TitleFont* font, GlyphMetrics* metrics) {
    return win::GuardedCall(0, [&] {
        CSingleLock lock(&m_lock);
        if (!m_engine || ch < 32 || !font) return 0;
        const INT size = font->Size;
        if (size < 1 || size > kMaxFontSize) return 0;
        std::int16_t face =
            static_cast<std::int16_t>(FindFace(font->FontName, std::size(font->FontName)));
        if (face < 0) return 0;

        std::int32_t glyph = dtFontGetGlyphIndex(m_engine, face, ch);
        // When the fallback lacks the character too, glyph 0 of the requested face is kept and
        // drawn.
        if (glyph == 0 && std::u16string_view(font->FontName) != u"SimSun") {
            const INT fallback = FindFace(u"SimSun");
            const std::int32_t fallbackGlyph =
                fallback >= 0
                    ? dtFontGetGlyphIndex(m_engine, static_cast<std::int16_t>(fallback), ch)
                    : 0;
            if (fallbackGlyph != 0) {
                face = static_cast<std::int16_t>(fallback);
                glyph = fallbackGlyph;
            }
        }

        std::uint16_t baseWidth = 0, baseHeight = 0, advanceUnits = 0;
        std::int16_t extent[4] = {};
        if (!dtFontGetMetrics(m_engine, face, &baseWidth, &baseHeight, extent)) return 0;
        if (!dtGlyphGetMetrics(m_engine, face, glyph, &advanceUnits, nullptr)) return 0;
        // With extent[1] = -400 and extent[3] = 1647 the box is 2048 units high. At Size 64 the
        // scale is 1/32, so an advance of 1024 units gives 32 pixels and the ascent is 51 (51.47
        // rounded).
        const INT extentHeight = extent[3] - extent[1] + 1;
        if (extentHeight < 1) return 0;

        // The cell of Size pixels holds the font's whole bounding box.
        const float scale = static_cast<float>(size) / static_cast<float>(extentHeight);
        const INT advance = static_cast<INT>(scale * static_cast<float>(advanceUnits) + 0.5f);
        const INT ascent = static_cast<INT>(scale * static_cast<float>(extent[3]) + 0.5f);

        m_typeAttribs = DtTypeAttribs{};
        m_typeAttribs.fontIndex = face;
        m_typeAttribs.sizeH =
            static_cast<std::int32_t>(scale * static_cast<float>(baseWidth) + 0.5f);
        // The negative vertical size belongs with the position size - ascent passed to
        // dtGlyphDoOutput (13 in the example above); changing one means changing the other.
        m_typeAttribs.sizeV =
            -static_cast<std::int32_t>(scale * static_cast<float>(baseHeight) + 0.5f);
        m_typeAttribs.skewH = static_cast<std::int16_t>(font->Italic ? 20 : 0);
        // Bold strength grows with the size but has a floor: Size 40 gives -100, Size 100 gives
        // -150.
        m_typeAttribs.thickness =
            font->Bold ? -std::max(static_cast<std::int32_t>(size * 1.5), std::int32_t{100}) : 0;

        // The slant needs extra columns, a quarter of the size: Size 64 with advance 32 gives a
        // 48-pixel picture. The advance itself is unchanged, so the next character may overlap
        // them.
        const INT width = font->Italic ? advance + size / 4 : advance;
        // Filled before the width check, so a glyph without width still reports its metrics
        // although the draw answers 0.
        if (metrics) *metrics = {advance, size, width, ascent};
        if (!image) return 1;
        // A glyph without width (or too large a cell for a picture) has nothing to draw; the image
        // must not keep an earlier glyph, so the draw is refused.
        if (width < 1) return 0;

        // One byte per pixel, rows packed without padding; the copy loop below relies on that when
        // it steps by width. The cast makes the product a size_t.
        std::vector<std::uint8_t> coverage(static_cast<std::size_t>(width) * size);
        const DtSurface surface{width, size, coverage.data(),
                                static_cast<std::int32_t>(coverage.size())};
        dtOutputSetAsMDC(m_engine, DT_FORMAT_COVERAGE8, 0, &surface, 0, 0, width, size);
        dtOutputSetStyleAttribs(m_engine, &kGlyphStyle, 0);
        dtTypesetterSetTypeAttribs(m_engine, &m_typeAttribs, 0);
        dtGlyphDoOutput(m_engine, glyph, 0.0, static_cast<double>(size - ascent), 0, nullptr);

        PixelRows pixels;
        // The image is resized only after the glyph has been rendered into the buffer, so the
        // earlier refusals leave it untouched.
        if (!PixSetSize(image, width, size, 32) || !OpenRows(image, &pixels)) return 0;
        for (INT row = 0; row < size; ++row) {
            const std::uint8_t* source = coverage.data() + static_cast<std::size_t>(row) * width;
            for (INT column = 0; column < width; ++column)
                pixels.At(column, row)[3] = source[column];
        }
        return 1;
    });
}
