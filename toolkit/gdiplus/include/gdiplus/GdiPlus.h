// The main program's GDI+: the flat Gdip* functions its picture, drawing and quantizer code calls,
// over Qt's image reading and writing (giflib writes GIF files). Statuses carry GDI+'s numbers.
//
// What callers rely on:
// - Every call before GdiplusStartup, or after GdiplusShutdown, answers GdiplusNotInitialized (18).
// - Loading decodes the whole picture at once: JPEG (EXIF orientation applied), PNG, BMP, GIF (its
//   frames in the time dimension, their delays as property 0x5100 in stored hundredths), TIFF,
//   ICO. A missing file answers FileNotFound, bytes of no known format and WMF/EMF metafiles
//   UnknownImageFormat, a frame over 2^28 pixels or 1 GiB OutOfMemory before anything is
//   allocated, a picture that does not decode GenericError.
// - Decoded pictures carry flag 0x2000 (real pixel size) and 0x0002 when they have alpha; their
//   pixel format is the one GDI+ reports for the file (JPEG 24 bpp RGB, GIF 8 bpp indexed, 16-bit
//   PNG 48 bpp RGB or 64 bpp ARGB).
// - New bitmaps are zero-filled; new 8-bit indexed bitmaps get the 6x6x6 colour cube as palette.
//   A bitmap made from an HBITMAP drops the alpha byte (32 bpp RGB).
// - Graphics draw with QPainter; colour keys and colour matrices are applied pixel by pixel.
//   Graphics on a device context draw over its colour as opaque, whatever the fourth byte of its
//   pixels holds, and leave the pixels they touch opaque; pixels with their alpha are had from a
//   bitmap (its lock, or graphics on the image), never through a context.
// - Saving: JPEG (quality parameter), PNG, BMP, TIFF through Qt; GIF through giflib: an 8-bit
//   indexed bitmap keeps its indexes and its palette becomes one global table of 256 entries;
//   other pictures are mapped to the 6x6x6 cube. Files are written to a temporary file renamed
//   over the target.
#pragma once

#include "win/comlite.h"
#include "win/stream.h"

#include "gdi/Gdi.h"

#include <cstring>

// GUID equality, byte by byte.
inline bool IsEqualGUID(REFGUID first, REFGUID second) {
    return std::memcmp(&first, &second, sizeof(GUID)) == 0;
}

enum GpStatus : int {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
    PropertyNotFound = 19,
    PropertyNotSupported = 20,
};

using ARGB = DWORD;
using PixelFormat = INT;
using PROPID = ULONG;
using ULONG_PTR = std::uintptr_t;
using REAL = float;

inline constexpr PixelFormat PixelFormat1bppIndexed = 0x00030101;
inline constexpr PixelFormat PixelFormat4bppIndexed = 0x00030402;
inline constexpr PixelFormat PixelFormat8bppIndexed = 0x00030803;
inline constexpr PixelFormat PixelFormat16bppGrayScale = 0x00101004;
inline constexpr PixelFormat PixelFormat16bppRGB555 = 0x00021005;
inline constexpr PixelFormat PixelFormat16bppRGB565 = 0x00021006;
inline constexpr PixelFormat PixelFormat16bppARGB1555 = 0x00061007;
inline constexpr PixelFormat PixelFormat24bppRGB = 0x00021808;
inline constexpr PixelFormat PixelFormat32bppRGB = 0x00022009;
inline constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;
inline constexpr PixelFormat PixelFormat32bppPARGB = 0x000E200B;
inline constexpr PixelFormat PixelFormat48bppRGB = 0x0010300C;
inline constexpr PixelFormat PixelFormat64bppARGB = 0x0034400D;
inline constexpr PixelFormat PixelFormat64bppPARGB = 0x001C400E;

inline constexpr UINT ImageFlagsHasAlpha = 0x0002;
inline constexpr UINT ImageFlagsHasRealDPI = 0x1000;
inline constexpr UINT ImageFlagsHasRealPixelSize = 0x2000;

inline constexpr UINT ImageLockModeRead = 1;
inline constexpr UINT ImageLockModeWrite = 2;

inline constexpr UINT PaletteFlagsHasAlpha = 1;

enum ImageType { ImageTypeUnknown = 0, ImageTypeBitmap = 1, ImageTypeMetafile = 2 };
enum GpUnit { UnitWorld = 0, UnitDisplay = 1, UnitPixel = 2 };
enum InterpolationMode {
    InterpolationModeDefault = 0,
    InterpolationModeLowQuality = 1,
    InterpolationModeHighQuality = 2,
    InterpolationModeBilinear = 3,
    InterpolationModeBicubic = 4,
    InterpolationModeNearestNeighbor = 5,
    InterpolationModeHighQualityBilinear = 6,
    InterpolationModeHighQualityBicubic = 7,
};
using SmoothingMode = INT;
inline constexpr SmoothingMode SmoothingModeAntiAlias = 4;
enum MatrixOrder { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };
using PixelOffsetMode = INT;
enum ColorAdjustType { ColorAdjustTypeDefault = 0 };
enum ColorMatrixFlags { ColorMatrixFlagsDefault = 0 };
enum WrapMode { WrapModeTile = 0, WrapModeClamp = 4 };
using GraphicsState = UINT;

// Image formats (raw formats) and frame dimensions.
inline constexpr GUID ImageFormatUndefined = MakeGuid("B96B3CA9-0728-11D3-9D7B-0000F81EF32E");
inline constexpr GUID ImageFormatMemoryBMP = MakeGuid("B96B3CAA-0728-11D3-9D7B-0000F81EF32E");
inline constexpr GUID ImageFormatBMP = MakeGuid("B96B3CAB-0728-11D3-9D7B-0000F81EF32E");
inline constexpr GUID ImageFormatEMF = MakeGuid("B96B3CAC-0728-11D3-9D7B-0000F81EF32E");
inline constexpr GUID ImageFormatWMF = MakeGuid("B96B3CAD-0728-11D3-9D7B-0000F81EF32E");
inline constexpr GUID ImageFormatJPEG = MakeGuid("B96B3CAE-0728-11D3-9D7B-0000F81EF32E");
inline constexpr GUID ImageFormatPNG = MakeGuid("B96B3CAF-0728-11D3-9D7B-0000F81EF32E");
inline constexpr GUID ImageFormatGIF = MakeGuid("B96B3CB0-0728-11D3-9D7B-0000F81EF32E");
inline constexpr GUID ImageFormatTIFF = MakeGuid("B96B3CB1-0728-11D3-9D7B-0000F81EF32E");
inline constexpr GUID ImageFormatIcon = MakeGuid("B96B3CB5-0728-11D3-9D7B-0000F81EF32E");
inline constexpr GUID FrameDimensionTime = MakeGuid("6AEDBD6D-3FB5-418A-83A6-7F45229DC872");
inline constexpr GUID FrameDimensionPage = MakeGuid("7462DC86-6180-4C7E-8E3F-EE7333A7A483");
inline constexpr GUID EncoderQuality = MakeGuid("1D5BE4B5-FA4A-452D-9CDD-5DB35105E7EB");
inline constexpr GUID EncoderTransformation = MakeGuid("8D0EB2D1-A58E-4EA8-AA14-108074B7B6F9");

inline constexpr PROPID PropertyTagFrameDelay = 0x5100;
inline constexpr WORD PropertyTagTypeLong = 4;
inline constexpr ULONG EncoderParameterValueTypeLong = 4;

struct GpRect {
    INT X, Y, Width, Height;
};
struct GpRectF {
    REAL X, Y, Width, Height;
};

struct BitmapData {
    UINT Width;
    UINT Height;
    INT Stride;
    ::PixelFormat PixelFormat;
    void* Scan0;
    ULONG_PTR Reserved;
};

struct ColorPalette {
    UINT Flags;
    UINT Count;
    ARGB Entries[1];  // Count entries follow
};

struct PropertyItem {
    PROPID id;
    ULONG length;  // bytes of the value
    WORD type;
    void* value;
};

// An encoder: GDI+'s record in the natural 64-bit layout (the text and signature pointers point
// into the block the caller read the list into).
struct ImageCodecInfo {
    CLSID Clsid;
    GUID FormatID;
    const WCHAR* CodecName;
    const WCHAR* DllName;
    const WCHAR* FormatDescription;
    const WCHAR* FilenameExtension;
    const WCHAR* MimeType;
    DWORD Flags;
    DWORD Version;
    DWORD SigCount;
    DWORD SigSize;
    const BYTE* SigPattern;
    const BYTE* SigMask;
};

struct EncoderParameter {
    GUID Guid;
    ULONG NumberOfValues;
    ULONG Type;
    void* Value;
};
struct EncoderParameters {
    UINT Count;
    EncoderParameter Parameter[1];  // Count entries follow
};

struct ColorMatrix {
    REAL m[5][5];
};

struct GdiplusStartupInput {
    UINT GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = FALSE;
};
struct GdiplusStartupOutput {
    void* NotificationHook;
    void* NotificationUnhook;
};

// The GDI+ image-bytes interface: slots 3 CountBytes, 4 LockBytes, 5 UnlockBytes.
inline constexpr IID IID_ImageBytes = MakeGuid("025D1823-6C7D-447B-BBDB-A3CBC3DFA2FC");
struct ImageBytes : IUnknown {
    virtual HRESULT CountBytes(UINT* count) = 0;
    virtual HRESULT LockBytes(UINT count, ULONG offset, const void** buffer) = 0;
    virtual HRESULT UnlockBytes(const void* buffer, UINT count, ULONG offset) = 0;
};

struct GpImage;
struct GpBitmap;
struct GpGraphics;
struct GpImageAttributes;
struct GpBrush;
using GpSolidFill = GpBrush;
using GpTexture = GpBrush;
using DrawImageAbort = BOOL (*)(void*);
using GetThumbnailImageAbort = BOOL (*)(void*);

// Start-up and shut-down; the token pairs them. Version 1 only.
GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
                        GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);

// Images.
GpStatus GdipLoadImageFromFile(const WCHAR* file, GpImage** image);
GpStatus GdipLoadImageFromFileICM(const WCHAR* file, GpImage** image);
GpStatus GdipLoadImageFromStream(IStream* stream, GpImage** image);
GpStatus GdipLoadImageFromStreamICM(IStream* stream, GpImage** image);
GpStatus GdipCloneImage(GpImage* image, GpImage** clone);
GpStatus GdipDisposeImage(GpImage* image);
GpStatus GdipGetImageType(GpImage* image, ImageType* type);
GpStatus GdipGetImageFlags(GpImage* image, UINT* flags);
GpStatus GdipGetImageRawFormat(GpImage* image, GUID* format);
GpStatus GdipGetImagePixelFormat(GpImage* image, PixelFormat* format);
GpStatus GdipGetImageWidth(GpImage* image, UINT* width);
GpStatus GdipGetImageHeight(GpImage* image, UINT* height);
GpStatus GdipGetImageBounds(GpImage* image, GpRectF* bounds, GpUnit* unit);
GpStatus GdipGetImageHorizontalResolution(GpImage* image, REAL* resolution);
GpStatus GdipGetImageVerticalResolution(GpImage* image, REAL* resolution);
GpStatus GdipGetImageThumbnail(GpImage* image, UINT width, UINT height, GpImage** thumbnail,
                               GetThumbnailImageAbort callback, void* callbackData);
GpStatus GdipGetImagePaletteSize(GpImage* image, INT* size);
GpStatus GdipGetImagePalette(GpImage* image, ColorPalette* palette, INT size);
GpStatus GdipSetImagePalette(GpImage* image, const ColorPalette* palette);
GpStatus GdipImageGetFrameDimensionsCount(GpImage* image, UINT* count);
GpStatus GdipImageGetFrameDimensionsList(GpImage* image, GUID* dimensions, UINT count);
GpStatus GdipImageGetFrameCount(GpImage* image, const GUID* dimension, UINT* count);
GpStatus GdipImageSelectActiveFrame(GpImage* image, const GUID* dimension, UINT index);
GpStatus GdipGetPropertyCount(GpImage* image, UINT* count);
GpStatus GdipGetPropertyIdList(GpImage* image, UINT count, PROPID* list);
GpStatus GdipGetPropertyItemSize(GpImage* image, PROPID id, UINT* size);
GpStatus GdipGetPropertyItem(GpImage* image, PROPID id, UINT size, PropertyItem* buffer);

// Encoders and saving.
GpStatus GdipGetImageEncodersSize(UINT* count, UINT* size);
GpStatus GdipGetImageEncoders(UINT count, UINT size, ImageCodecInfo* encoders);
GpStatus GdipSaveImageToFile(GpImage* image, const WCHAR* file, const CLSID* encoder,
                             const EncoderParameters* parameters);
GpStatus GdipSaveImageToStream(GpImage* image, IStream* stream, const CLSID* encoder,
                               const EncoderParameters* parameters);

// Bitmaps.
GpStatus GdipCreateBitmapFromFile(const WCHAR* file, GpBitmap** bitmap);
GpStatus GdipCreateBitmapFromFileICM(const WCHAR* file, GpBitmap** bitmap);
GpStatus GdipCreateBitmapFromStream(IStream* stream, GpBitmap** bitmap);
GpStatus GdipCreateBitmapFromStreamICM(IStream* stream, GpBitmap** bitmap);
// With a null `scan0` the bitmap owns zero-filled pixels and `stride` is ignored.
GpStatus GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format,
                                   BYTE* scan0, GpBitmap** bitmap);
GpStatus GdipCreateBitmapFromHBITMAP(HBITMAP handle, void* palette, GpBitmap** bitmap);
// A 32-bit top-down section of the bitmap composed over `background`.
GpStatus GdipCreateHBITMAPFromBitmap(GpBitmap* bitmap, HBITMAP* handle, ARGB background);
GpStatus GdipBitmapLockBits(GpBitmap* bitmap, const GpRect* rect, UINT flags, PixelFormat format,
                            BitmapData* data);
GpStatus GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* data);
GpStatus GdipBitmapGetPixel(GpBitmap* bitmap, INT x, INT y, ARGB* color);

// Graphics.
GpStatus GdipCreateFromHDC(HDC dc, GpGraphics** graphics);
GpStatus GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics);
GpStatus GdipDeleteGraphics(GpGraphics* graphics);
GpStatus GdipGraphicsClear(GpGraphics* graphics, ARGB color);
GpStatus GdipSetPageUnit(GpGraphics* graphics, GpUnit unit);
GpStatus GdipSetInterpolationMode(GpGraphics* graphics, InterpolationMode mode);
GpStatus GdipGetInterpolationMode(GpGraphics* graphics, InterpolationMode* mode);
GpStatus GdipSetSmoothingMode(GpGraphics* graphics, SmoothingMode mode);
GpStatus GdipSetPixelOffsetMode(GpGraphics* graphics, PixelOffsetMode mode);
GpStatus GdipSaveGraphics(GpGraphics* graphics, GraphicsState* state);
GpStatus GdipRestoreGraphics(GpGraphics* graphics, GraphicsState state);
GpStatus GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width,
                           REAL height);
// A pie of the ellipse in the rectangle from startAngle sweeping sweepAngle degrees clockwise.
GpStatus GdipFillPie(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height,
                     REAL startAngle, REAL sweepAngle);
GpStatus GdipDrawImageRect(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL width,
                           REAL height);
GpStatus GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, INT x, INT y, INT width,
                            INT height);
GpStatus GdipDrawImageRectRectI(GpGraphics* graphics, GpImage* image, INT x, INT y, INT width,
                                INT height, INT sourceX, INT sourceY, INT sourceWidth,
                                INT sourceHeight, GpUnit sourceUnit,
                                const GpImageAttributes* attributes, DrawImageAbort callback,
                                void* callbackData);

// Image attributes: one colour key range and one colour matrix.
GpStatus GdipCreateImageAttributes(GpImageAttributes** attributes);
GpStatus GdipDisposeImageAttributes(GpImageAttributes* attributes);
GpStatus GdipSetImageAttributesColorKeys(GpImageAttributes* attributes, ColorAdjustType type,
                                         BOOL enable, ARGB low, ARGB high);
GpStatus GdipSetImageAttributesColorMatrix(GpImageAttributes* attributes, ColorAdjustType type,
                                           BOOL enable, const ColorMatrix* matrix,
                                           const ColorMatrix* grayMatrix, ColorMatrixFlags flags);

// Brushes.
GpStatus GdipCreateSolidFill(ARGB color, GpSolidFill** brush);
GpStatus GdipCreateTexture2I(GpImage* image, WrapMode wrap, INT x, INT y, INT width, INT height,
                             GpTexture** brush);
// Moves a texture brush's picture by (dx, dy) (appended to its transformation).
GpStatus GdipTranslateTextureTransform(GpTexture* brush, REAL dx, REAL dy, MatrixOrder order);
GpStatus GdipResetTextureTransform(GpTexture* brush);
GpStatus GdipCloneBrush(GpBrush* brush, GpBrush** clone);
GpStatus GdipDeleteBrush(GpBrush* brush);
