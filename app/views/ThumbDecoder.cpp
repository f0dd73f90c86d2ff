/*
 * Turns a picture file into a thumbnail for the requested box and reports the outcome as a status
 * beside the request. DecodeThumb checks the path, whether the file opens, the box and the image
 * kind before decoding; icons then go through Qt's ICO reader and the other kinds through
 * PixLoadToFit. Both ways give a Pix picture, which is scaled where the fitted size differs and
 * copied into a QImage. PixPtr owns each Pix picture, so the early returns free it.
 */
#include "views/ThumbDecoder.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <memory>

#include "kqcontrols/KQCommon.h"
#include "kqcontrols/KQImageKinds.h"
#include "pixara/Pixara.h"

namespace {

struct PixFreer {
    void operator()(PixImage* image) const { PixFree(image); }
};
using PixPtr = std::unique_ptr<PixImage, PixFreer>;

// Gives null both when the picture can't be created and when it can't be sized, so the caller has
// one thing to test.
PixPtr SizedPicture(int width, int height) {
    PixPtr picture(PixCreate());
    if (picture && !PixSetSize(picture.get(), width, height, 32)) picture.reset();
    return picture;
}

// A bottom-up 32-bit picture as a QImage with its top row first.
QImage ToQImage(PixImage* picture) {
    const int width = PixWidth(picture);
    const int height = PixHeight(picture);
    const int stride = PixStride(picture);
    const BYTE* bits = PixBits(picture);
    if (bits == nullptr || width < 1 || height < 1) return {};
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull()) return {};
    for (int row = 0; row < height; ++row)
        std::memcpy(image.scanLine(height - 1 - row), bits + std::size_t(row) * std::size_t(stride),
                    std::size_t(width) * 4);
    return image;
}

// The largest picture of an ICO file, read by Qt's ICO reader as TIcon reads them.
PixPtr LoadIconFile(const QString& path) {
    QImageReader reader(path, "ico");
    QImage largest;
    const int count = std::max(reader.imageCount(), 1);
    for (int index = 0; index < count; ++index) {
        // The reader starts at the first image, so only the later ones need a jump.
        if (index > 0 && !reader.jumpToImage(index)) break;
        const QImage frame = reader.read();
        // A frame that can't be read is null with area 0, so it never wins; of two equal areas the
        // earlier one stays.
        if (frame.width() * frame.height() > largest.width() * largest.height()) largest = frame;
    }
    if (largest.isNull()) return nullptr;
    largest = largest.convertToFormat(QImage::Format_ARGB32);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = largest.width();
    header.biHeight = -largest.height();  // top-down
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    // Rows of 32-bit BI_RGB pixels have no padding, and neither do those of Format_ARGB32, so the
    // bits can be passed as they lie.
    return PixPtr(PixFromBitmap(&header, largest.constBits()));
}

// PixScale's filter for a quality: the thumbnail quality (halving first) or one step.
bool HalvesFirst(int quality) {
    return quality == 2 || quality == 4 || quality == 6 || quality == 7;
}

constexpr int kNearestQuality = 5;

}  // namespace

TThumbResult DecodeThumb(const TThumbRequest& request) {
    TThumbResult result;
    result.request = request;
    const QString& path = request.path;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isDir()) return result;  // Missing
    {
        // Opened just to learn whether it can be read; the block closes it again before a decoder
        // opens it.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            result.status = TThumbStatus::InUse;
            return result;
        }
    }
    // From here on an early return means Refused, until the finished image sets Decoded.
    result.status = TThumbStatus::Refused;
    const int boxWidth = request.size.width();
    const int boxHeight = request.size.height();
    const TImageKind kind = GetImageKindOfFile(path);
    if (boxWidth < 1 || boxHeight < 1 || kind == ikJpeg2000 || kind == ikWmf || kind == ikEmf)
        return result;

    PixPtr picture;
    INT fullSize[2] = {0, 0};
    if (kind == ikIcon) {
        picture = LoadIconFile(path);
        if (picture) {
            fullSize[0] = PixWidth(picture.get());
            fullSize[1] = PixHeight(picture.get());
        }
    } else {
        picture.reset(PixCreate());
        if (picture && !PixLoadToFit(picture.get(), reinterpret_cast<LPCWSTR>(path.utf16()),
                                     boxWidth, boxHeight, fullSize))
            picture.reset();
    }
    if (!picture) return result;

    const int width = PixWidth(picture.get());
    const int height = PixHeight(picture.get());
    TRect placed;
    FitRect(TRect{0, 0, boxWidth, boxHeight}, width, height, placed, false, true, false);
    // The clamp keeps the thumbnail no larger than the picture and stops a side from vanishing: a
    // height that comes out as 0 becomes 1.
    const int placedWidth = std::clamp(int(placed.right - placed.left), 1, width);
    const int placedHeight = std::clamp(int(placed.bottom - placed.top), 1, height);

    QImage image;
    if (placedWidth == width && placedHeight == height) {
        image = ToQImage(picture.get());
    } else if (request.quality == kNearestQuality) {
        image =
            ToQImage(picture.get())
                .scaled(placedWidth, placedHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    } else {
        // Quality 4 is passed on as 4, while 3 goes as 0. If creating or scaling the target fails,
        // the image stays null and the result stays Refused.
        PixPtr scaled = SizedPicture(placedWidth, placedHeight);
        if (scaled && PixScale(picture.get(), scaled.get(),
                               HalvesFirst(request.quality) ? request.quality : 0))
            image = ToQImage(scaled.get());
    }
    if (image.isNull()) return result;
    result.status = TThumbStatus::Decoded;
    result.picture = std::move(image);
    result.fullSize = QSize(fullSize[0], fullSize[1]);
    return result;
}
