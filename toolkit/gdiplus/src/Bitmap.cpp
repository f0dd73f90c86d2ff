// Bitmaps: new ones, ones made from GDI bitmaps and back, and locked pixel access.
#include "GdiPlusObjects.h"

#include <QPainter>

#include <cstring>
#include <memory>

using namespace gdiplus;

namespace {

// The Qt form of a lock format, or Format_Invalid for formats pixels cannot be locked in.
QImage::Format LockedQtFormat(PixelFormat format) {
    switch (format) {
        case PixelFormat32bppARGB:
            return QImage::Format_ARGB32;
        case PixelFormat32bppPARGB:
            return QImage::Format_ARGB32_Premultiplied;
        case PixelFormat32bppRGB:
            return QImage::Format_RGB32;
        case PixelFormat24bppRGB:
            // GDI+ keeps 24-bit pixels blue first in memory, which is Qt's BGR888, not RGB888.
            return QImage::Format_BGR888;
        case PixelFormat8bppIndexed:
            return QImage::Format_Indexed8;
        default:
            return QImage::Format_Invalid;
    }
}

// Rounds a row up to whole 32-bit words, as GDI+ strides are: 3 pixels of 24 bits are 72 bits,
// rounded to 96, so 12 bytes.
int LockedStride(int width, PixelFormat format) {
    return ((width * DepthOf(format) + 31) & ~31) / 8;
}

// The sums are made in 64 bits so that an X near the INT limit cannot wrap round and pass. Empty
// and negative rectangles fail too.
bool InsideFrame(const GpRect& rect, const QImage& frame) {
    return rect.X >= 0 && rect.Y >= 0 && rect.Width > 0 && rect.Height > 0 &&
           std::int64_t(rect.X) + rect.Width <= frame.width() &&
           std::int64_t(rect.Y) + rect.Height <= frame.height();
}

// Goes row by row because the two strides may differ; the smaller one bounds each copy, so neither
// side is overrun.
void CopyRows(const QImage& from, std::vector<BYTE>& to, int stride) {
    const std::size_t rowBytes = std::min<std::size_t>(std::size_t(from.bytesPerLine()), stride);
    for (int y = 0; y < from.height(); ++y)
        std::memcpy(to.data() + std::size_t(y) * stride, from.constScanLine(y), rowBytes);
}

// Writes the locked buffer back into the frame it was taken from.
void StoreLocked(GpImage& image, const Lock& lock) {
    // Wraps the buffer without copying it, so the lock has to outlive this image. The stride is
    // passed because it must be the one the buffer was laid out with.
    QImage written(lock.buffer.data(), lock.rect.Width, lock.rect.Height,
                   LockedStride(lock.rect.Width, lock.format), LockedQtFormat(lock.format));
    QImage& frame = image.Pixels();
    if (lock.format == PixelFormat8bppIndexed) written.setColorTable(frame.colorTable());
    // The pixels must be in the frame's own format before their bytes are copied. For an indexed
    // frame the colours are mapped to its existing palette, which stays as it was.
    const QImage stored = frame.format() == kIndexedFormat
                              ? written.convertToFormat(kIndexedFormat, frame.colorTable())
                              : written.convertToFormat(kDirectFormat);
    // Only the locked rectangle is overwritten. With 4 bytes per pixel and X = 2, each row is
    // written from byte 8 on.
    const int bytesPerPixel = frame.depth() / 8;
    for (int y = 0; y < lock.rect.Height; ++y) {
        std::memcpy(frame.scanLine(lock.rect.Y + y) + std::size_t(lock.rect.X) * bytesPerPixel,
                    stored.constScanLine(y), std::size_t(lock.rect.Width) * bytesPerPixel);
    }
}

}  // namespace

GpStatus GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format,
                                   BYTE* scan0, GpBitmap** bitmap) {
    return Guarded([&] {
        if (bitmap == nullptr || width <= 0 || height <= 0) return InvalidParameter;
        const QImage::Format lockable = LockedQtFormat(format);
        // The 48 and 64-bit formats can be created but not locked, so they pass here and are
        // refused below if the caller brings pixels.
        if (lockable == QImage::Format_Invalid && format != PixelFormat48bppRGB &&
            format != PixelFormat64bppARGB) {
            return InvalidParameter;
        }
        // Has to come before NewBitmap, so that an oversized request is refused without allocating
        // its pixels.
        if (FrameTooLarge(width, height, format)) return OutOfMemory;
        std::unique_ptr<GpBitmap> made(NewBitmap(width, height, format));
        if (scan0 != nullptr) {
            if (lockable == QImage::Format_Invalid || stride == 0) return InvalidParameter;
            QImage given(scan0, width, height, stride, lockable);
            // Raw indexes carry no colours, so they take the palette the new bitmap was given.
            if (format == PixelFormat8bppIndexed) given.setColorTable(made->Pixels().colorTable());
            made->Pixels() =
                IsIndexed(format) ? given.copy() : given.convertToFormat(kDirectFormat);
        }
        *bitmap = made.release();
        return Ok;
    });
}

GpStatus GdipCreateBitmapFromHBITMAP(HBITMAP handle, void*, GpBitmap** bitmap) {
    return Guarded([&] {
        if (handle == nullptr || bitmap == nullptr) return InvalidParameter;
        BITMAP record{};
        // A short answer from GetObject means the handle is not a bitmap. The height may be
        // negative, hence the std::abs below; only zero is refused.
        if (GetObject(handle, sizeof record, &record) < int(sizeof(BITMAP)) ||
            record.bmWidth <= 0 || record.bmHeight == 0) {
            return InvalidParameter;
        }
        const int width = record.bmWidth;
        const int height = std::abs(record.bmHeight);
        std::unique_ptr<GpBitmap> made(NewBitmap(width, height, PixelFormat32bppRGB));
        BITMAPINFO info{};
        // The negative height asks for top-down rows, the order QImage keeps. Rows of 32-bit
        // pixels need no padding, so GetDIBits can write straight into the frame.
        info.bmiHeader = BITMAPINFOHEADER{
            sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        const HDC dc = CreateCompatibleDC(nullptr);
        const int lines =
            GetDIBits(dc, handle, 0, UINT(height), made->Pixels().bits(), &info, DIB_RGB_COLORS);
        DeleteDC(dc);
        // A partial read counts as failure; the unique_ptr then frees the new bitmap and the
        // caller's pointer stays untouched.
        if (lines != height) return InvalidParameter;
        // The alpha byte of a GDI bitmap is not part of its colour.
        made->Pixels() =
            made->Pixels().convertToFormat(QImage::Format_RGB32).convertToFormat(kDirectFormat);
        *bitmap = made.release();
        return Ok;
    });
}

GpStatus GdipCreateHBITMAPFromBitmap(GpBitmap* bitmap, HBITMAP* handle, ARGB background) {
    return Guarded([&] {
        if (bitmap == nullptr || handle == nullptr) return InvalidParameter;
        const QImage picture = bitmap->Argb();
        QImage composed(picture.size(), kDirectFormat);
        composed.fill(QColor::fromRgba(background));
        {
            // The inner scope ends the painter before the composed pixels are read. Its default
            // mode blends by alpha, so the background shows through where the picture is
            // transparent.
            QPainter painter(&composed);
            painter.drawImage(0, 0, picture);
        }
        BITMAPINFO info{};
        info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER),
                                          picture.width(),
                                          -picture.height(),
                                          1,
                                          32,
                                          BI_RGB,
                                          0,
                                          0,
                                          0,
                                          0,
                                          0};
        void* bits = nullptr;
        // On success the section belongs to the caller. It is top-down with 32-bit pixels, like
        // the composed image, so one memcpy moves all rows.
        const HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (section == nullptr) return OutOfMemory;
        std::memcpy(bits, composed.constBits(), std::size_t(composed.sizeInBytes()));
        *handle = section;
        return Ok;
    });
}

GpStatus GdipBitmapLockBits(GpBitmap* bitmap, const GpRect* rect, UINT flags, PixelFormat format,
                            BitmapData* data) {
    return Guarded([&] {
        if (bitmap == nullptr || data == nullptr) return InvalidParameter;
        if (bitmap->lock) return WrongState;
        QImage& frame = bitmap->Pixels();
        // A null rectangle locks the whole frame.
        const GpRect area = rect ? *rect : GpRect{0, 0, frame.width(), frame.height()};
        const QImage::Format qtFormat = LockedQtFormat(format);
        if (!InsideFrame(area, frame) || (flags & (ImageLockModeRead | ImageLockModeWrite)) == 0 ||
            qtFormat == QImage::Format_Invalid) {
            return InvalidParameter;
        }
        // Indexes can be handed out only when the frame itself holds indexes; a direct-colour
        // frame is not reduced to a palette here.
        if (format == PixelFormat8bppIndexed && frame.format() != kIndexedFormat)
            return InvalidParameter;
        Lock lock{area, flags, format, false, {}};
        // These locks point into the frame itself, so writes land at once. Other combinations go
        // through a converted buffer that unlocking stores back.
        const bool direct = (format == PixelFormat32bppARGB && frame.format() == kDirectFormat) ||
                            (format == PixelFormat8bppIndexed);
        *data = BitmapData{UINT(area.Width), UINT(area.Height), 0, format, nullptr, 0};
        if (direct) {
            lock.direct = true;
            // The stride is that of the whole frame, not of the rectangle. In a frame 100 pixels
            // wide with 4 bytes each, X = 10 and Y = 2 start at 2 * 400 + 40 = 840.
            data->Stride = INT(frame.bytesPerLine());
            data->Scan0 = frame.scanLine(area.Y) + std::size_t(area.X) * (frame.depth() / 8);
        } else {
            const int stride = LockedStride(area.Width, format);
            // A lock for writing alone starts from zeros, not from the frame's pixels. The whole
            // rectangle is stored on unlock, so pixels the caller leaves unwritten become zero.
            lock.buffer.assign(std::size_t(stride) * std::size_t(area.Height), 0);
            if (flags & ImageLockModeRead)
                CopyRows(
                    frame.copy(area.X, area.Y, area.Width, area.Height).convertToFormat(qtFormat),
                    lock.buffer, stride);
            data->Stride = stride;
            data->Scan0 = lock.buffer.data();
        }
        // Moving the vector keeps its heap block, so the Scan0 already given to the caller stays
        // valid. Copying the lock would leave it dangling.
        bitmap->lock = std::move(lock);
        return Ok;
    });
}

GpStatus GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* data) {
    return Guarded([&] {
        if (bitmap == nullptr || data == nullptr) return InvalidParameter;
        if (!bitmap->lock) return WrongState;
        // The lock is taken out and cleared before anything is stored, so the bitmap is unlocked
        // even if storing fails. The rectangle and format come from this record, not from the
        // caller's data.
        const Lock lock = std::move(*bitmap->lock);
        bitmap->lock.reset();
        // A direct lock has already written in place, and changes to a read-only buffer are
        // dropped.
        if (!lock.direct && (lock.flags & ImageLockModeWrite)) StoreLocked(*bitmap, lock);
        return Ok;
    });
}

GpStatus GdipBitmapGetPixel(GpBitmap* bitmap, INT x, INT y, ARGB* color) {
    return Guarded([&] {
        if (bitmap == nullptr || color == nullptr) return InvalidParameter;
        // QImage::pixel looks indexes up in the colour table, so indexed frames answer with a
        // colour as well.
        const QImage& frame = bitmap->Pixels();
        if (x < 0 || y < 0 || x >= frame.width() || y >= frame.height()) return InvalidParameter;
        *color = frame.pixel(x, y);
        return Ok;
    });
}
