// Turning, mirroring, drawing turned and scaled, and warping onto a quad.
#include <cmath>
#include <memory>

#include "Codecs.h"
#include "Exports.h"
#include "Transform.h"

namespace {

// A copy of the source when it is also the target, so drawing never reads what it has written.
struct SourceCopy {
    std::unique_ptr<CPicture> copy;
    PixelView view;
};

bool TakeSource(PixImage* source, PixImage* target, SourceCopy& taken) {
    if (!ViewOf32(source, taken.view)) return false;
    if (source != target) return true;
    taken.copy.reset(NewPicture32(taken.view.width, taken.view.height));
    if (!taken.copy) return false;
    const PixelView copy{taken.copy->m_pixels, taken.view.width, taken.view.height,
                         taken.copy->m_stride};
    CopyPixels(taken.view, copy);
    taken.view = copy;
    return true;
}

INT Rotate(PixImage* target, PixImage* source, double degrees) {
    PixelView from;
    if (!target || !ViewOf32(source, from) || !std::isfinite(degrees)) return 0;
    double cosine, sine;
    CosSin(degrees, cosine, sine);
    const double width = std::abs(from.width * cosine) + std::abs(from.height * sine);
    const double height = std::abs(from.width * sine) + std::abs(from.height * cosine);
    const long long turnedWidth = std::max(1LL, static_cast<long long>(std::ceil(width - 1e-6)));
    const long long turnedHeight = std::max(1LL, static_cast<long long>(std::ceil(height - 1e-6)));
    if (!IsAllowedSize(turnedWidth, turnedHeight)) return 0;
    std::unique_ptr<CPicture> turned(
        NewPicture32(static_cast<INT>(turnedWidth), static_cast<INT>(turnedHeight)));
    if (!turned) return 0;
    const PixelView to{turned->m_pixels, static_cast<INT>(turnedWidth),
                       static_cast<INT>(turnedHeight), turned->m_stride};
    // Anticlockwise as shown with the first row at the top is clockwise with y growing upward.
    DrawAffine(to, from, TurnAndScale(from, -degrees, to.width / 2.0, to.height / 2.0, 1, 1), 255);
    if (!target->Create(to.width, to.height, 32)) return 0;
    PixelView result;
    if (!ViewOf32(target, result)) return 0;
    CopyPixels(to, result);
    return 1;
}

INT DrawRotated(PixImage* target, PixImage* source, double degrees, double x, double y,
                double scaleX, double scaleY) {
    for (const double value : {degrees, x, y, scaleX, scaleY})
        if (!std::isfinite(value)) return 0;
    PixelView canvas;
    SourceCopy picture;
    if (scaleX <= 0 || scaleY <= 0 || !ViewOf32(target, canvas) ||
        !TakeSource(source, target, picture))
        return 0;
    const PixelView& from = picture.view;
    const double centreX = x + from.width / 2.0, centreY = from.height / 2.0 - y;
    DrawAffine(canvas, from, TurnAndScale(from, degrees, centreX, centreY, scaleX, scaleY), 255);
    return 1;
}

INT Warp(PixImage* target, PixImage* source, const double* quad, INT alpha) {
    PixelView canvas;
    SourceCopy picture;
    ProjectiveMap map;
    if (!quad || alpha < 0 || alpha > 255 || !ViewOf32(target, canvas) ||
        !TakeSource(source, target, picture) || !QuadMap(picture.view, quad, map))
        return 0;
    DrawProjective(canvas, picture.view, quad, map, static_cast<std::uint32_t>(alpha));
    return 1;
}

}  // namespace

extern "C" {

INT PixRotate(PixImage* target, PixImage* source, double degrees) {
    return Guarded(0, [&] { return Rotate(target, source, degrees); });
}

PixImage* PixFlip(PixImage* source, INT mode) {
    return Guarded<PixImage*>(nullptr, [&]() -> PixImage* {
        // Mirroring, reversing the rows and both are EXIF orientations 2, 4 and 3.
        static constexpr int kOrientations[] = {2, 4, 3};
        PixelView from;
        if (mode < 0 || mode > 2 || !ViewOf32(source, from)) return nullptr;
        return Reoriented(from, kOrientations[mode]);
    });
}

INT PixDrawRotated(PixImage* target, PixImage* source, double degrees, double x, double y,
                   double scaleX, double scaleY) {
    return Guarded(0, [&] { return DrawRotated(target, source, degrees, x, y, scaleX, scaleY); });
}

INT PixWarp(PixImage* target, PixImage* source, const double* quad) {
    return Guarded(0, [&] { return Warp(target, source, quad, 255); });
}

INT PixWarpAlpha(PixImage* target, PixImage* source, const double* quad, INT alpha) {
    return Guarded(0, [&] { return Warp(target, source, quad, alpha); });
}
}
