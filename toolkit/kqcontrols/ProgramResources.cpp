#include "kqcontrols/ProgramResources.h"

#include <QFile>
#include <QImage>
#include <QStringList>

#include <algorithm>

#include <vector>

namespace {

// The hot spot "x,y" of a cursor picture, clamped into the picture; (0, 0) when missing.
void HotSpotOf(const QImage& picture, DWORD& x, DWORD& y) {
    const QStringList parts = picture.text(QStringLiteral("HotSpot")).split(',');
    x = y = 0;
    if (parts.size() != 2) return;
    bool xOk = false;
    bool yOk = false;
    const int px = parts[0].trimmed().toInt(&xOk);
    const int py = parts[1].trimmed().toInt(&yOk);
    if (!xOk || !yOk) return;
    x = DWORD(std::clamp(px, 0, picture.width() - 1));
    y = DWORD(std::clamp(py, 0, picture.height() - 1));
}

// An icon or cursor handle of a resource picture: its 32-bit picture with alpha and a mask that
// marks the fully transparent pixels; a cursor also takes the picture's hot spot. Null when the
// picture is missing.
HICON HandleOfPicture(const QString& resource, bool cursor) {
    QImage picture(resource);
    if (picture.isNull()) return nullptr;
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    const int width = picture.width();
    const int height = picture.height();
    // Colour rows top-down as B, G, R, A; the mask marks fully transparent pixels (1 = see
    // through), in word-aligned rows of one bit per pixel.
    std::vector<BYTE> colour(std::size_t(width) * std::size_t(height) * 4);
    const int maskStride = ((width + 15) / 16) * 2;
    std::vector<BYTE> mask(std::size_t(maskStride) * std::size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            BYTE* pixel = &colour[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
            pixel[0] = BYTE(qBlue(row[x]));
            pixel[1] = BYTE(qGreen(row[x]));
            pixel[2] = BYTE(qRed(row[x]));
            pixel[3] = BYTE(qAlpha(row[x]));
            if (qAlpha(row[x]) == 0)
                mask[std::size_t(y) * std::size_t(maskStride) + std::size_t(x / 8)] |=
                    BYTE(0x80 >> (x % 8));
        }
    }
    const HBITMAP colourBitmap = CreateBitmap(width, height, 1, 32, colour.data());
    const HBITMAP maskBitmap = CreateBitmap(width, height, 1, 1, mask.data());
    ICONINFO info{cursor ? FALSE : TRUE, 0, 0, maskBitmap, colourBitmap};
    if (cursor) HotSpotOf(picture, info.xHotspot, info.yHotspot);
    const HICON handle =
        colourBitmap != nullptr && maskBitmap != nullptr ? CreateIconIndirect(&info) : nullptr;
    if (colourBitmap != nullptr) DeleteObject(colourBitmap);
    if (maskBitmap != nullptr) DeleteObject(maskBitmap);
    return handle;
}

bool IsResourceName(const QString& name) {
    return !name.isEmpty() && !name.contains('/');
}

}  // namespace

HCURSOR LoadCursorResource(const QString& name) {
    if (!IsResourceName(name)) return nullptr;
    return HandleOfPicture(QStringLiteral(":/cursors/%1.png").arg(name), true);
}

HICON LoadIconResource(const QString& name) {
    if (!IsResourceName(name)) return nullptr;
    return HandleOfPicture(QStringLiteral(":/icons/%1.png").arg(name), false);
}

QByteArray LoadResourceData(const QString& type, const QString& name) {
    if (type.isEmpty() || name.isEmpty() || name.contains('/') || type.contains('/')) return {};
    QFile file(QStringLiteral(":/%1/%2").arg(type.toLower(), name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}
