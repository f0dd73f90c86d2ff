// GPGraphics: GDI+ images as VCL pictures. TGPGraphic holds a TGPImage in image data shared by
// the pictures assigned from one another, loads, draws, assigns, streams and saves through GDI+;
// TBMPImage, TICONImage, TJPEGImage, TPNGImage, TGIFImage and TTIFImage fix the file format. JPEG,
// PNG, GIF and TIFF are registered by extension (TImagingUnits does it). GIF output goes through
// the octree quantizer; the Animate switch plays animated GIFs (off by default).
#pragma once

#include "kqcontrols/GPImageAnimator.h"
#include "kqcontrols/GPObjects.h"

#include "vcl/Graphics.h"

#include <QSize>

#include <memory>

VCL_EXCEPTION_CLASS(EResNotFound, Exception);

// The VCL's pixel formats in their numbering.
enum TGPPixelFormat : BYTE {
    gpfDevice = 0,
    gpf1bit = 1,
    gpf4bit = 2,
    gpf8bit = 3,
    gpf15bit = 4,
    gpf16bit = 5,
    gpf24bit = 6,
    gpf32bit = 7,
    gpfCustom = 8,
};
TGPPixelFormat PixelFormatFromGP(PixelFormat format);
PixelFormat PixelFormatToGP(BYTE format);

// The picture size GDI+ reports: the pixel size with flag 0x2000 (real pixel size), else with
// flag 0x1000 (real DPI) the pixel size scaled from the image's resolutions (rounded) to the
// screen's, else the pixel size.
QSize PictureSize(UINT flags, int pixelWidth, int pixelHeight, double dpiX, double dpiY,
                  int screenDpi);

class TGPImageData : public TSharedImage {
public:
    std::unique_ptr<TGPImage> Image;
    TGPImageAnimator* Animator = nullptr;  // not owned
    int Height = 0;
    int Width = 0;
};

class TBMPImage;

class TGPGraphic : public TGraphic {
public:
    TGPGraphic();
    ~TGPGraphic() override;

    int Width() const override;
    int Height() const override;
    bool Empty() const override;
    TGraphicClass GraphicClass() const override;
    virtual GUID DefaultImageFormat() const { return ImageFormatUndefined; }

    TGPImage* Image() const { return m_data ? m_data->Image.get() : nullptr; }
    TGPImageData* ImageData() const { return m_data.get(); }
    BYTE PixelFormat() const { return m_pixelFormat; }
    void SetPixelFormat(BYTE format) { m_pixelFormat = format; }
    bool BitmapMode() const { return m_bitmapMode; }
    void SetBitmapMode(bool on);
    bool Animate() const { return m_animate; }
    void SetAnimate(bool on);
    GUID ImageFormat() const { return m_imageFormat; }
    BYTE JPEGQuality() const { return m_jpegQuality; }
    void SetJPEGQuality(BYTE quality) { m_jpegQuality = quality; }
    BYTE JPEGTransformation() const { return m_jpegTransformation; }
    void SetJPEGTransformation(BYTE code) { m_jpegTransformation = code; }
    InterpolationMode Interpolation() const { return m_interpolation; }
    void SetInterpolation(InterpolationMode mode) { m_interpolation = mode; }
    SmoothingMode Smoothing() const { return m_smoothing; }
    void SetSmoothing(SmoothingMode mode) { m_smoothing = mode; }

    void SetWidth(int width);
    void SetHeight(int height);
    void SetSize(int width, int height);

    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    // Loads the Qt resource ":/<type>/<name>".
    void LoadFromResource(const QString& type, const QString& name);
    void Assign(const TPersistent* source) override;
    bool Equals(TGraphic* other);
    // The "Data" streaming: a 32-bit little-endian byte count, then the saved picture.
    void ReadData(TStream& stream);
    void WriteData(TStream& stream);
    // A new picture of the image fitted into the box keeping its aspect ratio; nullptr when empty
    // or on error.
    TBMPImage* Thumbnail(int width, int height);
    void DrawTo(TGPGraphics* graphics, const TRect& rect);
    // Applies the animator's pending frame and notifies the change (main thread).
    void FrameChanged(TGPImageAnimator* animator);
    // Called after every change of the picture.
    TNotifyEvent OnChange;

protected:
    void Draw(TCanvas& canvas, const TRect& rect) override;
    void AssignTo(TPersistent* destination) const override;
    // Saves with the picture's format (or `format` when that is undefined).
    void SaveWith(TStream& stream, const GUID& format);
    void SetImageFormat(const GUID& format) { m_imageFormat = format; }
    BYTE m_jpegQuality = 0;

private:
    void NewImageData();
    void RefreshImageInfo();
    void UpdateAnimation();
    void RecreateBitmap();
    void LoadFromBytes(TStream& stream, std::int64_t count);
    void WriteJpeg(TStream& stream, const GUID& format);
    void WriteGif(TStream& stream, const GUID& format);

    std::shared_ptr<TGPImageData> m_data;
    BYTE m_pixelFormat = gpf32bit;
    bool m_bitmapMode = false;
    GUID m_imageFormat = ImageFormatUndefined;
    bool m_animate = false;
    BYTE m_jpegTransformation = 0;
    InterpolationMode m_interpolation = InterpolationModeDefault;
    SmoothingMode m_smoothing = 0;
};

// One class per file format: the format's GUID and its own writer.
template <class Self, const GUID& Format, int Quality = 0>
class TGPFormatImage : public TGPGraphic {
public:
    TGPFormatImage() {
        SetImageFormat(Format);
        m_jpegQuality = BYTE(Quality);
    }
    GUID DefaultImageFormat() const override { return Format; }
    TGraphicClass GraphicClass() const override { return &NewGraphic<Self>; }
    void SaveToStream(TStream& stream) override { SaveWith(stream, Format); }
};

class TBMPImage : public TGPFormatImage<TBMPImage, ImageFormatBMP> {};
class TICONImage : public TGPFormatImage<TICONImage, ImageFormatIcon> {};
class TJPEGImage : public TGPFormatImage<TJPEGImage, ImageFormatJPEG, 90> {};
class TPNGImage : public TGPFormatImage<TPNGImage, ImageFormatPNG> {};
class TGIFImage : public TGPFormatImage<TGIFImage, ImageFormatGIF> {};
class TTIFImage : public TGPFormatImage<TTIFImage, ImageFormatTIFF> {};

// Registers JPEG, PNG, GIF and TIFF with the picture registry by extension, and takes them off.
void RegisterGPPictureFormats();
void UnregisterGPPictureFormats();
