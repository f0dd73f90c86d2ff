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
// - Shapes are drawn without antialiasing; pens and brushes mix with the destination by the
//   context's ROP2 mode. Gaps of dashed pens and hatches take the background colour in OPAQUE
//   mode and leave the destination in TRANSPARENT mode. Brush patterns are aligned to pixel (0, 0).
// - Text is drawn with grey-antialiased glyphs of the Qt font the LOGFONT resolves to; a face the
//   system does not ship is replaced by its stand-in (see glyphos/FontAliases.h). Text needs a
//   running QGuiApplication; without one the text calls fail.
// - The system colours are those of the classic Windows 2000 scheme; DrawEdge and
//   DrawFrameControl draw the classic (unthemed) look with them.
#pragma once

#include "win/bitmap.h"
#include "win/comlite.h"
#include "win/rect.h"

#include <cstddef>
#include <cstdint>

// Handle types: each a distinct pointer type whose value is a registry id.
#define GDI_DECLARE_HANDLE(name) \
    struct name##__;             \
    using name = name##__*
GDI_DECLARE_HANDLE(HDC);
GDI_DECLARE_HANDLE(HBITMAP);
GDI_DECLARE_HANDLE(HBRUSH);
GDI_DECLARE_HANDLE(HRGN);
GDI_DECLARE_HANDLE(HICON);
GDI_DECLARE_HANDLE(HPEN);
GDI_DECLARE_HANDLE(HFONT);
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
struct SIZE {
    LONG cx;
    LONG cy;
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
inline constexpr DWORD DSTCOPY = 0x00AA0029;  // leaves the destination as it is
// MaskBlt's pair of operations: `fore` where the mask's bit is 1, `back` where it is 0.
constexpr DWORD MAKEROP4(DWORD fore, DWORD back) {
    return ((back << 8) & 0xFF000000u) | fore;
}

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
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int DEFAULT_GUI_FONT = 17;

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
// Bitmaps, brushes, pens and fonts; returns the previous one. A pen, brush or font deleted while
// selected draws as the context's default (black pen, white brush, DEFAULT_GUI_FONT).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
inline constexpr UINT OBJ_PEN = 1;
inline constexpr UINT OBJ_BRUSH = 2;
inline constexpr UINT OBJ_FONT = 6;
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

// World transforms. In GM_ADVANCED a context maps a logical point (x, y) to
// (x * eM11 + y * eM21 + eDx, x * eM12 + y * eM22 + eDy) before the window origin applies. Only
// fills and block transfers (FillRect, PatBlt, BitBlt, StretchBlt) follow it: a pixel is drawn
// when its centre, mapped back, lies in the destination rectangle, and takes what the untransformed
// call gives that position. Text, shapes and clip rectangles ignore it. The mode and transform are
// part of the saved state; a context cannot go back to GM_COMPATIBLE while its transform is not
// the identity.
inline constexpr int GM_COMPATIBLE = 1;
inline constexpr int GM_ADVANCED = 2;
struct XFORM {
    float eM11;
    float eM12;
    float eM21;
    float eM22;
    float eDx;
    float eDy;
};
int SetGraphicsMode(HDC dc, int mode);  // the previous mode, 0 on failure
int GetGraphicsMode(HDC dc);
BOOL SetWorldTransform(HDC dc, const XFORM* transform);  // FALSE outside GM_ADVANCED
BOOL GetWorldTransform(HDC dc, XFORM* transform);

// Clipping (regions in pixel coordinates, rectangles in logical ones).
int SelectClipRgn(HDC dc, HRGN region);  // a copy of the region, nullptr removes the clip
// Copies the clip into `region` (pixel coordinates): 1, or 0 when there is no clip (the region is
// left alone), -1 on failure.
int GetClipRgn(HDC dc, HRGN region);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
// Moves the clip region; a context without one stays unclipped (SIMPLEREGION).
int OffsetClipRgn(HDC dc, int dx, int dy);
int GetClipBox(HDC dc, RECT* box);  // logical; the bitmap's bounds when there is no clip
// Whether any pixel of a logical rectangle lies on the bitmap inside the clip.
BOOL RectVisible(HDC dc, const RECT* rect);

// Bitmaps. A new bitmap or section (but one on the caller's memory) starts with every byte 0.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
// A top-down 32-bit section of width x height pixels (rows of width * 4 bytes, the first row at
// `*bits`): the picture a window paints into. nullptr (and *bits nullptr) for a bad size.
HBITMAP CreateTopDownSection32(int width, int height, void** bits);
// The same section over the caller's memory (width * height pixels at `bits`, which must outlive
// the bitmap), its pixels as they are there. nullptr for a bad size or no memory.
HBITMAP CreateTopDownSection32On(int width, int height, void* bits);
int GetObject(HGDIOBJ object, int size, void* buffer);
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);

// Brushes and drawing.
HBRUSH CreateSolidBrush(COLORREF color);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// FillRect also takes a system colour index + 1 in place of a brush.
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);
COLORREF GetPixel(HDC dc, int x, int y);                  // CLR_INVALID outside the bitmap or clip
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);  // the colour set, as a fill writes it
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy,
                int sourceWidth, int sourceHeight, DWORD rop);
// BitBlt through a 1-bit mask: pixel (i, j) of the rectangle takes the fore operation of
// MAKEROP4(fore, back) where bit (mx + i, my + j) of `mask` is 1 and the back one where it is 0.
// FALSE when the mask is not 1-bit, does not cover the rectangle, or the destination has a
// world transform.
BOOL MaskBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy,
             HBITMAP mask, int mx, int my, DWORD rop);

// Regions.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
// A rectangle with corners cut to quarters of a width x height ellipse (clamped to the
// rectangle). As the system does, the region leaves out the rectangle's last column and row: it
// covers [left, right - 1) x [top, bottom - 1), so callers pass one more than the size they
// cover. A pixel belongs to it when its whole square lies inside the outline; a corner of 2 cuts
// the one corner pixel, a corner of 4 two pixels of the outer row and one of the next.
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height);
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

// Pens: 1-pixel cosmetic pens with the dash patterns 18-6 (dash), 3-3 (dot), 9-6-3-6 (dash dot),
// 9-3-3-3-3-3 (dash dot dot) and 1-1 (alternate: every other pixel) pixels; PS_USERSTYLE has no
// style array here and draws solid. A wider pen is solid with round ends and joins, centred on
// the line, except PS_INSIDEFRAME, which keeps Rectangle and Ellipse inside their rectangle.
inline constexpr UINT PS_SOLID = 0;
inline constexpr UINT PS_DASH = 1;
inline constexpr UINT PS_DOT = 2;
inline constexpr UINT PS_DASHDOT = 3;
inline constexpr UINT PS_DASHDOTDOT = 4;
inline constexpr UINT PS_NULL = 5;
inline constexpr UINT PS_INSIDEFRAME = 6;
inline constexpr UINT PS_USERSTYLE = 7;
inline constexpr UINT PS_ALTERNATE = 8;
struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;  // x is the width
    COLORREF lopnColor;
};
HPEN CreatePen(int style, int width, COLORREF color);  // nullptr for an unknown style
HPEN CreatePenIndirect(const LOGPEN* pen);

// Brushes: solid, hollow, 8x8 hatches and 8x8 patterns taken from a bitmap's top-left corner.
inline constexpr UINT BS_SOLID = 0;
inline constexpr UINT BS_NULL = 1;
inline constexpr UINT BS_HOLLOW = BS_NULL;
inline constexpr UINT BS_HATCHED = 2;
inline constexpr UINT BS_PATTERN = 3;
inline constexpr int HS_HORIZONTAL = 0;  // -----
inline constexpr int HS_VERTICAL = 1;    // |||||
inline constexpr int HS_FDIAGONAL = 2;   // \\\\\ (down to the right)
inline constexpr int HS_BDIAGONAL = 3;   // ///// (up to the right)
inline constexpr int HS_CROSS = 4;       // +++++
inline constexpr int HS_DIAGCROSS = 5;   // xxxxx
struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    std::uintptr_t lbHatch;  // the hatch style, or the HBITMAP of a BS_PATTERN brush
};
HBRUSH CreateHatchBrush(int hatch, COLORREF color);  // nullptr for an unknown hatch
HBRUSH CreatePatternBrush(HBITMAP bitmap);           // a copy of the bitmap's top-left 8x8 pixels
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
// GetObject also answers LOGPEN, LOGBRUSH and LOGFONT records for pens, brushes and fonts.

// Mixing modes: bit (pen << 1 | destination) of (mode - 1) is the result.
inline constexpr int R2_BLACK = 1;
inline constexpr int R2_NOTMERGEPEN = 2;
inline constexpr int R2_MASKNOTPEN = 3;
inline constexpr int R2_NOTCOPYPEN = 4;
inline constexpr int R2_MASKPENNOT = 5;
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_NOTMASKPEN = 8;
inline constexpr int R2_MASKPEN = 9;
inline constexpr int R2_NOTXORPEN = 10;
inline constexpr int R2_NOP = 11;
inline constexpr int R2_MERGENOTPEN = 12;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int R2_MERGEPENNOT = 14;
inline constexpr int R2_MERGEPEN = 15;
inline constexpr int R2_WHITE = 16;
int SetROP2(HDC dc, int mode);  // the previous mode, 0 on failure
int GetROP2(HDC dc);
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
int SetBkMode(HDC dc, int mode);  // the previous mode, 0 on failure
int GetBkMode(HDC dc);

// Shapes. Rectangles exclude their right and bottom edges; the brush fills inside the pen. With
// a PS_NULL pen, Rectangle, Ellipse and RoundRect fill a rectangle one pixel narrower and lower.
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL GetCurrentPositionEx(HDC dc, POINT* position);
BOOL LineTo(HDC dc, int x, int y);  // draws up to the point, without it; moves there
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL Polygon(HDC dc, const POINT* points, int count);  // filled by the even-odd rule
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);  // a 1-pixel frame painted with the brush
// Inverts every other pixel of the rectangle's 1-pixel frame (those with x + y even), so a
// second call restores the picture.
BOOL DrawFocusRect(HDC dc, const RECT* rect);

// Fonts.
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;
// Character sets a font asks for; text is Unicode here, so they are kept and reported only.
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE SYMBOL_CHARSET = 2;
inline constexpr BYTE MAC_CHARSET = 77;
inline constexpr BYTE SHIFTJIS_CHARSET = 128;
inline constexpr BYTE HANGEUL_CHARSET = 129;
inline constexpr BYTE JOHAB_CHARSET = 130;
inline constexpr BYTE GB2312_CHARSET = 134;
inline constexpr BYTE CHINESEBIG5_CHARSET = 136;
inline constexpr BYTE GREEK_CHARSET = 161;
inline constexpr BYTE TURKISH_CHARSET = 162;
inline constexpr BYTE VIETNAMESE_CHARSET = 163;
inline constexpr BYTE HEBREW_CHARSET = 177;
inline constexpr BYTE ARABIC_CHARSET = 178;
inline constexpr BYTE BALTIC_CHARSET = 186;
inline constexpr BYTE RUSSIAN_CHARSET = 204;
inline constexpr BYTE THAI_CHARSET = 222;
inline constexpr BYTE EASTEUROPE_CHARSET = 238;
inline constexpr BYTE OEM_CHARSET = 255;
inline constexpr BYTE DEFAULT_PITCH = 0;
inline constexpr BYTE FIXED_PITCH = 1;
inline constexpr BYTE VARIABLE_PITCH = 2;
inline constexpr int LF_FACESIZE = 32;
struct LOGFONT {
    LONG lfHeight;  // < 0: the character height in pixels; > 0: the cell height; 0: the default
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};
struct TEXTMETRIC {
    LONG tmHeight;  // tmAscent + tmDescent
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};
HFONT CreateFontIndirect(const LOGFONT* font);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const WCHAR* face);

// Text. `count` -1 takes the text up to its terminating 0. The text's cell starts at (x, y); in
// OPAQUE mode the cell is filled with the background colour first.
inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;
BOOL TextOut(HDC dc, int x, int y, const WCHAR* text, int count);
// ETO_OPAQUE fills `rect` with the background colour, ETO_CLIPPED keeps the text inside it.
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const WCHAR* text, int count,
                const int* advances);
BOOL GetTextExtentPoint32(HDC dc, const WCHAR* text, int count, SIZE* size);
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);

inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;  // with DT_SINGLELINE
inline constexpr UINT DT_BOTTOM = 0x0008;   // with DT_SINGLELINE
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_EXPANDTABS = 0x0040;
inline constexpr UINT DT_TABSTOP = 0x0080;  // bits 8 to 15 hold the characters per tab stop
inline constexpr UINT DT_NOCLIP = 0x0100;
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;
inline constexpr UINT DT_EDITCONTROL = 0x2000;
inline constexpr UINT DT_PATH_ELLIPSIS = 0x4000;
inline constexpr UINT DT_END_ELLIPSIS = 0x8000;
inline constexpr UINT DT_WORD_ELLIPSIS = 0x00040000;
inline constexpr UINT DT_HIDEPREFIX = 0x00100000;
// Draws text in a rectangle: lines end at line breaks (unless DT_SINGLELINE) and, with
// DT_WORDBREAK, before a word that would pass the right edge; "&x" underlines x and "&&" draws
// "&" (unless DT_NOPREFIX). DT_CALCRECT draws nothing and sets the rectangle's right and bottom
// to what the text needs (with DT_WORDBREAK the width grows only for a word wider than the
// rectangle). Returns the text's height, 0 on failure.
// - DT_EXPANDTABS: a tab moves to the next stop after the text before it; stops lie every 8
//   average character widths from the line's start, or every (format >> 8) & 0xFF ones (0: 8)
//   with DT_TABSTOP, whose count takes bits 8 to 15: DT_NOCLIP, DT_CALCRECT, DT_NOPREFIX,
//   DT_EDITCONTROL and the path and end ellipses are off then.
// - DT_EDITCONTROL with DT_WORDBREAK: a word wider than the rectangle is split after its last
//   character that fits, as an edit control wraps, instead of keeping a line of its own.
// - Ellipses shorten a line too wide for the rectangle: DT_END_ELLIPSIS ends it with "..." after
//   its longest start that fits; DT_WORD_ELLIPSIS ends it with "..." after its last whole word
//   that fits (the end ellipsis when not even the first word fits); DT_PATH_ELLIPSIS keeps the
//   text from the last '/' or '\\' on and puts "..." in place of the end of the text before it
//   (no separator: the end ellipsis; the last part alone too wide: "..." and the end of it).
//   The path ellipsis goes before the word one, the word one before the end one.
int DrawText(HDC dc, const WCHAR* text, int count, RECT* rect, UINT format);

// System colours: the classic Windows 2000 scheme. An unknown index gives 0 and no brush.
inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_ACTIVEBORDER = 10;
inline constexpr int COLOR_INACTIVEBORDER = 11;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
inline constexpr int COLOR_INFOTEXT = 23;
inline constexpr int COLOR_INFOBK = 24;
inline constexpr int COLOR_HOTLIGHT = 26;
inline constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
inline constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
inline constexpr int COLOR_MENUHILIGHT = 29;
inline constexpr int COLOR_MENUBAR = 30;
DWORD GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);  // a stock brush: deleting it does nothing

// Edges: an outer and an inner 1-pixel border, each raised (light above and left, dark below and
// right) or sunken; the bottom and right lines own the corners they share with the others.
inline constexpr UINT BDR_RAISEDOUTER = 0x0001;
inline constexpr UINT BDR_SUNKENOUTER = 0x0002;
inline constexpr UINT BDR_RAISEDINNER = 0x0004;
inline constexpr UINT BDR_SUNKENINNER = 0x0008;
inline constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
inline constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
inline constexpr UINT BF_LEFT = 0x0001;
inline constexpr UINT BF_TOP = 0x0002;
inline constexpr UINT BF_RIGHT = 0x0004;
inline constexpr UINT BF_BOTTOM = 0x0008;
inline constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
inline constexpr UINT BF_DIAGONAL = 0x0010;
inline constexpr UINT BF_DIAGONAL_ENDTOPRIGHT = BF_DIAGONAL | BF_TOP | BF_RIGHT;
inline constexpr UINT BF_DIAGONAL_ENDTOPLEFT = BF_DIAGONAL | BF_TOP | BF_LEFT;
inline constexpr UINT BF_DIAGONAL_ENDBOTTOMLEFT = BF_DIAGONAL | BF_BOTTOM | BF_LEFT;
inline constexpr UINT BF_DIAGONAL_ENDBOTTOMRIGHT = BF_DIAGONAL | BF_BOTTOM | BF_RIGHT;
inline constexpr UINT BF_MIDDLE = 0x0800;  // fills the inside with the button face
inline constexpr UINT BF_SOFT = 0x1000;    // swaps the top-left colours of the two borders
inline constexpr UINT BF_ADJUST = 0x2000;  // shrinks the rectangle by the borders drawn
inline constexpr UINT BF_FLAT = 0x4000;    // shadow outside, face inside
inline constexpr UINT BF_MONO = 0x8000;    // window frame outside, window inside
// BF_DIAGONAL draws each border as a line from the opposite corner to the corner the flags
// name (both corner pixels drawn), stepping one pixel along the longer side at a time; the inner
// border is that line moved one pixel right. A line ending at the top takes the top-left colours,
// one ending at the bottom the bottom-right ones. Diagonals fill nothing and adjust nothing.
BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags);

// Frame controls in the classic look.
inline constexpr UINT DFC_CAPTION = 1;
inline constexpr UINT DFC_MENU = 2;
inline constexpr UINT DFC_SCROLL = 3;
inline constexpr UINT DFC_BUTTON = 4;
inline constexpr UINT DFCS_BUTTONCHECK = 0x0000;
inline constexpr UINT DFCS_BUTTONRADIO = 0x0004;
inline constexpr UINT DFCS_BUTTON3STATE = 0x0008;
inline constexpr UINT DFCS_BUTTONPUSH = 0x0010;
inline constexpr UINT DFCS_CAPTIONCLOSE = 0x0000;
inline constexpr UINT DFCS_CAPTIONMIN = 0x0001;
inline constexpr UINT DFCS_CAPTIONMAX = 0x0002;
inline constexpr UINT DFCS_CAPTIONRESTORE = 0x0003;
inline constexpr UINT DFCS_CAPTIONHELP = 0x0004;
inline constexpr UINT DFCS_SCROLLUP = 0x0000;
inline constexpr UINT DFCS_SCROLLDOWN = 0x0001;
inline constexpr UINT DFCS_SCROLLLEFT = 0x0002;
inline constexpr UINT DFCS_SCROLLRIGHT = 0x0003;
inline constexpr UINT DFCS_SCROLLCOMBOBOX = 0x0005;
inline constexpr UINT DFCS_SCROLLSIZEGRIP = 0x0008;
inline constexpr UINT DFCS_MENUARROW = 0x0000;
inline constexpr UINT DFCS_MENUCHECK = 0x0001;
inline constexpr UINT DFCS_MENUBULLET = 0x0002;
inline constexpr UINT DFCS_MENUARROWRIGHT = 0x0004;  // points left, for right-to-left menus
inline constexpr UINT DFCS_INACTIVE = 0x0100;
inline constexpr UINT DFCS_PUSHED = 0x0200;
inline constexpr UINT DFCS_CHECKED = 0x0400;
inline constexpr UINT DFCS_TRANSPARENT = 0x0800;
inline constexpr UINT DFCS_FLAT = 0x4000;
// Push buttons are raised (sunken when pushed or checked); check boxes and radio buttons draw a
// 13-pixel box or a 12-pixel circle at the rectangle's centre; scroll and caption buttons a raised
// button with their glyph, moved one pixel down and right when pushed, grey when inactive.
// - DFCS_BUTTON3STATE | DFCS_CHECKED: the grey-checked box, its inside a checker of highlight
//   (where x + y is even) and face, its mark in the shadow colour.
// - DFCS_SCROLLCOMBOBOX: the combo box's button, a scroll-down arrow.
// - DFCS_SCROLLSIZEGRIP: the face with the grip in the bottom-right square (side: the shorter
//   side): counting diagonals from its corner pixel (d = the distance along x plus along y),
//   d % 4 == 1 is highlight and d % 4 == 2 or 3 shadow, up to d == 11.
// - DFC_MENU: black glyphs centred on white, as masks for menus: the right-pointing arrow (the
//   scroll arrow's shape), the 7-pixel check mark, a 6-pixel round bullet.
// - DFCS_TRANSPARENT leaves what lies behind the edges and the glyph as it was: no face, no well
//   of a check box or radio button (nor its checker), no white behind a menu glyph.
BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state);
