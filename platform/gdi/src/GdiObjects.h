// The objects behind the handles and the registry that maps handles to them.
#pragma once

#include "gdi/Gdi.h"

#include <QImage>
#include <QRegion>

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

struct BrushObject {
    COLORREF color = 0;
    bool hollow = false;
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
    COLORREF background = RGB(255, 255, 255);
    COLORREF text = RGB(0, 0, 0);
    POINT origin{0, 0};
    std::optional<QRegion> clip;
    int stretchMode = BLACKONWHITE;
};

struct DcObject {
    DcState state;
    std::vector<DcState> saved;
};

using GdiObject = std::variant<BitmapObject, BrushObject, RegionObject, IconObject, DcObject>;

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
HBRUSH StockBrush(int index);
BitmapObject* NewBitmap(int width, int height, int bitsPerPixel, HBITMAP* handle);

// Converts a COLORREF (0x00BBGGRR) into pixel byte order (B, G, R from the low byte).
inline std::uint32_t PixelOf(COLORREF color) {
    return (color & 0x0000FF00u) | ((color & 0xFFu) << 16) | ((color >> 16) & 0xFFu);
}

}  // namespace gdi
