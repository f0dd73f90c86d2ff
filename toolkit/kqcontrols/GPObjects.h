// The main program's GDI+ object layer over the GdiPlus flat functions: colour and rectangle
// values, encoder lists and parameters, property items, the wrappers that own one GDI+ object
// each (TGPImage, TGPBitmap, TGPMetafile, TGPGraphics, TGPImageAttributes, brushes), the mapping
// of every failing status to an exception of the GDIPlusException family, and the stream bridges
// (TGPStreamAdapter: a program stream as IStream and ImageBytes; TOleStream: an IStream as a
// program stream). Wrappers take no locks: each is used by one thread at a time.
#pragma once

#include "gdiplus/GdiPlus.h"
#include "vcl/Exceptions.h"
#include "vcl/Graphics.h"
#include "vcl/Stream.h"

#include <QString>

#include <atomic>
#include <exception>
#include <memory>
#include <vector>

VCL_EXCEPTION_CLASS(GDIPlusException, Exception);
VCL_EXCEPTION_CLASS(ExternalException, GDIPlusException);
VCL_EXCEPTION_CLASS(ArgumentException, GDIPlusException);
VCL_EXCEPTION_CLASS(OutOfMemoryException, GDIPlusException);
VCL_EXCEPTION_CLASS(InvalidOperationException, GDIPlusException);
VCL_EXCEPTION_CLASS(NotImplementedException, GDIPlusException);
VCL_EXCEPTION_CLASS(FileNotFoundException, GDIPlusException);
VCL_EXCEPTION_CLASS(OverflowException, GDIPlusException);

// The exception of a status (statuses 1 to 20 by GDI+'s meaning, anything else "GdiplusUnknown");
// also writes "GDIPlus Exception: %d - %s" to the debugger output.
std::exception_ptr StatusToException(GpStatus status);

// Values.
inline constexpr ARGB MakeColor(BYTE a, BYTE r, BYTE g, BYTE b) {
    return (ARGB(a) << 24) | (ARGB(r) << 16) | (ARGB(g) << 8) | ARGB(b);
}
inline constexpr ARGB MakeColorRGB(BYTE r, BYTE g, BYTE b) {
    return MakeColor(255, r, g, b);
}
inline constexpr BYTE GetAlpha(ARGB color) {
    return BYTE(color >> 24);
}
inline constexpr BYTE GetRed(ARGB color) {
    return BYTE(color >> 16);
}
inline constexpr BYTE GetGreen(ARGB color) {
    return BYTE(color >> 8);
}
inline constexpr BYTE GetBlue(ARGB color) {
    return BYTE(color);
}
inline constexpr ARGB ColorRefToARGB(COLORREF color) {
    return MakeColorRGB(GetRValue(color), GetGValue(color), GetBValue(color));
}
inline constexpr COLORREF ARGBToColorRef(ARGB color) {
    return RGB(GetRed(color), GetGreen(color), GetBlue(color));
}
inline constexpr GpRectF MakeGPRectF(REAL x, REAL y, REAL width, REAL height) {
    return GpRectF{x, y, width, height};
}
inline constexpr GpRect RectToGPRect(const TRect& rect) {
    return GpRect{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}
inline constexpr GpRectF RectToGPRectF(const TRect& rect) {
    return GpRectF{REAL(rect.left), REAL(rect.top), REAL(rect.right - rect.left),
                   REAL(rect.bottom - rect.top)};
}

// The first byte of row `row` of locked bits (a negative stride counts from the last row).
BYTE* ScanLine(const BitmapData& data, int row);

using TImageCodecInfoDynArray = std::vector<ImageCodecInfo>;
TImageCodecInfoDynArray ListEncoders();
// The first encoder of the format; all zeros when there is none.
ImageCodecInfo FindEncoder(const GUID& format);

// Encoder parameters, each holding one long value.
class TGPEncoderParameters {
public:
    int Count() const { return int(m_values.size()); }
    void SetCount(int count);
    void Set(int index, const GUID& id, LONG value);  // ignored outside 0 ... Count - 1
    void Clear() { SetCount(0); }
    // The flat block GDI+ takes: a count, then the entries.
    std::vector<std::uint64_t> Pack() const;

private:
    std::vector<GUID> m_ids;
    std::vector<std::unique_ptr<LONG>> m_values;
};

struct TGPPropertyItem {
    PROPID Id = 0;
    ULONG Length = 0;
    WORD Type = 0;
    std::vector<BYTE> Value;
};
TGPPropertyItem CopyPropertyItem(const PropertyItem& item);
// Type 1 the first byte, 2 the text up to its zero, 3 the first short (signed), 4 the first long
// (signed); other types empty.
QString PropertyValueText(const TGPPropertyItem& item);

class TGdiplusBase : public TObject {};

class TGPImage : public TGdiplusBase {
public:
    // Takes ownership of `native`.
    explicit TGPImage(GpImage* native = nullptr);
    ~TGPImage() override;

    static TGPImage* CreateFromFile(const QString& path, bool useICM = false);
    static TGPImage* CreateFromStream(IStream* stream, bool useICM = false);
    // `count` bytes from the stream's position; 0 the rest of the stream.
    static TGPImage* CreateFromStream(TStream& stream, std::int64_t count, bool useICM = false);

    GpImage* Native() const { return m_native; }
    GpStatus LastStatus() const { return m_lastStatus; }
    // Raises the status's exception (and keeps the status) unless it is Ok.
    void CheckStatus(GpStatus status);

    void Save(const QString& path, const ImageCodecInfo& codec,
              const TGPEncoderParameters* parameters = nullptr);
    void Save(TStream& stream, const ImageCodecInfo& codec,
              const TGPEncoderParameters* parameters = nullptr);
    void SaveAs(const QString& path, const GUID& format,
                const TGPEncoderParameters* parameters = nullptr);
    void SaveAs(TStream& stream, const GUID& format,
                const TGPEncoderParameters* parameters = nullptr);

    UINT GetFlags();
    GUID GetRawFormat();
    // Width and height from the bounds, truncated; a failing status is ignored.
    void GetSize(int& width, int& height);
    // nullptr when GDI+ fails.
    TGPImage* GetThumbnail(int width, int height);
    void MakeColorTransparent(ARGB color);

    // Keeps the encoded bytes of GIF, WMF and EMF images (from the stream, else from the file).
    void RetainRawData(const QString& path, TStream* stream);
    TMemoryStream* RawData() const { return m_rawData.get(); }

protected:
    void SwapNative(TGPImage& other);
    GpImage* m_native = nullptr;
    bool m_ownsNative = true;
    GpStatus m_lastStatus = Ok;

private:
    void WriteRawData(TStream& stream);
    bool SavesRawData(const ImageCodecInfo& codec);
    std::unique_ptr<TMemoryStream> m_rawData;
};

class TGPBitmap : public TGPImage {
public:
    explicit TGPBitmap(const QString& path, bool useICM = false);
    TGPBitmap(TStream& stream, bool useICM, std::int64_t count);
    TGPBitmap(int width, int height, PixelFormat format = PixelFormat32bppARGB);
    TGPBitmap(HBITMAP bitmap, void* palette);
    explicit TGPBitmap(GpBitmap* native);
    GpBitmap* NativeBitmap() const { return reinterpret_cast<GpBitmap*>(m_native); }
    // A 32-bit top-down section of the picture composed over the background; the caller owns it.
    HBITMAP GetHBITMAP(ARGB background);
};

class TGPMetafile : public TGPImage {
public:
    using TGPImage::TGPImage;
};

class TGPImageAttributes : public TGdiplusBase {
public:
    TGPImageAttributes();
    ~TGPImageAttributes() override;
    GpImageAttributes* Native() const { return m_native; }
    void CheckStatus(GpStatus status);

private:
    GpImageAttributes* m_native = nullptr;
    GpStatus m_lastStatus = Ok;
};

class TGPBrush : public TGdiplusBase {
public:
    explicit TGPBrush(GpBrush* native = nullptr) : m_native(native) {}
    ~TGPBrush() override;
    GpBrush* Native() const { return m_native; }
    void CheckStatus(GpStatus status);
    virtual TGPBrush* Clone();

protected:
    GpBrush* m_native = nullptr;
    GpStatus m_lastStatus = Ok;
};

class TGPSolidBrush : public TGPBrush {
public:
    explicit TGPSolidBrush(ARGB color);
};

class TGPTextureBrush : public TGPBrush {
public:
    TGPTextureBrush(TGPImage* image, WrapMode wrap, int x, int y, int width, int height);
    // Moves the picture by (dx, dy) after its present transformation.
    void TranslateTransform(REAL dx, REAL dy);
    // The picture back at the origin.
    void ResetTransform();
};

class TGPGraphics : public TGdiplusBase {
public:
    static TGPGraphics* FromHDC(HDC dc);
    static TGPGraphics* FromImage(TGPImage* image);
    ~TGPGraphics() override;
    GpGraphics* Native() const { return m_native; }
    void CheckStatus(GpStatus status);

    void Clear(ARGB color);
    void SetSmoothingMode(SmoothingMode mode);
    void FillRectangle(TGPBrush* brush, REAL x, REAL y, REAL width, REAL height);
    // The pie of the ellipse in the rectangle, angles in degrees clockwise from three o'clock.
    void FillPie(TGPBrush* brush, REAL x, REAL y, REAL width, REAL height, REAL startAngle,
                 REAL sweepAngle);
    void DrawImage(TGPImage* image, REAL x, REAL y, REAL width, REAL height);
    void DrawImage(TGPImage* image, int x, int y, int width, int height);
    void DrawImage(TGPImage* image, const GpRect& dest, int sourceX, int sourceY, int sourceWidth,
                   int sourceHeight, GpUnit unit, TGPImageAttributes* attributes = nullptr,
                   DrawImageAbort callback = nullptr, void* callbackData = nullptr);
    void DrawImage(TGPImage* image, const TRect& dest, const TRect& source, GpUnit unit,
                   TGPImageAttributes* attributes = nullptr, DrawImageAbort callback = nullptr,
                   void* callbackData = nullptr);

private:
    explicit TGPGraphics(GpGraphics* native) : m_native(native) {}
    GpGraphics* m_native = nullptr;
    GpStatus m_lastStatus = Ok;
};

// A program stream as IStream and ImageBytes. Positions are relative to the stream's position
// when the adapter was made; seeks and sizes are 64-bit. Reference counted: Release frees it,
// and the stream with it when the adapter owns it.
class TGPStreamAdapter final : public IStream, public ImageBytes {
public:
    TGPStreamAdapter(TStream* stream, bool ownsStream);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT Read(void* buffer, ULONG count, ULONG* read) override;
    HRESULT Write(const void* buffer, ULONG count, ULONG* written) override;
    HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) override;
    HRESULT SetSize(ULONGLONG size) override;
    HRESULT CopyTo(IStream* destination, ULONGLONG count, ULONGLONG* read,
                   ULONGLONG* written) override;
    HRESULT Commit(DWORD flags) override;
    HRESULT Revert() override;
    HRESULT LockRegion(ULONGLONG offset, ULONGLONG count, DWORD lockType) override;
    HRESULT UnlockRegion(ULONGLONG offset, ULONGLONG count, DWORD lockType) override;
    HRESULT Stat(STATSTG* record, DWORD flags) override;
    HRESULT Clone(IStream** copy) override;

    HRESULT CountBytes(UINT* count) override;
    HRESULT LockBytes(UINT count, ULONG offset, const void** buffer) override;
    HRESULT UnlockBytes(const void* buffer, UINT count, ULONG offset) override;

private:
    ~TGPStreamAdapter();
    TStream* m_stream;
    bool m_ownsStream;
    std::int64_t m_origin;
    std::atomic<ULONG> m_references{1};
};

// An IStream as a program stream; failing HRESULTs raise EStreamError.
class TOleStream : public TStream {
public:
    explicit TOleStream(IStream* stream);
    ~TOleStream() override;
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

private:
    IStream* m_stream;
};

// GDI+'s start-up for the program, and its shut-down (which ends the image animation first).
void StartGdiPlus();
void StopGdiPlus();
