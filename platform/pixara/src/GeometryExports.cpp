// Turning, mirroring, drawing turned and scaled, and warping onto a quad.
#include <cmath>
#include <memory>

#include "Codecs.h"
#include "Transform.h"
#include "win/guard.h"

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
    SourceCopy picture;
    if (!target || !std::isfinite(degrees) || !TakeSource(source, target, picture)) return 0;
    const PixelView& from = picture.view;
    double cosine, sine;
    CosSin(degrees, cosine, sine);
    const double width = std::abs(from.width * cosine) + std::abs(from.height * sine);
    const double height = std::abs(from.width * sine) + std::abs(from.height * cosine);
    const long long turnedWidth = std::max(1LL, static_cast<long long>(std::ceil(width - 1e-6)));
    const long long turnedHeight = std::max(1LL, static_cast<long long>(std::ceil(height - 1e-6)));
    // Drawn straight into the target: a turned copy beside it would double the memory the call
    // takes and frees, and past the allocator's trim threshold that memory goes back to the
    // system and faults in again on every call.
    PixelView to;
    if (!IsAllowedSize(turnedWidth, turnedHeight) ||
        !ResizeCleared32(target, static_cast<INT>(turnedWidth), static_cast<INT>(turnedHeight), to))
        return 0;
    // Anticlockwise as shown with the first row at the top is clockwise with y growing upward.
    DrawAffine(to, from, TurnAndScale(from, -degrees, to.width / 2.0, to.height / 2.0, 1, 1), 255);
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
    return win::GuardedCall(0, [&] { return Rotate(target, source, degrees); });
}

PixImage* PixFlip(PixImage* source, INT mode) {
    return win::GuardedCall<PixImage*>(nullptr, [&]() -> PixImage* {
        // Mirroring, reversing the rows and both are EXIF orientations 2, 4 and 3.
        static constexpr int kOrientations[] = {2, 4, 3};
        PixelView from;
        if (mode < 0 || mode > 2 || !ViewOf32(source, from)) return nullptr;
        return Reoriented(from, kOrientations[mode]);
    });
}

INT PixDrawRotated(PixImage* target, PixImage* source, double degrees, double x, double y,
                   double scaleX, double scaleY) {
    return win::GuardedCall(
        0, [&] { return DrawRotated(target, source, degrees, x, y, scaleX, scaleY); });
}

INT PixWarp(PixImage* target, PixImage* source, const double* quad) {
    return win::GuardedCall(0, [&] { return Warp(target, source, quad, 255); });
}

INT PixWarpAlpha(PixImage* target, PixImage* source, const double* quad, INT alpha) {
    return win::GuardedCall(0, [&] { return Warp(target, source, quad, alpha); });
}
}
