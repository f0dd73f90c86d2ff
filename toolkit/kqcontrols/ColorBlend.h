// ColorBlend: the skinned interface's 32-bit pixel composition with alpha (B, G, R, A in memory,
// not premultiplied): the row blends that draw semi-transparent skin images and fade between two
// snapshots, and AlphaBlendDIB, the program's own AlphaBlend over the Gdi layer.
//
// The row blends come in two forms that give different pixels: the plain integer form and the
// "MMX" form (16-bit lanes, written here with SSE2 or AVX2, bit-identical to its formula). One is
// chosen at start-up by SelectBlendFunctions; HasMMX is true on every x86-64 processor, so the
// MMX form is the program's. BlendPixelRowConst always uses the lanes.
#pragma once

#include "gdi/Gdi.h"
#include "vcl/Graphics.h"
#include "win/vectorwidth.h"

#include <cstddef>
#include <cstdint>

using TBlendPixelRowProc = void (*)(const void* source, void* dest, int count);
using TBlendPixelRowMasterProc = void (*)(const void* source, void* dest, int count,
                                          int masterAlpha);

enum class TBlendForm { Plain, MMX };

// The forms chosen by SelectBlendFunctions.
extern bool MMXPresent;
extern TBlendPixelRowProc BlendPixelRow;
extern TBlendPixelRowMasterProc BlendPixelRowMaster;

bool HasMMX();
// Chooses the forms by HasMMX, or the given form (tests, tools and benchmarks choose).
void SelectBlendFunctions();
void SelectBlendFunctions(TBlendForm form);

// The forms themselves; the MMX forms run the given vector width (kNone: one pixel at a time).
void BlendPixelRowPlain(const void* source, void* dest, int count);
void BlendPixelRowMasterPlain(const void* source, void* dest, int count, int masterAlpha);
void BlendPixelRowMMX(const void* source, void* dest, int count, win::VectorWidth width);
void BlendPixelRowMasterMMX(const void* source, void* dest, int count, int masterAlpha,
                            win::VectorWidth width);
void BlendPixelRowConst(const void* source, void* dest, int count, int constAlpha,
                        win::VectorWidth width = win::WidestVectorWidth());

// Nothing to end: the lanes are SSE registers, which need no EMMS. Kept for the callers' rhythm.
inline void ClearMMXState() {}

// Blends `height` rows of `width` pixels of the source at (sourceX, sourceY) over the destination
// at (destX, destY) with master alpha `alpha`. False unless both bitmaps are 32-bit; the
// rectangle is clipped to both bitmaps.
bool BlendBitmapRect(TBitmap* dest, TBitmap* source, int destX, int sourceY, int width, int height,
                     int sourceX, int destY, BYTE alpha);

// The pixels of the section selected in a context.
struct TSectionView {
    BYTE* bits = nullptr;
    int width = 0;
    int height = 0;  // absolute
    bool bottomUp = false;
    int bitsPerPixel = 0;

    std::size_t Stride() const { return std::size_t(((width * bitsPerPixel + 31) & ~31) / 8); }
    BYTE* Row(std::int64_t y) const {
        return bits + std::size_t(bottomUp ? height - 1 - y : y) * Stride();
    }
};
// False when the context holds no section.
bool ViewSection(HDC dc, TSectionView& view);

// The source index a colour-on-colour stretch of sourceLength onto destLength samples for a
// destination index: ((2 * index + 1) * sourceLength) div (2 * destLength), as the Gdi layer does.
inline int StretchPick(int index, int destLength, int sourceLength) {
    return int(((2 * std::int64_t(index) + 1) * sourceLength) / (2 * std::int64_t(destLength)));
}

// The pixels of the DIB section selected in the context, with its header's width and height
// (positive: bottom-up rows); nullptr, 0, 0 when the selected bitmap is no section.
void* GetDIBSectionBits(HDC dc, int& width, int& height);

// Whether the context holds a 32-bit section that no clip narrows: drawing on its pixels directly
// gives what drawing through a copy of them would.
bool WhollyVisibleSection(HDC dc);
// Whether the context holds a 32-bit section whose clip is one rectangle holding `area` (logical
// coordinates): drawing on the area's pixels directly gives what drawing through a copy would.
bool WhollyVisibleArea(HDC dc, const RECT& area);

// The packed blend function: byte 2 the constant alpha, byte 3 the alpha format (0 constant alpha
// only, 1 per-pixel source alpha).
inline constexpr DWORD BlendFunction(BYTE constAlpha, BYTE alphaFormat) {
    return (DWORD(alphaFormat) << 24) | (DWORD(constAlpha) << 16);
}
inline constexpr BYTE AC_SRC_ALPHA = 1;

// AlphaBlend over the sections selected in both contexts (logical coordinates). Equal sizes on
// 32-bit sections blend in place, clipped to both sections; anything else goes through
// AlphaBlendViaBitmaps, which stretches colour on colour. False for an empty source.
bool AlphaBlendDIB(HDC dest, int x, int y, int width, int height, HDC source, int sourceX,
                   int sourceY, int sourceWidth, int sourceHeight, DWORD blendFunction);
bool AlphaBlendViaBitmaps(HDC dest, int x, int y, int width, int height, HDC source, int sourceX,
                          int sourceY, int sourceWidth, int sourceHeight, DWORD blendFunction);
