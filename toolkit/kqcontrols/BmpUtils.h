// BmpUtils: the skinned interface's picture operations over VclGraphics, Gdi and GdiPlus: window
// shapes from skin images and their rescaling, nine-slice drawing (opaque, keyed or with per-pixel
// alpha), greyscale copies, alpha and pixel copies, icons from bitmaps, 32-bit bitmaps as GDI+
// bitmaps, and the loaders of the skin's image files.
//
// Safe forms: rectangles are clipped to the bitmaps they address, copies copy exactly the
// rectangle, and the per-pixel-alpha whole-image draw blends the source onto the destination.
#pragma once

#include "kqcontrols/SkinGeometry.h"

#include "gdi/Gdi.h"
#include "vcl/Graphics.h"

#include <QString>

class TGPBitmap;
class TGPGraphic;

// Transparency modes of skin images.
inline constexpr BYTE kSkinOpaque = 0;
inline constexpr BYTE kSkinKeyed = 1;
inline constexpr BYTE kSkinAlpha = 2;

// The region of the rectangle's pixels that are not transparent (alpha 0 for a 32-bit bitmap
// with key clNone, else the key's colour), relative to the rectangle's corner; nullptr for no
// bitmap, a format other than 24 or 32 bits, or an empty bitmap. The caller deletes it.
HRGN CreateRegionFromBitmap(TBitmap* bitmap, const TRect& rect, TColor key);
// That region's data block (malloc'ed, freed by the caller with free); nullptr when empty.
RGNDATA* CreateRegionDataFromBitmap(TBitmap* bitmap, const TRect& rect, TColor key);
DWORD RegionDataSize(const RGNDATA* data);
// Rewrites the block's rectangles for a target of width x height; the header stays as it was.
bool StretchRegionData(RGNDATA* data, const TRect& source, const TSkinMargins& sourceMargins,
                       const TSkinMargins& destMargins, int width, int height);

bool DrawSkinBitmap(HDC dest, const TRect& rect, HDC source, const TRect& sourceRect,
                    TSkinMargins sourceMargins, TSkinMargins destMargins, BYTE mode, TColor key,
                    BYTE sliceCode, const TRect* clip);
bool DrawSkinBitmapHandle(HDC dest, const TRect& rect, HBITMAP bitmap, const TRect& sourceRect,
                          TSkinMargins sourceMargins, TSkinMargins destMargins, BYTE mode,
                          TColor key, BYTE sliceCode, const TRect* clip);
// Stretches the source rectangle into the destination leaving out pixels of the key colour.
bool KeyedStretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX,
                     int sourceY, int sourceWidth, int sourceHeight, TColor key);
void StretchDrawToDC(TGraphic* graphic, HDC dc, const TRect& rect);

void SetBitmapAlpha(TBitmap* bitmap, BYTE alpha);
void SetBitmapAlphaRect(TBitmap* bitmap, const TRect& rect, BYTE alpha);
void CopyBitmapPixels(TBitmap* dest, TBitmap* source);
// The destination becomes the rectangle (clipped to the source) at the source's pixel format.
bool CopyBitmapRect(TBitmap* source, const TRect& rect, TBitmap* dest);
bool HBitmapToGPBitmap(HBITMAP handle, TGPBitmap*& bitmap);
TBitmap* AlphaMaskBitmap(TBitmap* bitmap);
TIcon* BitmapToIcon(TBitmap* bitmap);
TIcon* BitmapToMaskedIcon(TBitmap* bitmap);
void GrayscaleBitmap(TBitmap* bitmap, TColor key);
TBitmap* CopyBitmapPart(TBitmap* bitmap, const TRect& rect, BYTE mode);
void DrawGraphicGrayscale(TCanvas* canvas, TGraphic* graphic, const TRect& rect);
TGPGraphic* LoadGPGraphicFromFile(const QString& path);
TGraphic* LoadPNGFile(const QString& path);
TBitmap* LoadBitmapFile(const QString& path);
