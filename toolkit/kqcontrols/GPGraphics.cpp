/*
 * Loads, sizes, draws, converts and saves pictures held as GDI+ images. Loads end in
 * LoadFromBytes, which puts in fresh image data, decodes into it, reads size and format, then
 * starts or stops animation; each step needs the image the one before it installed. Saves end in
 * SaveWith, which settles the file format and sends JPEG and GIF to their own writers. Several
 * graphics may hold the same m_data, so a new image goes into a new data object rather than into
 * the one the others see. Draw and Thumbnail swallow standard exceptions, while loading and saving
 * let them reach the caller.
 */
#include "kqcontrols/GPGraphics.h"

#include "kqcontrols/Quantizer.h"

#include "vcl/SysUtils.h"

#include <QFile>

#include <cmath>

namespace {

// A fixed value, so the size reported for a picture does not depend on the monitor it is shown on.
constexpr int kScreenDpi = 96;  // LOGPIXELSY of the program's screen
constexpr PixelOffsetMode kPixelOffsetHalf = 4;

bool SameFormat(const GUID& a, const GUID& b) {
    return IsEqualGUID(a, b);
}

// A memory stream over the saved picture, for Equals.
QByteArray SavedBytes(TGPGraphic& graphic) {
    TMemoryStream stream;
    graphic.SaveToStream(stream);
    // QByteArray copies the bytes here, which it must, because the stream and its memory go away
    // on return.
    return QByteArray(static_cast<const char*>(stream.Memory()), qsizetype(stream.Size()));
}

}  // namespace

// Several GDI+ formats fall into one VCL value, so the mapping does not round-trip: RGB565 becomes
// gpf16bit, which PixelFormatToGP turns into RGB555. Formats not listed, such as 48 or 64 bits per
// pixel, become gpfCustom.
TGPPixelFormat PixelFormatFromGP(PixelFormat format) {
    switch (format) {
        case PixelFormat1bppIndexed:
            return gpf1bit;
        case PixelFormat4bppIndexed:
            return gpf4bit;
        case PixelFormat8bppIndexed:
            return gpf8bit;
        case PixelFormat16bppRGB555:
        case PixelFormat16bppRGB565:
        case PixelFormat16bppARGB1555:
        case PixelFormat16bppGrayScale:
            return gpf16bit;
        case PixelFormat24bppRGB:
            return gpf24bit;
        case PixelFormat32bppRGB:
        case PixelFormat32bppARGB:
        case PixelFormat32bppPARGB:
            return gpf32bit;
        default:
            return gpfCustom;
    }
}

PixelFormat PixelFormatToGP(BYTE format) {
    // The top bit is masked off before the match, so 0x87 selects the same format as gpf32bit (7).
    // gpfDevice has no GDI+ counterpart and gives 0.
    switch (format & 0x7F) {
        case gpf1bit:
            return PixelFormat1bppIndexed;
        case gpf4bit:
            return PixelFormat4bppIndexed;
        case gpf8bit:
            return PixelFormat8bppIndexed;
        case gpf15bit:
        case gpf16bit:
            return PixelFormat16bppRGB555;
        case gpf24bit:
            return PixelFormat24bppRGB;
        case gpf32bit:
            return PixelFormat32bppARGB;
        case gpfCustom:
            return PixelFormat48bppRGB;
        default:
            return 0;
    }
}

QSize PictureSize(UINT flags, int pixelWidth, int pixelHeight, double dpiX, double dpiY,
                  int screenDpi) {
    if (flags & ImageFlagsHasRealPixelSize) return QSize(pixelWidth, pixelHeight);
    // Resolutions are rounded before the division: 600 pixels at 72.009 dpi on a 96 dpi screen
    // give 600 * 96 / 72 = 800. Each axis uses its own resolution, so an image with unequal ones
    // changes its aspect ratio here.
    if (flags & ImageFlagsHasRealDPI) {
        return QSize(MulDiv(pixelWidth, screenDpi, std::int32_t(Round(dpiX))),
                     MulDiv(pixelHeight, screenDpi, std::int32_t(Round(dpiY))));
    }
    return QSize(pixelWidth, pixelHeight);
}

// Starts with empty data rather than a null pointer, because RefreshImageInfo and SetSize
// dereference m_data unchecked.
TGPGraphic::TGPGraphic() : m_data(std::make_shared<TGPImageData>()) {}

TGPGraphic::~TGPGraphic() {
    // The image can outlive this graphic when another one shares the data, so the handler, which
    // holds a pointer to this object, has to be taken off before the object is gone.
    if (m_animate && Image() != nullptr)
        TGPImageAnimator::StopAnimate(Image(), TGPAnimatorEvent(this, &TGPGraphic::FrameChanged));
}

int TGPGraphic::Width() const {
    return m_data ? m_data->Width : 0;
}
int TGPGraphic::Height() const {
    return m_data ? m_data->Height : 0;
}
bool TGPGraphic::Empty() const {
    return Image() == nullptr;
}
TGraphicClass TGPGraphic::GraphicClass() const {
    return &NewGraphic<TGPGraphic>;
}

// Detaches from the current data, leaving it intact for other graphics that hold it. The handler
// must be removed first, while Image() still gives the old image. m_animate is kept, so a later
// UpdateAnimation can start the new image.
void TGPGraphic::NewImageData() {
    if (m_animate && Image() != nullptr)
        TGPImageAnimator::StopAnimate(Image(), TGPAnimatorEvent(this, &TGPGraphic::FrameChanged));
    m_data = std::make_shared<TGPImageData>();
}

// Switching on replaces the current image with a new bitmap of the same size and does not copy the
// old pixels. Switching off leaves the image in place.
void TGPGraphic::SetBitmapMode(bool on) {
    if (on == m_bitmapMode) return;
    m_bitmapMode = on;
    if (on) RecreateBitmap();
}

void TGPGraphic::SetAnimate(bool on) {
    if (on == m_animate) return;
    m_animate = on;
    UpdateAnimation();
}

void TGPGraphic::RefreshImageInfo() {
    TGPImage* image = Image();
    // Without an image the size goes to zero and the format to gpfDevice (0), both of which make
    // RecreateBitmap do nothing.
    if (image == nullptr) {
        m_data->Width = m_data->Height = 0;
        m_pixelFormat = gpfDevice;
        return;
    }
    UINT width = 0, height = 0;
    REAL dpiX = 0, dpiY = 0;
    ::PixelFormat format = 0;
    image->CheckStatus(GdipGetImageWidth(image->Native(), &width));
    image->CheckStatus(GdipGetImageHeight(image->Native(), &height));
    image->CheckStatus(GdipGetImageHorizontalResolution(image->Native(), &dpiX));
    image->CheckStatus(GdipGetImageVerticalResolution(image->Native(), &dpiY));
    image->CheckStatus(GdipGetImagePixelFormat(image->Native(), &format));
    const QSize size =
        PictureSize(image->GetFlags(), int(width), int(height), dpiX, dpiY, kScreenDpi);
    m_data->Width = size.width();
    m_data->Height = size.height();
    m_pixelFormat = PixelFormatFromGP(format);
    // A format already set is kept: TPNGImage still saves as PNG after loading something else,
    // while a plain TGPGraphic adopts the format of the first image it loads.
    if (SameFormat(m_imageFormat, ImageFormatUndefined)) m_imageFormat = image->GetRawFormat();
}

// Brings the animator in line with m_animate, after the switch changes or a new image is loaded.
// With animation off it still ends in FrameChanged, which is how an ordinary load reaches
// OnChange.
void TGPGraphic::UpdateAnimation() {
    TGPImage* image = Image();
    if (image == nullptr) return;
    const TGPAnimatorEvent handler(this, &TGPGraphic::FrameChanged);
    if (m_animate) {
        m_data->Animator = TGPImageAnimator::Animate(image, handler);
        return;
    }
    // Cleared before the FrameChanged call below, which would otherwise apply a pending frame over
    // the first frame selected here.
    m_data->Animator = nullptr;
    TGPImageAnimator::StopAnimate(image, handler);
    UINT count = 0;
    // The frame count is tested rather than passed to CheckStatus, so an image without a time
    // dimension is no error and just skips the rewind to frame 0.
    if (GdipImageGetFrameCount(image->Native(), &FrameDimensionTime, &count) == Ok && count > 0)
        image->CheckStatus(GdipImageSelectActiveFrame(image->Native(), &FrameDimensionTime, 0));
    FrameChanged(nullptr);
}

// The argument is ignored and the animator is taken from m_data, so UpdateAnimation can pass
// nullptr just to notify.
void TGPGraphic::FrameChanged(TGPImageAnimator*) {
    if (m_data && m_data->Animator != nullptr) m_data->Animator->ApplyPendingFrame();
    if (OnChange) OnChange(this);
}

void TGPGraphic::RecreateBitmap() {
    if (Width() == 0 || Height() == 0 || m_pixelFormat == 0) return;
    // Copied out first, because NewImageData replaces m_data with an object whose sizes are 0.
    const int width = Width();
    const int height = Height();
    NewImageData();
    m_data->Image = std::make_unique<TGPBitmap>(width, height, PixelFormatToGP(m_pixelFormat));
    m_data->Width = width;
    m_data->Height = height;
}

void TGPGraphic::SetWidth(int width) {
    SetSize(width, Height());
}
void TGPGraphic::SetHeight(int height) {
    SetSize(Width(), height);
}

// An image outside bitmap mode has a fixed size, so the call throws. In bitmap mode a new bitmap
// of the given size replaces the old one; an empty graphic outside that mode just records the
// numbers.
void TGPGraphic::SetSize(int width, int height) {
    if (!m_bitmapMode && !Empty())
        throw EInvalidGraphicOperation(QStringLiteral("Cannot change the size of This image type"));
    m_data->Width = width;
    m_data->Height = height;
    if (m_bitmapMode) RecreateBitmap();
}

void TGPGraphic::LoadFromBytes(TStream& stream, std::int64_t count) {
    // Done before decoding, so if the decoder throws, the graphic is left empty and does not fall
    // back to its previous picture.
    NewImageData();
    if (m_bitmapMode) {
        m_data->Image = std::make_unique<TGPBitmap>(stream, false, count);
    } else {
        m_data->Image.reset(TGPImage::CreateFromStream(stream, count, false));
    }
    RefreshImageInfo();
    UpdateAnimation();
}

void TGPGraphic::LoadFromStream(TStream& stream) {
    // Takes everything from the current position to the end; a position past the end counts as 0
    // bytes rather than a negative length.
    LoadFromBytes(stream, std::max<std::int64_t>(stream.Size() - stream.Position(), 0));
}

void TGPGraphic::LoadFromResource(const QString& type, const QString& name) {
    QFile resource(QStringLiteral(":/%1/%2").arg(type, name));
    if (!resource.open(QIODevice::ReadOnly))
        throw EResNotFound(Format(u"Resource %s not found", {name}));
    const QByteArray bytes = resource.readAll();
    TMemoryStream stream;
    stream.WriteBuffer(bytes.constData(), bytes.size());
    // Writing leaves the position at the end, and LoadFromStream reads from the current position,
    // so without this it would find 0 bytes.
    stream.SetPosition(0);
    LoadFromStream(stream);
}

void TGPGraphic::SaveToStream(TStream& stream) {
    SaveWith(stream, ImageFormatUndefined);
}

// The format is chosen in order: the picture's own, then the caller's, then the one the image was
// decoded from. An empty picture writes nothing, which WriteData records as a count of 0.
void TGPGraphic::SaveWith(TStream& stream, const GUID& writerFormat) {
    TGPImage* image = Image();
    if (image == nullptr) return;
    GUID format = m_imageFormat;
    if (SameFormat(format, ImageFormatUndefined))
        format =
            SameFormat(writerFormat, ImageFormatUndefined) ? image->GetRawFormat() : writerFormat;
    if (SameFormat(format, ImageFormatJPEG)) return WriteJpeg(stream, format);
    if (SameFormat(format, ImageFormatGIF)) return WriteGif(stream, format);
    image->SaveAs(stream, format);
}

void TGPGraphic::WriteJpeg(TStream& stream, const GUID& format) {
    TGPEncoderParameters parameters;
    parameters.SetCount(m_jpegTransformation != 0 ? 2 : 1);
    parameters.Set(0, EncoderQuality, m_jpegQuality);
    parameters.Set(1, EncoderTransformation, m_jpegTransformation);
    Image()->SaveAs(stream, format, &parameters);
}

void TGPGraphic::WriteGif(TStream& stream, const GUID& format) {
    TGPImage* image = Image();
    // An image that is already a GIF and still has its raw data skips the quantizer, which would
    // reduce its colours again.
    if (image->RawData() != nullptr && SameFormat(image->GetRawFormat(), ImageFormatGIF))
        return image->SaveAs(stream, format);
    // Remembered because a failed attempt may already have written part of a file; the fallback
    // then starts again at the same place.
    const std::int64_t position = stream.Position();
    try {
        TOctreeQuantizer quantizer(255, 8);
        std::unique_ptr<TGPBitmap> indexed(quantizer.Quantize(image));
        indexed->SaveAs(stream, format);
    } catch (const std::exception&) {
        // GDI+'s own encoder makes its own palette.
        stream.SetPosition(position);
        image->SaveAs(stream, format);
    }
}

void TGPGraphic::Draw(TCanvas& canvas, const TRect& rect) {
    if (Image() == nullptr) return;
    try {
        const HDC dc = canvas.Handle();
        if (dc == nullptr) return;
        // Errors from DrawTo end in the handler below; code that calls DrawTo directly receives
        // them.
        std::unique_ptr<TGPGraphics> graphics(TGPGraphics::FromHDC(dc));
        DrawTo(graphics.get(), rect);
    } catch (const std::exception&) {
        // Drawing is best effort: a picture that cannot draw leaves the canvas as it was.
    }
}

void TGPGraphic::DrawTo(TGPGraphics* graphics, const TRect& rect) {
    if (graphics == nullptr || Image() == nullptr || rect.right <= rect.left ||
        rect.bottom <= rect.top)
        return;
    GraphicsState state = 0;
    // The modes set below belong to the caller's graphics object, so its state is saved and put
    // back on both the normal and the exception path.
    graphics->CheckStatus(GdipSaveGraphics(graphics->Native(), &state));
    try {
        graphics->CheckStatus(GdipSetInterpolationMode(graphics->Native(), m_interpolation));
        graphics->CheckStatus(GdipSetSmoothingMode(graphics->Native(), m_smoothing));
        // Half-pixel offset makes GDI+ sample at pixel centres, so a stretched image covers the
        // rectangle evenly instead of being shifted by half a source pixel.
        graphics->CheckStatus(GdipSetPixelOffsetMode(graphics->Native(), kPixelOffsetHalf));
        const GpRectF area = RectToGPRectF(rect);
        graphics->DrawImage(Image(), area.X, area.Y, area.Width, area.Height);
    } catch (...) {
        GdipRestoreGraphics(graphics->Native(), state);
        throw;
    }
    GdipRestoreGraphics(graphics->Native(), state);
}

void TGPGraphic::Assign(const TPersistent* source) {
    if (const auto* graphic = dynamic_cast<const TGPGraphic*>(source)) {
        // Shares the image instead of copying it, and takes nothing else from the source. The
        // target keeps its own file format, so a TJPEGImage assigned from a TPNGImage saves as
        // JPEG.
        if (graphic != this) m_data = graphic->m_data;
        return;
    }
    if (const auto* bitmap = dynamic_cast<const TBitmap*>(source)) {
        NewImageData();
        auto* vclBitmap = const_cast<TBitmap*>(bitmap);
        // The old image has already been dropped, so assigning an empty bitmap leaves this graphic
        // empty.
        if (vclBitmap->Empty()) return;
        auto gpBitmap = std::make_unique<TGPBitmap>(vclBitmap->Handle(), nullptr);
        ::PixelFormat format = 0;
        gpBitmap->CheckStatus(GdipGetImagePixelFormat(gpBitmap->Native(), &format));
        m_data->Width = vclBitmap->Width();
        m_data->Height = vclBitmap->Height();
        m_pixelFormat = PixelFormatFromGP(format);
        // GDI+ expects ARGB while a COLORREF keeps red in its lowest byte, hence the conversion of
        // the transparent colour.
        if (vclBitmap->Transparent())
            gpBitmap->MakeColorTransparent(ColorRefToARGB(COLORREF(vclBitmap->TransparentColor())));
        m_data->Image = std::move(gpBitmap);
        return;
    }
    TGraphic::Assign(source);
}

void TGPGraphic::AssignTo(TPersistent* destination) const {
    if (auto* bitmap = dynamic_cast<TBitmap*>(destination)) {
        if (Image() == nullptr) return;
        // The bitmap is filled through an in-memory BMP file, so it gets its own pixels and shares
        // nothing with this graphic. The stream must be rewound before it is read back.
        TMemoryStream stream;
        Image()->SaveAs(stream, ImageFormatBMP);
        stream.SetPosition(0);
        bitmap->LoadFromStream(stream);
        return;
    }
    if (auto* graphic = dynamic_cast<TGPGraphic*>(destination)) {
        graphic->Assign(this);
        return;
    }
    TGraphic::AssignTo(destination);
}

bool TGPGraphic::Equals(TGraphic* other) {
    auto* picture = dynamic_cast<TGPGraphic*>(other);
    if (picture == nullptr) return false;
    // Compares encoded files, not pixels, so the same image held as PNG and as BMP is unequal. If
    // either side has no image, they are equal when both hold the same data object; two graphics
    // created empty are therefore unequal.
    if (Image() != nullptr && picture->Image() != nullptr)
        return SavedBytes(*this) == SavedBytes(*picture);
    return m_data == picture->m_data;
}

void TGPGraphic::ReadData(TStream& stream) {
    std::uint32_t count = 0;
    stream.ReadBuffer(&count, 4);
    const std::int64_t available = std::max<std::int64_t>(stream.Size() - stream.Position(), 0);
    // The count is checked against the bytes present; 0 reads the rest of the stream.
    if (std::int64_t(count) > available) throw EReadError(QStringLiteral("Stream read error"));
    // Reached after the count is checked, so a count that is too large throws while the present
    // picture is still in place.
    LoadFromBytes(stream, count == 0 ? available : std::int64_t(count));
}

void TGPGraphic::WriteData(TStream& stream) {
    // Saved to memory first, because the byte count goes ahead of the data and is not known until
    // encoding is done.
    TMemoryStream saved;
    SaveToStream(saved);
    const auto count = std::uint32_t(saved.Size());
    stream.WriteBuffer(&count, 4);
    if (count > 0) stream.WriteBuffer(saved.Memory(), saved.Size());
}

TBMPImage* TGPGraphic::Thumbnail(int width, int height) {
    if (Empty()) return nullptr;
    const int pictureWidth = Width();
    const int pictureHeight = Height();
    // Ratios are compared by cross-multiplying in 64 bits, which avoids rounding and overflow. A
    // 400x300 picture in a 100x100 box compares 30000 with 40000, keeps width 100 and gets height
    // 100 * 300 / 400 = 75; a 300x400 picture becomes 75x100. A box side of 0 or less skips the
    // fitting and is passed on as given.
    if (std::int64_t(pictureWidth) * height != std::int64_t(pictureHeight) * width && width > 0 &&
        height > 0) {
        if (std::int64_t(pictureHeight) * width > std::int64_t(pictureWidth) * height) {
            width = MulDiv(height, pictureWidth, pictureHeight);
        } else {
            height = MulDiv(width, pictureHeight, pictureWidth);
        }
    }
    try {
        std::unique_ptr<TGPImage> thumbnail(Image()->GetThumbnail(width, height));
        if (!thumbnail) return nullptr;
        auto picture = std::make_unique<TBMPImage>();
        UINT thumbnailWidth = 0, thumbnailHeight = 0;
        ::PixelFormat format = 0;
        GdipGetImageWidth(thumbnail->Native(), &thumbnailWidth);
        GdipGetImageHeight(thumbnail->Native(), &thumbnailHeight);
        GdipGetImagePixelFormat(thumbnail->Native(), &format);
        // Comes after the queries above, since the move leaves `thumbnail` null. The result is a
        // TBMPImage, so it saves as BMP whatever this picture's format is.
        picture->m_data->Image = std::move(thumbnail);
        picture->m_data->Width = int(thumbnailWidth);
        picture->m_data->Height = int(thumbnailHeight);
        picture->m_pixelFormat = PixelFormatFromGP(format);
        // The caller owns the returned picture and must delete it.
        return picture.release();
    } catch (const std::exception&) {
        return nullptr;
    }
}

void RegisterGPPictureFormats() {
    const QString jpeg = QStringLiteral("JPEG Image File");
    for (const char* extension : {"jfif", "jpeg", "jpg"})
        TPicture::RegisterFileFormat(QString::fromLatin1(extension), jpeg, &NewGraphic<TJPEGImage>);
    TPicture::RegisterFileFormat(QStringLiteral("png"), QStringLiteral("Portable Network Graphics"),
                                 &NewGraphic<TPNGImage>);
    TPicture::RegisterFileFormat(QStringLiteral("gif"), QStringLiteral("GIF CompuServe GIF"),
                                 &NewGraphic<TGIFImage>);
    const QString tiff = QStringLiteral("Tag Image File Format");
    for (const char* extension : {"tif", "tiff"})
        TPicture::RegisterFileFormat(QString::fromLatin1(extension), tiff, &NewGraphic<TTIFImage>);
}

void UnregisterGPPictureFormats() {
    // Classes are identified by the factory pointer they were registered with, not by extension,
    // so this list has to match the classes registered above.
    TPicture::UnregisterGraphicClass(&NewGraphic<TJPEGImage>);
    TPicture::UnregisterGraphicClass(&NewGraphic<TPNGImage>);
    TPicture::UnregisterGraphicClass(&NewGraphic<TGIFImage>);
    TPicture::UnregisterGraphicClass(&NewGraphic<TTIFImage>);
}
