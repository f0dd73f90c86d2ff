// Graphics: QPainter on an image's active frame, or on the bitmap selected into a device context
// (copied out into a 32-bit section, drawn over, and copied back through the context's clip).
// Image attributes (a colour key range and a colour matrix) are applied pixel by pixel.
#include "GdiPlusObjects.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace gdiplus;

namespace {

// The Qt brush of a solid or texture brush.
QBrush FillOf(const GpBrush& brush) {
    // An ARGB value has the layout of a QRgb. fromRgba keeps its alpha, which the QColor
    // constructor taking a QRgb would drop.
    if (!brush.texture) return QBrush(QColor::fromRgba(brush.color));
    QBrush fill(*brush.texture);
    fill.setTransform(brush.transform);
    return fill;
}

// Carries the saved drawing state over to a fresh painter. Painters live for one call only, so
// this runs for each drawing; every interpolation mode but nearest neighbour becomes Qt's one
// smooth filter.
void Prepare(QPainter& painter, const GpGraphicsState& state) {
    constexpr SmoothingMode kHighQuality = 2;
    constexpr SmoothingMode kAntiAlias = 4;
    painter.setRenderHint(QPainter::SmoothPixmapTransform,
                          state.interpolation != InterpolationModeNearestNeighbor);
    painter.setRenderHint(QPainter::Antialiasing,
                          state.smoothing == kHighQuality || state.smoothing == kAntiAlias);
}

// Puts a drawing made on a transparent layer over a context's pixels. A context's pixels are
// opaque colour whatever their fourth byte holds (GDI leaves it as it finds it), so the layer is
// blended over the colour alone and every pixel it touches becomes opaque; the pixels it leaves
// alone keep all four bytes.
void ComposeOverOpaque(const QImage& layer, QImage& pixels) {
    for (int y = 0; y < pixels.height(); ++y) {
        // Both images must have the same size and four bytes a pixel, and the layer must be
        // premultiplied.
        const auto* over = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        auto* row = reinterpret_cast<QRgb*>(pixels.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const int alpha = qAlpha(over[x]);
            if (alpha == 0) continue;
            // The layer's colour already carries its alpha, so only the pixel below is weighted.
            // With alpha 128, a top of 128 over 200 gives 128 + (200 * 127 + 127) / 255 = 228. A
            // premultiplied channel is at most its alpha, so the sum stays within 255.
            const auto blend = [&](int top, int under) {
                return top + (under * (255 - alpha) + 127) / 255;
            };
            row[x] =
                qRgb(blend(qRed(over[x]), qRed(row[x])), blend(qGreen(over[x]), qGreen(row[x])),
                     blend(qBlue(over[x]), qBlue(row[x])));
        }
    }
}

// Draws on the bitmap selected into the context, in its logical coordinates, as GDI+ draws on a
// device: over opaque colour. Only the context's clip box is copied out and back, so a small
// drawing on a large buffer clipped to a control costs the control's pixels, not the buffer's.
template <class Paint>
GpStatus PaintOnContext(GpGraphics& graphics, Paint&& paint) {
    const HDC dc = graphics.dc;
    RECT box{};
    const int clip = GetClipBox(dc, &box);
    // An empty clip means nothing can show, which counts as success; only a failed query is an
    // error.
    if (clip == RGN_ERROR) return InvalidParameter;
    if (clip == NULLREGION) return Ok;
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    BITMAPINFO info{};
    // The negative height stores the rows top-down, the order QImage expects, and 32 bits a pixel
    // make each row exactly width * 4 bytes, as the view below assumes.
    info.bmiHeader =
        BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (section == nullptr) return OutOfMemory;
    const HDC copy = CreateCompatibleDC(nullptr);
    const HGDIOBJ previous = SelectObject(copy, section);
    // The present pixels are fetched first: they are what the layer is blended over, and those it
    // leaves alone are written back as they were.
    BitBlt(copy, 0, 0, width, height, dc, box.left, box.top, SRCCOPY);
    {
        // Painting goes to a separate transparent layer so that its alpha afterwards tells which
        // pixels were touched and how strongly.
        QImage layer(width, height, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            // The inner block ends the painter before the layer is read.
            QPainter painter(&layer);
            Prepare(painter, graphics.state);
            // Callers paint in the context's coordinates, while the layer starts at the clip box:
            // with box.left at 100, a drawing at x = 120 lands in column 20.
            painter.translate(-box.left, -box.top);
            paint(painter);
        }
        // The view wraps the section's memory without owning it, so the blend writes straight into
        // the section. It has to be gone before DeleteObject releases that memory.
        QImage view(static_cast<uchar*>(bits), width, height, width * 4, kDirectFormat);
        ComposeOverOpaque(layer, view);
    }
    // The box may enclose more than a clip region of another shape; copying through the context
    // leaves the pixels outside the region alone.
    const BOOL copied = BitBlt(dc, box.left, box.top, width, height, copy, 0, 0, SRCCOPY);
    // The section must be deselected before it is deleted, since GDI bitmaps are not to be deleted
    // while selected into a context.
    SelectObject(copy, previous);
    DeleteDC(copy);
    DeleteObject(section);
    return copied ? Ok : Win32Error;
}

// Runs the paint callback at most once and before returning, so callers may capture their
// arguments by reference. A device context takes precedence over an image. On an image the painter
// works on the frame itself, with no layer between, so the frame's own alpha takes part in the
// blending.
template <class Paint>
GpStatus PaintOn(GpGraphics* graphics, Paint&& paint) {
    if (graphics->dc != nullptr) return PaintOnContext(*graphics, std::forward<Paint>(paint));
    GpImage* image = graphics->image;
    if (image == nullptr) return InvalidParameter;
    // A lock may have handed out a pointer into this very frame, so drawing waits until it is
    // released.
    if (image->lock) return WrongState;
    QPainter painter(&image->Pixels());
    Prepare(painter, graphics->state);
    paint(painter);
    return Ok;
}

// Both ends of each channel's range belong to it, and alpha is not compared: with low and high
// both 0xFFFF00FF, magenta of any opacity matches. If a channel's low is above its high, no pixel
// matches.
bool InKeyRange(QRgb pixel, ARGB low, ARGB high) {
    const auto inside = [](int value, int first, int last) {
        return value >= first && value <= last;
    };
    return inside(qRed(pixel), qRed(low), qRed(high)) &&
           inside(qGreen(pixel), qGreen(low), qGreen(high)) &&
           inside(qBlue(pixel), qBlue(low), qBlue(high));
}

// The colour as a row vector (red, green, blue, alpha, 1) times the matrix.
QRgb Transformed(QRgb pixel, const ColorMatrix& matrix) {
    const float input[5] = {qRed(pixel) / 255.0f, qGreen(pixel) / 255.0f, qBlue(pixel) / 255.0f,
                            qAlpha(pixel) / 255.0f, 1.0f};
    int output[4];
    // The constant 1 makes the fifth row an offset: red 51 is 0.2, and an identity matrix with 0.2
    // in m[4][0] turns it into 0.4, that is 102. Results outside 0 to 255 are clamped, and the
    // fifth column is not read.
    for (int column = 0; column < 4; ++column) {
        float sum = 0;
        for (int row = 0; row < 5; ++row) sum += input[row] * matrix.m[row][column];
        output[column] = std::clamp(int(std::lround(sum * 255.0f)), 0, 255);
    }
    return qRgba(output[0], output[1], output[2], output[3]);
}

// Expects 32-bit ARGB pixels that are not premultiplied. The picture comes by value and scanLine
// detaches it from any image sharing its pixels, so the source image is not altered.
QImage WithAttributes(QImage picture, const GpImageAttributes* attributes) {
    if (attributes == nullptr || (!attributes->keyed && !attributes->matrix)) return picture;
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            // The key is compared with the original colour, before the matrix. A keyed pixel skips
            // the matrix, whose offset row could otherwise make it visible again.
            if (attributes->keyed && InKeyRange(row[x], attributes->keyLow, attributes->keyHigh)) {
                row[x] = 0;
                continue;
            }
            if (attributes->matrix) row[x] = Transformed(row[x], *attributes->matrix);
        }
    }
    return picture;
}

GpStatus DrawPart(GpGraphics* graphics, GpImage* image, const QRectF& target, const QRect& source,
                  const GpImageAttributes* attributes) {
    if (graphics == nullptr || image == nullptr) return InvalidParameter;
    // The part is copied out before painting starts, so an image can be drawn onto itself. Where
    // the source rectangle reaches outside the image, QImage::copy supplies transparent pixels.
    const QImage picture = WithAttributes(image->Argb().copy(source), attributes);
    return PaintOn(graphics, [&](QPainter& painter) {
        painter.drawImage(target, picture, QRectF(0, 0, picture.width(), picture.height()));
    });
}

}  // namespace

GpStatus GdipCreateFromHDC(HDC dc, GpGraphics** graphics) {
    return Guarded([&] {
        if (dc == nullptr || graphics == nullptr) return OutOfMemory;
        // A context without a bitmap has nothing to draw on. Failures here are reported as
        // OutOfMemory, even for null arguments, unlike in the other functions.
        if (GetCurrentObject(dc, OBJ_BITMAP) == nullptr) return OutOfMemory;
        auto made = std::make_unique<GpGraphics>();
        // The context is borrowed: it has to outlive the graphics, and GdipDeleteGraphics does not
        // release it.
        made->dc = dc;
        *graphics = made.release();
        return Ok;
    });
}

GpStatus GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics) {
    return Guarded([&] {
        if (image == nullptr || graphics == nullptr) return InvalidParameter;
        // Indexed pictures cannot be drawn on.
        if (image->Pixels().format() != kDirectFormat) return OutOfMemory;
        auto made = std::make_unique<GpGraphics>();
        // The image is borrowed too and must outlive the graphics. Its active frame is looked up
        // at each drawing, so selecting another frame redirects later drawings.
        made->image = image;
        *graphics = made.release();
        return Ok;
    });
}

GpStatus GdipDeleteGraphics(GpGraphics* graphics) {
    return Guarded([&] {
        if (graphics == nullptr) return InvalidParameter;
        delete graphics;
        return Ok;
    });
}

GpStatus GdipGraphicsClear(GpGraphics* graphics, ARGB color) {
    return Guarded([&] {
        if (graphics == nullptr) return InvalidParameter;
        return PaintOn(graphics, [&](QPainter& painter) {
            // Source mode makes the colour replace what is there, alpha included. On a device
            // context it replaces only the layer, which is then blended, so a translucent colour
            // still lets the old pixels through.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            // Drops the shift to the clip box, as the rectangle below is in the device's own
            // pixels; with the shift kept, the right and bottom edges would stay uncleared.
            painter.resetTransform();
            painter.fillRect(QRect(0, 0, painter.device()->width(), painter.device()->height()),
                             QColor::fromRgba(color));
        });
    });
}

GpStatus GdipSetPageUnit(GpGraphics* graphics, GpUnit unit) {
    return Guarded([&] {
        // Units that would need coordinates scaled are refused, so drawing functions can use their
        // coordinates as pixels.
        if (graphics == nullptr || (unit != UnitPixel && unit != UnitDisplay))
            return InvalidParameter;
        graphics->state.unit = unit;
        return Ok;
    });
}

GpStatus GdipSetInterpolationMode(GpGraphics* graphics, InterpolationMode mode) {
    return Guarded([&] {
        if (graphics == nullptr || mode < 0 || mode > InterpolationModeHighQualityBicubic)
            return InvalidParameter;
        graphics->state.interpolation = mode;
        return Ok;
    });
}

GpStatus GdipGetInterpolationMode(GpGraphics* graphics, InterpolationMode* mode) {
    return Guarded([&] {
        if (graphics == nullptr || mode == nullptr) return InvalidParameter;
        *mode = graphics->state.interpolation;
        return Ok;
    });
}

GpStatus GdipSetSmoothingMode(GpGraphics* graphics, SmoothingMode mode) {
    return Guarded([&] {
        if (graphics == nullptr) return InvalidParameter;
        graphics->state.smoothing = mode;
        return Ok;
    });
}

GpStatus GdipSetPixelOffsetMode(GpGraphics* graphics, PixelOffsetMode mode) {
    return Guarded([&] {
        if (graphics == nullptr) return InvalidParameter;
        graphics->state.pixelOffset = mode;
        return Ok;
    });
}

GpStatus GdipSaveGraphics(GpGraphics* graphics, GraphicsState* state) {
    return Guarded([&] {
        if (graphics == nullptr || state == nullptr) return InvalidParameter;
        // The token handed out is the depth of the stack after the push, so the first is 1 and 0
        // is never valid.
        graphics->saved.push_back(graphics->state);
        *state = GraphicsState(graphics->saved.size());
        return Ok;
    });
}

GpStatus GdipRestoreGraphics(GpGraphics* graphics, GraphicsState state) {
    return Guarded([&] {
        if (graphics == nullptr || state == 0 || state > graphics->saved.size())
            return InvalidParameter;
        // Copied out before the stack shrinks. The restored entry and all saved after it are
        // dropped: of three saved states, restoring 2 leaves only the first, and tokens 2 and 3
        // are refused until saved anew.
        graphics->state = graphics->saved[state - 1];
        graphics->saved.resize(state - 1);
        return Ok;
    });
}

GpStatus GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width,
                           REAL height) {
    return Guarded([&] {
        if (graphics == nullptr || brush == nullptr) return InvalidParameter;
        // A texture is anchored at the drawing's origin, not at the rectangle, so neighbouring
        // fills continue one pattern; the brush's transform moves it.
        const QBrush fill = FillOf(*brush);
        return PaintOn(graphics, [&](QPainter& painter) {
            painter.fillRect(QRectF(x, y, width, height), fill);
        });
    });
}

// Qt measures angles counter-clockwise in sixteenths of a degree, GDI+ clockwise in degrees.
GpStatus GdipFillPie(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height,
                     REAL startAngle, REAL sweepAngle) {
    return Guarded([&] {
        if (graphics == nullptr || brush == nullptr) return InvalidParameter;
        const QBrush fill = FillOf(*brush);
        return PaintOn(graphics, [&](QPainter& painter) {
            // Without this, Qt would also outline the pie with its default pen.
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            // A start of 90 and a sweep of 45 degrees become -1440 and -720.
            painter.drawPie(QRectF(x, y, width, height), qRound(-startAngle * 16),
                            qRound(-sweepAngle * 16));
        });
    });
}

GpStatus GdipDrawImageRect(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL width,
                           REAL height) {
    return Guarded([&] {
        // Checked here as well as in DrawPart, because the image's rectangle is read while the
        // arguments are being built.
        if (image == nullptr) return InvalidParameter;
        return DrawPart(graphics, image, QRectF(x, y, width, height), image->Pixels().rect(),
                        nullptr);
    });
}

GpStatus GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, INT x, INT y, INT width,
                            INT height) {
    return GdipDrawImageRect(graphics, image, REAL(x), REAL(y), REAL(width), REAL(height));
}

GpStatus GdipDrawImageRectRectI(GpGraphics* graphics, GpImage* image, INT x, INT y, INT width,
                                INT height, INT sourceX, INT sourceY, INT sourceWidth,
                                INT sourceHeight, GpUnit sourceUnit,
                                const GpImageAttributes* attributes, DrawImageAbort, void*) {
    return Guarded([&] {
        // Source rectangles are taken in pixels only. The abort callback is not called.
        if (sourceUnit != UnitPixel) return NotImplemented;
        return DrawPart(graphics, image, QRectF(x, y, width, height),
                        QRect(sourceX, sourceY, sourceWidth, sourceHeight), attributes);
    });
}

GpStatus GdipCreateImageAttributes(GpImageAttributes** attributes) {
    return Guarded([&] {
        if (attributes == nullptr) return InvalidParameter;
        *attributes = new GpImageAttributes;
        return Ok;
    });
}

GpStatus GdipDisposeImageAttributes(GpImageAttributes* attributes) {
    return Guarded([&] {
        if (attributes == nullptr) return InvalidParameter;
        delete attributes;
        return Ok;
    });
}

GpStatus GdipSetImageAttributesColorKeys(GpImageAttributes* attributes, ColorAdjustType type,
                                         BOOL enable, ARGB low, ARGB high) {
    return Guarded([&] {
        if (attributes == nullptr || type != ColorAdjustTypeDefault) return InvalidParameter;
        // The range is stored even when the key is being switched off; the flag alone decides
        // whether it applies.
        attributes->keyed = enable != FALSE;
        attributes->keyLow = low;
        attributes->keyHigh = high;
        return Ok;
    });
}

GpStatus GdipSetImageAttributesColorMatrix(GpImageAttributes* attributes, ColorAdjustType type,
                                           BOOL enable, const ColorMatrix* matrix,
                                           const ColorMatrix*, ColorMatrixFlags) {
    return Guarded([&] {
        if (attributes == nullptr || type != ColorAdjustTypeDefault ||
            (enable && matrix == nullptr)) {
            return InvalidParameter;
        }
        // The matrix is held by value, so the caller's may go away after the call. Switching off
        // needs no matrix, and null is accepted then.
        attributes->matrix.reset();
        if (enable) attributes->matrix = *matrix;
        return Ok;
    });
}

GpStatus GdipCreateSolidFill(ARGB color, GpSolidFill** brush) {
    // The absent texture is what marks a brush as solid, for FillOf and for the texture functions
    // that refuse it.
    return Guarded([&] {
        if (brush == nullptr) return InvalidParameter;
        *brush = new GpBrush{color, std::nullopt, WrapModeTile, QTransform()};
        return Ok;
    });
}

GpStatus GdipCreateTexture2I(GpImage* image, WrapMode wrap, INT x, INT y, INT width, INT height,
                             GpTexture** brush) {
    return Guarded([&] {
        if (image == nullptr || brush == nullptr || width <= 0 || height <= 0)
            return InvalidParameter;
        const QRect part(x, y, width, height);
        // With the part wholly inside the frame, the copy below needs no padding. The brush gets
        // pixels of its own and does not depend on the image afterwards.
        if (!image->Pixels().rect().contains(part)) return OutOfMemory;
        *brush = new GpBrush{0, image->Argb().copy(part), wrap, QTransform()};
        return Ok;
    });
}

GpStatus GdipTranslateTextureTransform(GpTexture* brush, REAL dx, REAL dy, MatrixOrder order) {
    return Guarded([&] {
        if (brush == nullptr || !brush->texture) return InvalidParameter;
        const QTransform move = QTransform::fromTranslate(dx, dy);
        // In Qt the left factor of a product applies first. If the transform held a scaling by 2,
        // a move of 10 would shift the texture by 10 when appended and by 20 when prepended.
        brush->transform =
            order == MatrixOrderAppend ? brush->transform * move : move * brush->transform;
        return Ok;
    });
}

GpStatus GdipResetTextureTransform(GpTexture* brush) {
    return Guarded([&] {
        if (brush == nullptr || !brush->texture) return InvalidParameter;
        brush->transform.reset();
        return Ok;
    });
}

GpStatus GdipCloneBrush(GpBrush* brush, GpBrush** clone) {
    return Guarded([&] {
        // The copy has its own colour and transform; the texture's pixels are shared by Qt until
        // one side writes to them.
        if (brush == nullptr || clone == nullptr) return InvalidParameter;
        *clone = new GpBrush(*brush);
        return Ok;
    });
}

GpStatus GdipDeleteBrush(GpBrush* brush) {
    return Guarded([&] {
        if (brush == nullptr) return InvalidParameter;
        delete brush;
        return Ok;
    });
}
