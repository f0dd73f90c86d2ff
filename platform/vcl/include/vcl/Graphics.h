// The main program's picture classes, VCL-shaped over the Gdi layer: TGraphic and the registry of
// picture classes by file extension (TPicture), TSharedImage, TBitmap (a top-down section, or a
// 32-bit device-dependent bitmap for pfDevice), TIcon and the TCanvas calls pictures are drawn
// with.
#pragma once

#include "gdi/Gdi.h"
#include "vcl/Exceptions.h"
#include "vcl/Object.h"
#include "vcl/Stream.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>

VCL_EXCEPTION_CLASS(EInvalidGraphic, Exception);
VCL_EXCEPTION_CLASS(EInvalidGraphicOperation, Exception);

using TColor = std::int32_t;  // 0x00BBGGRR
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clNone = 0x1FFFFFFF;

using TRect = RECT;
inline TRect Rect(int left, int top, int right, int bottom) {
    return TRect{left, top, right, bottom};
}

class TCanvas;
class TGraphic;

using TGraphicClass = TGraphic* (*)();

// A picture that loads, saves and draws itself.
class TGraphic : public TPersistent {
public:
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool Empty() const = 0;
    // The maker of new pictures of this one's class.
    virtual TGraphicClass GraphicClass() const = 0;
    bool Transparent() const { return m_transparent; }
    virtual void SetTransparent(bool transparent) { m_transparent = transparent; }

    // The whole file through LoadFromStream; a file that cannot be read raises EFOpenError.
    void LoadFromFile(const QString& path);
    // SaveToStream into a temporary file renamed over `path`; a failure raises EFCreateError and
    // leaves an existing file as it was.
    void SaveToFile(const QString& path);
    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SaveToStream(TStream& stream) = 0;

protected:
    friend class TCanvas;
    virtual void Draw(TCanvas& canvas, const TRect& rect) = 0;

private:
    bool m_transparent = false;
};

template <class T>
TGraphic* NewGraphic() {
    return new T;
}

// The registry of picture classes by file extension (without the dot, compared without case)
// and the holder of one picture.
class TPicture : public TPersistent {
public:
    TPicture();
    ~TPicture() override;
    TGraphic* Graphic() const { return m_graphic.get(); }
    void SetGraphic(TGraphic* graphic);  // a copy of `graphic` through its class's Assign
    int Width() const { return m_graphic ? m_graphic->Width() : 0; }
    int Height() const { return m_graphic ? m_graphic->Height() : 0; }

    // Loads by the file's extension; an extension no class claims raises EInvalidGraphic
    // "Unknown picture file extension (.<ext>)".
    void LoadFromFile(const QString& path);
    void SaveToFile(const QString& path);
    void Assign(const TPersistent* source) override;

    static void RegisterFileFormat(const QString& extension, const QString& description,
                                   TGraphicClass graphicClass);
    static void UnregisterGraphicClass(TGraphicClass graphicClass);
    // The class registered for the extension, nullptr when none.
    static TGraphicClass GraphicClassOf(const QString& extension);

private:
    std::unique_ptr<TGraphic> m_graphic;
};

// Image data shared by the pictures that were assigned from one another.
class TSharedImage {
public:
    virtual ~TSharedImage() = default;
    TSharedImage() = default;
    TSharedImage(const TSharedImage&) = delete;
    TSharedImage& operator=(const TSharedImage&) = delete;
};

enum TBrushStyle { bsSolid, bsClear };

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

inline constexpr DWORD cmSrcCopy = SRCCOPY;

// Drawing on a device context it does not own.
class TCanvas : public TPersistent {
public:
    explicit TCanvas(HDC dc = nullptr) : m_handle(dc) {}
    HDC Handle();
    void SetHandle(HDC dc) { m_handle = dc; }
    TBrush& Brush() { return m_brush; }
    DWORD CopyMode() const { return m_copyMode; }
    void SetCopyMode(DWORD mode) { m_copyMode = mode; }

    void FillRect(const TRect& rect);
    void Draw(int x, int y, TGraphic* graphic);
    void StretchDraw(const TRect& rect, TGraphic* graphic);
    // Copies `sourceRect` of `source` into `dest` with CopyMode, stretching as the context says.
    void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect);
    TColor Pixel(int x, int y);
    void SetPixel(int x, int y, TColor color);

    // Serialises drawing from several threads on one canvas.
    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }
    bool TryLock() { return m_lock.try_lock(); }

protected:
    // Descendants make their context here before it is needed.
    virtual void RequiredState() {}

private:
    HDC m_handle;
    TBrush m_brush;
    DWORD m_copyMode = cmSrcCopy;
    std::recursive_mutex m_lock;
};

enum TPixelFormat { pfDevice, pf1bit, pf8bit, pf24bit, pf32bit, pfCustom };
enum TTransparentMode { tmAuto, tmFixed };

class TBitmapImage;
class TBitmapCanvas;

// A bitmap: a top-down section of 1, 8, 24 or 32 bits, or a 32-bit device-dependent bitmap for
// pfDevice. Assign shares the image; drawing on a shared image first makes it this bitmap's own.
// Files are BMP.
class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;
    int Width() const override;
    int Height() const override;
    bool Empty() const override;
    TGraphicClass GraphicClass() const override;
    void SetWidth(int width) { SetSize(width, Height()); }
    void SetHeight(int height) { SetSize(Width(), height); }
    // Keeps the picture's top-left part; new pixels are 0.
    void SetSize(int width, int height);
    TPixelFormat PixelFormat() const;
    // Converts the picture (to mono: white pixels become 1, all others 0).
    void SetPixelFormat(TPixelFormat format);

    HBITMAP Handle();
    // Takes ownership of `handle` (nullptr empties the bitmap).
    void SetHandle(HBITMAP handle);
    // Gives up the handle to the caller; the bitmap is empty afterwards.
    HBITMAP ReleaseHandle();
    // A 1-bit bitmap, 1 where a pixel has the transparent colour; owned by the bitmap.
    HBITMAP MaskHandle();
    TCanvas* Canvas();
    // The row's first byte; rows are top-down. A row outside the bitmap raises
    // EInvalidGraphicOperation "Scan line index out of range".
    void* ScanLine(int row);

    // By default (tmAuto) the colour of the bottom-left pixel; clNone for an empty bitmap.
    TColor TransparentColor();
    void SetTransparentColor(TColor color);
    TTransparentMode TransparentMode() const { return m_transparentMode; }
    void SetTransparentMode(TTransparentMode mode);

    void Assign(const TPersistent* source) override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

protected:
    void Draw(TCanvas& canvas, const TRect& rect) override;

private:
    friend class TBitmapCanvas;
    void ReplaceImage(std::shared_ptr<TBitmapImage> image);
    void MakeUnique();
    void FreeMask();
    HDC Context();

    std::shared_ptr<TBitmapImage> m_image;
    std::unique_ptr<TBitmapCanvas> m_canvas;
    HDC m_context = nullptr;
    HGDIOBJ m_stockBitmap = nullptr;
    HBITMAP m_mask = nullptr;
    TPixelFormat m_emptyFormat = pfDevice;  // the format of an empty bitmap, and of its next image
    TColor m_transparentColor = clNone;
    TTransparentMode m_transparentMode = tmAuto;
};

// An icon: a colour bitmap and a mask, read from and written to ICO files.
class TIcon : public TGraphic {
public:
    TIcon();
    ~TIcon() override;
    int Width() const override;
    int Height() const override;
    bool Empty() const override { return m_handle == nullptr; }
    TGraphicClass GraphicClass() const override;
    HICON Handle() const { return m_handle; }
    // Takes ownership of `icon`.
    void SetHandle(HICON icon);
    HICON ReleaseHandle();
    void Assign(const TPersistent* source) override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

protected:
    void Draw(TCanvas& canvas, const TRect& rect) override;

private:
    HICON m_handle = nullptr;
    int m_width = 0;
    int m_height = 0;
};
