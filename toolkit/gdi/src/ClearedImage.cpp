#include "gdi/ClearedImage.h"

#include <cstdlib>

namespace gdi {

QImage ClearedImage(int width, int height, QImage::Format format) {
    if (width <= 0 || height <= 0 || format == QImage::Format_Invalid) return {};
    // The row length QImage gives its own pictures: whole 32-bit words.
    const qsizetype bitsPerRow = qsizetype(width) * QImage::toPixelFormat(format).bitsPerPixel();
    const qsizetype rowBytes = (bitsPerRow + 31) / 32 * 4;
    void* pixels = std::calloc(std::size_t(height), std::size_t(rowBytes));
    if (!pixels) return {};
    QImage image(static_cast<uchar*>(pixels), width, height, rowBytes, format, std::free, pixels);
    if (image.isNull()) std::free(pixels);
    return image;
}

}  // namespace gdi
