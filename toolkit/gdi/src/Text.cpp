// Fonts (LOGFONT records resolved to Qt fonts through the stand-in table), text output, extents
// and metrics.
#include "Text.h"

#include "Painting.h"
#include "fontaliases/FontAliases.h"

#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <utility>

namespace gdi {
namespace {

// Resolves LOGFONT records to Qt fonts, measures strings and draws them onto a context's bitmap.
// The public calls take the registry lock, get a TextFont from FontOf and a QString from TextOf,
// and then measure with Width or draw with DrawLine. DrawLine renders white glyphs into a
// temporary image and uses their alpha to blend the text colour into the pixels that may be
// touched. Measured widths are remembered per thread and dropped when Qt's font database changes.
// FontOf yields nothing without a running QGuiApplication, so these calls then fail.
constexpr int kDefaultPixelSize = 11;  // 8 points at 96 dots per inch
constexpr int kMaxPixelSize = 2048;    // larger sizes draw at this one
constexpr BYTE kNonAntialiasedQuality = 3;

// A plain QCoreApplication, or none at all, counts as not running: the cast then gives null.
bool GuiRuns() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

QString FaceOf(const LOGFONT& logFont) {
    // The search stops at the end of the array, so a name that fills it without a terminator is
    // still read within bounds.
    const WCHAR* end = std::find(logFont.lfFaceName, logFont.lfFaceName + LF_FACESIZE, u'\0');
    QString face = QString::fromUtf16(logFont.lfFaceName, end - logFont.lfFaceName);
    if (face.isEmpty()) face = QStringLiteral("MS Sans Serif");
    const std::string name = face.toStdString();
    const std::string_view standIn = FaceForAlias(name);
    // A name with no entry in the alias table is passed to Qt unchanged.
    return standIn.empty() ? face : QString::fromUtf8(standIn.data(), qsizetype(standIn.size()));
}

// The pixel size whose ascent plus descent is `cellHeight`.
int PixelSizeForCell(QFont font, int cellHeight) {
    // Measures the font at the cell height itself and scales in proportion. If a 20-pixel font has
    // a natural height of 24, a cell of 20 gives 20 * 20 / 24, rounded to 17.
    font.setPixelSize(cellHeight);
    const QFontMetrics metrics(font);
    const int natural = metrics.ascent() + metrics.descent();
    if (natural <= 0) return cellHeight;
    return std::max(1, int(std::lround(double(cellHeight) * cellHeight / natural)));
}

QFont QtFontOf(const LOGFONT& logFont) {
    QFont font(FaceOf(logFont));
    font.setStyleHint((logFont.lfPitchAndFamily & 3) == FIXED_PITCH ? QFont::Monospace
                                                                    : QFont::SansSerif);
    font.setFixedPitch((logFont.lfPitchAndFamily & 3) == FIXED_PITCH);
    // A weight of 0 means the default and becomes FW_NORMAL; others are held to the 1 to 1000 that
    // Qt accepts.
    font.setWeight(QFont::Weight(
        std::clamp<LONG>(logFont.lfWeight == 0 ? FW_NORMAL : logFont.lfWeight, 1, 1000)));
    font.setItalic(logFont.lfItalic != 0);
    font.setUnderline(logFont.lfUnderline != 0);
    font.setStrikeOut(logFont.lfStrikeOut != 0);
    font.setStyleStrategy(
        logFont.lfQuality == kNonAntialiasedQuality
            ? QFont::NoAntialias
            : QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    // Widened before the absolute value is taken, since the smallest 32-bit height has no positive
    // counterpart in 32 bits.
    const long long height = logFont.lfHeight;
    const int wanted = int(std::min<long long>(std::llabs(height), kMaxPixelSize));
    // The sign picks the meaning: -11 asks for an 11-pixel font, while 11 asks for a font whose
    // ascent and descent together fill 11 pixels. Zero takes the default size.
    if (height == 0) {
        font.setPixelSize(kDefaultPixelSize);
    } else if (height < 0) {
        font.setPixelSize(wanted);
    } else {
        font.setPixelSize(PixelSizeForCell(font, wanted));
    }
    return font;
}

// Falls back to the stock font when the context's handle does not name a font. The reference
// points into the registry, so use it only while the lock is held.
const LOGFONT& LogFontOf(const DcState& state) {
    const auto* font = LookupAs<FontObject>(state.font);
    return (font != nullptr ? font : LookupAs<FontObject>(StockFont()))->logFont;
}

// Visits the device pixels of `rect` that drawing may touch.
template <typename Visit>
void ForEachPixelIn(const Surface& surface, const QRect& rect, const std::optional<QRect>& bounds,
                    Visit visit) {
    // Clipped to the bitmap, and to the bounds if given, before rows are added. An empty result
    // has its bottom above its top, so the loop adds nothing.
    QRect area = rect.intersected(QRect(0, 0, surface.bitmap->width, surface.bitmap->height));
    if (bounds) area = area.intersected(*bounds);
    Coverage coverage = CoverageOf(surface);
    for (int y = area.top(); y <= area.bottom(); ++y)
        coverage.Add(y, area.left(), area.right() + 1);
    ForEachVisible(surface, coverage, visit);
}

// Mixes the text colour into a pixel by the glyph's coverage (0 to 255).
void BlendPixel(BitmapObject& bitmap, int x, int y, std::uint32_t colour, int coverage) {
    // Pixels of 8 bits or fewer are palette indices and cannot be mixed, so a glyph pixel at least
    // half covered takes the nearest palette colour and the rest stay as they are.
    if (bitmap.bitsPerPixel <= 8) {
        if (coverage >= 128) bitmap.WriteRaw(x, y, bitmap.NearestIndex(colour));
        return;
    }
    const std::uint32_t under = bitmap.ReadRaw(x, y);
    std::uint32_t mixed = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int below = int((under >> shift) & 0xFF);
        const int above = int((colour >> shift) & 0xFF);
        // The 127 takes the sign of the difference so that the truncating division rounds to
        // nearest both ways. From 200 towards 100 at coverage 128 it is (-12800 - 127) / 255 =
        // -50, giving 150; coverage 255 gives the text colour exactly.
        const int channel =
            below + ((above - below) * coverage + (above >= below ? 127 : -127)) / 255;
        mixed |= std::uint32_t(channel) << shift;
    }
    bitmap.WriteRaw(x, y, mixed);
}

}  // namespace

namespace {

std::atomic<unsigned> g_fontGeneration{0};

// Advances a generation whenever the fonts on offer change (a font added or removed can change
// what a family resolves to), watching each application object as it comes.
unsigned FontGeneration() {
    static std::atomic<QCoreApplication*> watched{nullptr};
    QCoreApplication* application = QCoreApplication::instance();
    // The first comparison avoids the mutex on the usual path. The second, made under it, lets
    // just one thread connect to a new application object.
    if (watched.load() != application) {
        static std::mutex mutex;
        const std::lock_guard lock(mutex);
        if (watched.load() != application) {
            if (auto* gui = qobject_cast<QGuiApplication*>(application))
                QObject::connect(gui, &QGuiApplication::fontDatabaseChanged,
                                 [] { ++g_fontGeneration; });
            // Advanced before the application is stored, so a thread that sees the new application
            // also sees the new generation and drops its old widths.
            ++g_fontGeneration;
            watched = application;
        }
    }
    return g_fontGeneration.load();
}

constexpr qsizetype kMaxRememberedWidths = 4096;

// What a remembered width is kept by: the font's attributes the font table sets (plain values, so
// the memo holds no font resources of Qt's at thread exit) and the text.
struct WidthKey {
    QString family;
    int pixelSize;
    int weight;
    int styleStrategy;
    int styleHint;
    bool italic;
    bool fixedPitch;
    QString text;

    WidthKey(const QFont& font, const QString& text)
        : family(font.family()),
          pixelSize(font.pixelSize()),
          weight(font.weight()),
          styleStrategy(font.styleStrategy()),
          styleHint(font.styleHint()),
          italic(font.italic()),
          fixedPitch(font.fixedPitch()),
          text(text) {}
    bool operator==(const WidthKey&) const = default;
};

// Must hash no field that the comparison leaves out. A new font attribute that affects widths has
// to be a member set in the constructor; the defaulted comparison then picks it up by itself.
size_t qHash(const WidthKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.family, key.pixelSize, key.weight, key.styleStrategy, key.styleHint,
                      key.italic, key.fixedPitch, key.text);
}

}  // namespace

int TextFont::Width(const QString& text) const {
    // Each thread has its own memo, so reading and filling it needs no lock.
    thread_local unsigned generation = 0;
    thread_local QHash<WidthKey, int> widths;
    const unsigned current = FontGeneration();
    // The memo is emptied as a whole, either because the fonts changed or because it reached its
    // limit; there is no eviction of single entries.
    if (generation != current || widths.size() >= kMaxRememberedWidths) {
        widths.clear();
        generation = current;
    }
    WidthKey key(font, text);
    const auto found = widths.constFind(key);
    if (found != widths.constEnd()) return *found;
    const int width = metrics.horizontalAdvance(text);
    widths.insert(std::move(key), width);
    return width;
}

// The caller must hold the registry lock, because both the context and its font are looked up
// here.
std::optional<TextFont> FontOf(HDC dc) {
    const auto* context = LookupAs<DcObject>(dc);
    if (context == nullptr || !GuiRuns()) return std::nullopt;
    return TextFont(QtFontOf(LogFontOf(context->state)));
}

// A negative count means the text ends at its terminator. Null text is accepted only with a count
// of 0, as an empty string.
std::optional<QString> TextOf(const WCHAR* text, int count) {
    if (text == nullptr) return count == 0 ? std::optional<QString>(QString()) : std::nullopt;
    if (count < 0) return QString::fromUtf16(text);
    return QString::fromUtf16(text, count);
}

void FillBackground(const Surface& surface, const QRect& rect, const std::optional<QRect>& bounds) {
    const std::uint32_t colour = RawOf(*surface.bitmap, PixelOf(surface.state->background));
    BitmapObject& bitmap = *surface.bitmap;
    // In 32-bit bitmaps the top byte is written as zero; other depths keep the bits that RawMask
    // allows.
    const std::uint32_t mask = bitmap.bitsPerPixel == 32 ? 0xFFFFFFu : RawMask(bitmap.bitsPerPixel);
    ForEachPixelIn(surface, rect, bounds,
                   [&](int x, int y) { bitmap.WriteRaw(x, y, colour & mask); });
}

// The point is the top left of the text cell in device pixels, and underlined holds the indices of
// characters to underline.
void DrawLine(const Surface& surface, const TextFont& font, int x, int y, const QString& text,
              const std::optional<QRect>& bounds, const std::vector<int>& underlined) {
    if (text.isEmpty()) return;
    const int width = font.Width(text);
    // Room for glyphs that reach past their advance (italics, overhanging bearings).
    const int margin = 2 + font.Height() / 2;
    // The cell is widened on both sides and the text starts at the margin inside it, so it still
    // lands at x. With height 16 the margin is 10, and text 50 wide gets a cell of 70 from x - 10.
    const QRect cell(x - margin, y, width + 2 * margin, font.Height());
    QRect visible = cell.intersected(QRect(0, 0, surface.bitmap->width, surface.bitmap->height));
    if (bounds) visible = visible.intersected(*bounds);
    // Text that is wholly out of view returns before an image is allocated and painted.
    if (visible.isEmpty()) return;
    QImage glyphs(cell.size(), QImage::Format_ARGB32_Premultiplied);
    glyphs.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image's pixels are read.
        QPainter painter(&glyphs);
        painter.setFont(font.font);
        // The pen's colour is irrelevant beyond being opaque, as only the alpha is read back as
        // coverage.
        painter.setPen(Qt::white);
        painter.drawText(QPointF(margin, font.ascent), text);
        // One row below the baseline, but held to the cell's last row for fonts with little
        // descent.
        const int underlineRow = std::min(font.ascent + 1, font.Height() - 1);
        for (const int index : underlined) {
            if (index < 0 || index >= text.size()) continue;
            // The character's extent is the difference between the widths of the text before it
            // and the text including it, so it follows the spacing of the drawn string.
            const int left = margin + font.Width(text.left(index));
            const int right = margin + font.Width(text.left(index + 1));
            painter.fillRect(QRect(left, underlineRow, right - left, 1), Qt::white);
        }
    }
    const std::uint32_t colour = PixelOf(surface.state->text);
    ForEachPixelIn(surface, cell, bounds, [&](int px, int py) {
        const int coverage = qAlpha(glyphs.pixel(px - cell.left(), py - cell.top()));
        if (coverage > 0) BlendPixel(*surface.bitmap, px, py, colour, coverage);
    });
}

}  // namespace gdi

using namespace gdi;

HFONT CreateFontIndirect(const LOGFONT* font) {
    if (font == nullptr) return nullptr;
    auto guard = LockRegistry();
    FontObject object;
    object.logFont = *font;
    // Forces a terminator, whatever the caller's array held at its end.
    object.logFont.lfFaceName[LF_FACESIZE - 1] = u'\0';
    return static_cast<HFONT>(Register(std::move(object)));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const WCHAR* face) {
    LOGFONT font{height,
                 width,
                 escapement,
                 orientation,
                 weight,
                 BYTE(italic),
                 BYTE(underline),
                 BYTE(strikeOut),
                 BYTE(charSet),
                 BYTE(outPrecision),
                 BYTE(clipPrecision),
                 BYTE(quality),
                 BYTE(pitchAndFamily),
                 {}};
    if (face != nullptr) {
        // Copies at most LF_FACESIZE - 1 characters; the zeroed array supplies the terminator.
        for (int index = 0; index < LF_FACESIZE - 1 && face[index] != u'\0'; ++index)
            font.lfFaceName[index] = face[index];
    }
    return CreateFontIndirect(&font);
}

BOOL GetTextExtentPoint32(HDC dc, const WCHAR* text, int count, SIZE* size) {
    auto guard = LockRegistry();
    const std::optional<TextFont> font = FontOf(dc);
    const std::optional<QString> string = TextOf(text, count);
    if (!font || !string || size == nullptr) return FALSE;
    *size = SIZE{font->Width(*string), font->Height()};
    return TRUE;
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics) {
    auto guard = LockRegistry();
    const std::optional<TextFont> font = FontOf(dc);
    if (!font || metrics == nullptr) return FALSE;
    const LOGFONT& logFont = LogFontOf(*SurfaceOf(dc).state);
    const QFontMetrics& measures = font->metrics;
    *metrics = TEXTMETRIC{};
    metrics->tmHeight = font->Height();
    metrics->tmAscent = font->ascent;
    metrics->tmDescent = font->descent;
    // The part of the cell beyond the font's pixel size: a height of 14 at size 11 leaves 3.
    metrics->tmInternalLeading = std::max(0, font->Height() - font->font.pixelSize());
    metrics->tmExternalLeading = std::max(0, measures.leading());
    metrics->tmAveCharWidth = measures.averageCharWidth();
    metrics->tmMaxCharWidth = measures.maxWidth();
    metrics->tmWeight = font->font.weight();
    metrics->tmDigitizedAspectX = 96;
    metrics->tmDigitizedAspectY = 96;
    metrics->tmFirstChar = u' ';
    metrics->tmLastChar = u'\xFFFD';
    metrics->tmDefaultChar = u'?';
    metrics->tmBreakChar = u' ';
    metrics->tmItalic = font->font.italic() ? 1 : 0;
    metrics->tmUnderlined = font->font.underline() ? 1 : 0;
    metrics->tmStruckOut = font->font.strikeOut() ? 1 : 0;
    // As the system reports it, the low bit is set for a variable-pitch font.
    metrics->tmPitchAndFamily = font->font.fixedPitch() ? 0 : 1;
    // Taken from the requested record, not from the font that Qt resolved.
    metrics->tmCharSet = logFont.lfCharSet;
    return TRUE;
}

// Paints in layers: the opaque rectangle, then the background behind the text if the context is
// opaque, then the glyphs.
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const WCHAR* text, int count,
                const int* advances) {
    auto guard = LockRegistry();
    const Surface surface = SurfaceOf(dc);
    const std::optional<TextFont> font = FontOf(dc);
    const std::optional<QString> string = TextOf(text, count);
    if (surface.bitmap == nullptr || !font || !string) return FALSE;
    const QPoint origin(surface.state->origin.x, surface.state->origin.y);
    std::optional<QRect> box;
    if (rect != nullptr && (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0) {
        // A QRect made from two points includes both, so the exclusive right and bottom step back
        // by one: edges 10 and 20 cover pixels 10 to 19.
        box = QRect(QPoint(rect->left, rect->top) - origin,
                    QPoint(rect->right, rect->bottom) - origin - QPoint(1, 1));
    }
    // Without ETO_CLIPPED the rectangle only serves as a background and does not limit the text.
    const std::optional<QRect> bounds = (options & ETO_CLIPPED) != 0 ? box : std::nullopt;
    if (box && (options & ETO_OPAQUE) != 0) FillBackground(surface, *box, std::nullopt);
    const QPoint cell = QPoint(x, y) - origin;
    if (surface.state->bkMode == OPAQUE) {
        FillBackground(surface, QRect(cell.x(), cell.y(), font->Width(*string), font->Height()),
                       bounds);
    }
    // Given advances place the characters one by one.
    if (advances != nullptr) {
        int left = cell.x();
        for (qsizetype index = 0; index < string->size(); ++index) {
            DrawLine(surface, *font, left, cell.y(), string->mid(index, 1), bounds);
            // One advance is read for each UTF-16 unit, so the array must have at least as many
            // entries as the string.
            left += advances[index];
        }
        return TRUE;
    }
    DrawLine(surface, *font, cell.x(), cell.y(), *string, bounds);
    return TRUE;
}

BOOL TextOut(HDC dc, int x, int y, const WCHAR* text, int count) {
    return ExtTextOut(dc, x, y, 0, nullptr, text, count, nullptr);
}
