// The objects behind the handles and the registry that maps handles to them.
#pragma once

#include "gdi/Gdi.h"

#include <QImage>
#include <QRegion>

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

namespace gdi {

// A bitmap's pixels: rows in memory order (a bottom-up section keeps its last row first).
// Palettes hold 32-bit values in B, G, R, reserved order, the form of a 32-bit pixel.
struct BitmapObject {
    QImage memory;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
    bool section = false;
    bool bottomUp = false;
    bool stock = false;
    std::vector<std::uint32_t> palette;
    HDC selectedIn = nullptr;

    uchar* Row(int y) { return memory.scanLine(bottomUp ? height - 1 - y : y); }
    const uchar* Row(int y) const { return memory.constScanLine(bottomUp ? height - 1 - y : y); }
    std::uint32_t ReadRaw(int x, int y) const;
    void WriteRaw(int x, int y, std::uint32_t raw);
    std::uint32_t ColourOf(std::uint32_t raw) const;  // B, G, R in the low bytes, 0 above
    std::uint32_t NearestIndex(std::uint32_t colour) const;
};

// An 8x8 pattern: bit (7 - x) of row y is pixel (x, y).
using Pattern8 = std::array<std::uint8_t, 8>;

struct BrushObject {
    COLORREF color = 0;
    bool hollow = false;
    bool stock = false;
    UINT style = BS_SOLID;
    std::uintptr_t hatch = 0;            // the hatch style, or the pattern's bitmap handle
    std::vector<std::uint32_t> pattern;  // BS_PATTERN: 64 colours in pixel byte order, row-major
};

inline BrushObject SolidBrushObject(COLORREF color, bool stock) {
    BrushObject brush;
    brush.color = color & 0xFFFFFFu;
    brush.stock = stock;
    return brush;
}

struct PenObject {
    UINT style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
    bool stock = false;
};

struct FontObject {
    LOGFONT logFont{};
    bool stock = false;
};

struct RegionObject {
    QRegion region;
};

struct IconObject {
    ICONINFO info{};  // the icon owns both bitmaps
};

struct DcState {
    HBITMAP bitmap = nullptr;
    HBRUSH brush = nullptr;
    HPEN pen = nullptr;
    HFONT font = nullptr;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    POINT position{0, 0};
    COLORREF background = RGB(255, 255, 255);
    COLORREF text = RGB(0, 0, 0);
    POINT origin{0, 0};
    std::optional<QRegion> clip;
    int stretchMode = BLACKONWHITE;
    int graphicsMode = GM_COMPATIBLE;
    XFORM transform{1, 0, 0, 1, 0, 0};

    bool Transformed() const {
        return transform.eM11 != 1 || transform.eM12 != 0 || transform.eM21 != 0 ||
               transform.eM22 != 1 || transform.eDx != 0 || transform.eDy != 0;
    }
};

struct DcObject {
    DcState state;
    std::vector<DcState> saved;
};

using GdiObject = std::variant<BitmapObject, BrushObject, RegionObject, IconObject, DcObject,
                               PenObject, FontObject>;

// Every call holds this lock for its whole run; helpers below expect it held.
std::unique_lock<std::mutex> LockRegistry();
void* Register(GdiObject object);
GdiObject* Lookup(const void* handle);
void Unregister(const void* handle);

template <typename T>
T* LookupAs(const void* handle) {
    GdiObject* object = Lookup(handle);
    return object == nullptr ? nullptr : std::get_if<T>(object);
}

HBITMAP StockBitmap();
// StockBrush's index of the brush of system colour COLOR_xxx is kSystemColourBrushes + COLOR_xxx.
inline constexpr int kSystemColourBrushes = 0x100;
HBRUSH StockBrush(int index);
DWORD SystemColour(int index);  // CLR_INVALID for an unknown index
HPEN StockPen(int index);
// GetObject for pens, brushes and fonts: their LOGPEN, LOGBRUSH or LOGFONT.
int LogicalRecordOf(HGDIOBJ object, int size, void* buffer);
HFONT StockFont();
BitmapObject* NewBitmap(int width, int height, int bitsPerPixel, HBITMAP* handle);

// Converts a COLORREF (0x00BBGGRR) into pixel byte order (B, G, R from the low byte).
inline std::uint32_t PixelOf(COLORREF color) {
    return (color & 0x0000FF00u) | ((color & 0xFFu) << 16) | ((color >> 16) & 0xFFu);
}

// A context with its bitmap, both looked up under the registry lock.
struct Surface {
    DcState* state = nullptr;
    BitmapObject* bitmap = nullptr;
};
Surface SurfaceOf(HDC dc);

// The bits a raw value of the depth holds.
std::uint32_t RawMask(int bitsPerPixel);
// The raw value of a colour (pixel byte order) in a bitmap of any depth.
std::uint32_t RawOf(const BitmapObject& bitmap, std::uint32_t colour);
// The pixels of a logical rectangle that drawing may touch: inside the bitmap and the clip.
QRegion VisiblePart(const Surface& surface, long long x, long long y, long long width,
                    long long height);

// What a brush paints on one surface, in the destination's raw values.
struct BrushInk {
    bool hollow = false;
    bool opaque = true;  // hatch gaps take the background colour
    std::uint32_t foreground = 0;
    std::uint32_t background = 0;
    const Pattern8* hatch = nullptr;
    std::vector<std::uint32_t> pattern;  // 64 raw values of a pattern brush

    // The value at a pixel, nullopt where the brush leaves the pixel as it is.
    std::optional<std::uint32_t> At(int x, int y) const;
};
// The ink of a brush handle, or of a system colour index + 1 given as one; nullopt for neither.
std::optional<BrushInk> InkOf(const Surface& surface, HBRUSH brush);
const Pattern8& HatchPattern(int hatch);

}  // namespace gdi
