// The main program's device contexts, bitmaps, brushes, regions and icons: a small GDI-shaped
// layer over QImage memory and QRegion. Handles are ids in a registry, never addresses: a deleted
// object's id is never given out again, so a stale handle fails instead of reaching other memory.
//
// The rules the program's drawing code relies on:
// - Rectangles exclude their right and bottom edges.
// - Coordinates are logical: pixel column = x - window origin x, pixel row = y - window origin y.
//   Clip regions are kept in pixel coordinates.
// - Copies between 32-bit bitmaps carry all 32 bits; fills (brushes, PatBlt, FillRect) and
//   conversions (mono to colour, 24 to 32 bits, palettes) write 0 in the fourth byte.
// - Colour to mono: 1 where a pixel's red, green and blue equal the source context's background
//   colour, else 0. Mono to colour: 0 becomes the destination context's text colour, 1 its
//   background colour.
// - Stretching works per axis. COLORONCOLOR takes source x = ((2dx + 1) * sw) div (2dw).
//   BLACKONWHITE (a new context's mode) and WHITEONBLACK, when shrinking an axis, AND / OR the raw
//   values of every source column whose ((2sx + 1) * dw) div (2sw) is the destination column; when
//   not shrinking they sample as COLORONCOLOR. HALFTONE, when shrinking an axis, averages the box
//   of source columns floor(dx * sw / dw) up to floor((dx + 1) * sw / dw), rounding to nearest;
//   when not shrinking it samples as COLORONCOLOR.
// - Source pixels outside the source bitmap leave their destination pixels unchanged.
#pragma once

#include "win/bitmap.h"
#include "win/comlite.h"

#include <cstddef>

// Handle types: each a distinct pointer type whose value is a registry id.
#define GDI_DECLARE_HANDLE(name) \
    struct name##__;             \
    using name = name##__*
GDI_DECLARE_HANDLE(HDC);
GDI_DECLARE_HANDLE(HBITMAP);
GDI_DECLARE_HANDLE(HBRUSH);
GDI_DECLARE_HANDLE(HRGN);
GDI_DECLARE_HANDLE(HICON);
#undef GDI_DECLARE_HANDLE
using HGDIOBJ = void*;
using HANDLE = void*;
using COLORREF = DWORD;  // 0x00BBGGRR

inline constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue) {
    return COLORREF(red) | (COLORREF(green) << 8) | (COLORREF(blue) << 16);
}
inline constexpr BYTE GetRValue(COLORREF color) {
    return BYTE(color);
}
inline constexpr BYTE GetGValue(COLORREF color) {
    return BYTE(color >> 8);
}
inline constexpr BYTE GetBValue(COLORREF color) {
    return BYTE(color >> 16);
}

struct POINT {
    LONG x;
    LONG y;
};
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];  // 2 entries for 1 bit, up to 256 for 8 bits follow the header
};
struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    void* bmBits;  // the pixels of a section, nullptr for a device-dependent bitmap
};
struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
};
static_assert(sizeof(BITMAP) == 32 && sizeof(DIBSECTION) == 104, "the 64-bit layouts");
struct ICONINFO {
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;
    HBITMAP hbmColor;
};
struct RGNDATAHEADER {
    DWORD dwSize;  // 32
    DWORD iType;   // RDH_RECTANGLES
    DWORD nCount;
    DWORD nRgnSize;
    RECT rcBound;
};
struct RGNDATA {
    RGNDATAHEADER rdh;
    char Buffer[1];  // nCount RECTs
};
static_assert(sizeof(RGNDATAHEADER) == 32);

inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr DWORD RDH_RECTANGLES = 1;

// Raster operations (the ternary code's index in bits 16 to 23 is what counts).
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD SRCERASE = 0x00440328;
inline constexpr DWORD NOTSRCCOPY = 0x00330008;
inline constexpr DWORD NOTSRCERASE = 0x001100A6;
inline constexpr DWORD MERGECOPY = 0x00C000CA;
inline constexpr DWORD MERGEPAINT = 0x00BB0226;
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD PATPAINT = 0x00FB0A09;
inline constexpr DWORD PATINVERT = 0x005A0049;
inline constexpr DWORD DSTINVERT = 0x00550009;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;

// Stretch modes.
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;

// Device capabilities of the 32-bit "screen".
inline constexpr int PLANES = 14;
inline constexpr int BITSPIXEL = 12;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;

// Region combination and results.
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;
inline constexpr int RGN_ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Device contexts.
HDC CreateCompatibleDC(HDC dc);  // a memory context of the screen; its bitmap is a 1x1 mono one
BOOL DeleteDC(HDC dc);
int GetDeviceCaps(HDC dc, int index);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);  // bitmaps and brushes; returns the previous one
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
inline constexpr UINT OBJ_BRUSH = 2;
inline constexpr UINT OBJ_BITMAP = 7;
int SaveDC(HDC dc);                 // the new level, 0 on failure
BOOL RestoreDC(HDC dc, int level);  // a positive level, or -n for the n-th newest
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL GetWindowOrgEx(HDC dc, POINT* origin);
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, POINT* previous);
COLORREF SetBkColor(HDC dc, COLORREF color);  // the previous colour, CLR_INVALID on failure
COLORREF GetBkColor(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
int SetStretchBltMode(HDC dc, int mode);  // the previous mode, 0 on failure
int GetStretchBltMode(HDC dc);

// Clipping (regions in pixel coordinates, rectangles in logical ones).
int SelectClipRgn(HDC dc, HRGN region);  // a copy of the region, nullptr removes the clip
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int GetClipBox(HDC dc, RECT* box);  // logical; the bitmap's bounds when there is no clip

// Bitmaps.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
int GetObject(HGDIOBJ object, int size, void* buffer);
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);

// Brushes and drawing.
HBRUSH CreateSolidBrush(COLORREF color);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);
COLORREF GetPixel(HDC dc, int x, int y);                  // CLR_INVALID outside the bitmap or clip
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);  // the colour set, as a fill writes it
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy,
                int sourceWidth, int sourceHeight, DWORD rop);

// Regions.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
int CombineRgn(HRGN dest, HRGN first, HRGN second, int mode);
int GetRgnBox(HRGN region, RECT* box);
int OffsetRgn(HRGN region, int dx, int dy);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL EqualRgn(HRGN first, HRGN second);
DWORD GetRegionData(HRGN region, DWORD size, RGNDATA* data);  // bytes needed or written, 0 fails
HRGN ExtCreateRegion(const void* transform, DWORD size, const RGNDATA* data);

// Icons: copies of the given mask and colour bitmaps.
HICON CreateIconIndirect(const ICONINFO* info);
BOOL GetIconInfo(HICON icon, ICONINFO* info);  // new copies the caller deletes
BOOL DestroyIcon(HICON icon);
