/*
 * Compares a picture with its oracle and draws where they part. CompareCell and DifferenceMap
 * share one walk, ForEachCompared, so the count and the red pixels follow the same rule. The walk
 * covers the larger width and height of the two and skips the text rectangles.
 */
#include "CellCompare.h"

#include <algorithm>
#include <functional>

namespace {

bool InsideText(const std::vector<QRect>& textRects, QPoint point) {
    // With no rectangles this is false for every point, and the whole picture is compared.
    return std::any_of(textRects.begin(), textRects.end(),
                       [point](const QRect& rect) { return rect.contains(point); });
}

bool HasPixel(const QImage& image, QPoint point) {
    return image.rect().contains(point);
}

// Visits every pixel of the larger picture's area that lies outside the text rectangles, with
// whether the two pictures differ there.
void ForEachCompared(const QImage& picture, const QImage& oracle,
                     const std::vector<QRect>& textRects,
                     const std::function<void(QPoint, bool)>& visit) {
    const QSize area = picture.size().expandedTo(oracle.size());
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            const QPoint point(x, y);
            if (InsideText(textRects, point)) continue;
            // The bounds are tested before any pixel is read, since reading outside an image is
            // invalid. A 100x20 picture against a 102x20 oracle thus has 40 differing pixels in
            // the two extra columns. Rebuilding the colours with qRgb drops the alpha.
            const bool differs = !HasPixel(picture, point) || !HasPixel(oracle, point) ||
                                 qRgb(qRed(picture.pixel(point)), qGreen(picture.pixel(point)),
                                      qBlue(picture.pixel(point))) !=
                                     qRgb(qRed(oracle.pixel(point)), qGreen(oracle.pixel(point)),
                                          qBlue(oracle.pixel(point)));
            visit(point, differs);
        }
    }
}

QRgb Faded(QRgb colour) {
    // Squeezes each channel into 192 to 255: 0 becomes 192, 255 becomes 192 + 63 = 255, so white
    // stays white.
    return qRgb(192 + qRed(colour) / 4, 192 + qGreen(colour) / 4, 192 + qBlue(colour) / 4);
}

}  // namespace

QString TCellVerdict::Text() const {
    switch (Kind) {
        case TCellVerdictKind::Match:
            return QStringLiteral("match");
        case TCellVerdictKind::Differs:
            return QStringLiteral("differs %1").arg(Differing);
        case TCellVerdictKind::Failed:
            return QStringLiteral("failed");
        case TCellVerdictKind::NoOracle:
            // Leaves the switch for the return below, which also gives the function an answer on
            // every path.
            break;
    }
    return QStringLiteral("no-oracle");
}

TCellVerdict CompareCell(const QImage& picture, const QImage& oracle,
                         const std::vector<QRect>& textRects) {
    // The default verdict is NoOracle with 0 pixels. Without this test a null oracle, being 0x0,
    // would make every pixel outside the text differ.
    if (oracle.isNull()) return {};
    int differing = 0;
    ForEachCompared(picture, oracle, textRects,
                    [&](QPoint, bool differs) { differing += differs; });
    return {differing ? TCellVerdictKind::Differs : TCellVerdictKind::Match, differing};
}

QImage DifferenceMap(const QImage& picture, const QImage& oracle,
                     const std::vector<QRect>& textRects) {
    QImage map(picture.size().expandedTo(oracle.size()), QImage::Format_RGB32);
    map.fill(qRgb(255, 255, 255));
    for (int y = 0; y < map.height(); ++y) {
        for (int x = 0; x < map.width(); ++x) {
            const QPoint point(x, y);
            // Where only the oracle has a pixel the base is white.
            const QRgb own = HasPixel(picture, point) ? picture.pixel(point) : qRgb(255, 255, 255);
            map.setPixel(point, InsideText(textRects, point) ? qRgb(160, 190, 255) : Faded(own));
        }
    }
    // Runs after the base is painted, or the fading would cover the red. Text pixels are not
    // visited and keep their blue.
    ForEachCompared(picture, oracle, textRects, [&](QPoint point, bool differs) {
        if (differs) map.setPixel(point, qRgb(230, 0, 0));
    });
    return map;
}
