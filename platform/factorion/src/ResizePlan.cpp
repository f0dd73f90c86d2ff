#include "ResizePlan.h"

#include <algorithm>
#include <cmath>

#include "factorion/StageInterfaces.h"

namespace {

// The even number nearest `value`, kept within 1..limit (odd only when the limit is 1).
INT EvenWithin(double value, INT limit) {
    const INT even = static_cast<INT>(std::lround(value / 2.0)) * 2;
    return std::clamp(even, std::min(2, limit), limit);
}

// The even offset that centres `size` in `extent`.
INT CentredOffset(INT extent, INT size) {
    return (extent - size) / 4 * 2;
}

FrameRect Centred(INT extentWidth, INT extentHeight, INT width, INT height) {
    return {CentredOffset(extentWidth, width), CentredOffset(extentHeight, height), width, height};
}

// The largest rectangle of `aspect` (width over height) that fits width x height, centred.
FrameRect FittedInside(INT width, INT height, double aspect) {
    if (width / aspect <= height)
        return Centred(width, height, width, EvenWithin(width / aspect, height));
    return Centred(width, height, EvenWithin(height * aspect, width), height);
}

}  // namespace

ResizePlan PlanResize(INT inputWidth, INT inputHeight, double displayAspect, INT outputWidth,
                      INT outputHeight, INT style) {
    const FrameRect wholeInput{0, 0, inputWidth, inputHeight};
    const FrameRect wholeOutput{0, 0, outputWidth, outputHeight};
    if (!(displayAspect > 0.0) || !std::isfinite(displayAspect))
        displayAspect = static_cast<double>(inputWidth) / inputHeight;
    if (style == RESIZE_STYLE_FIT)
        return {wholeInput, FittedInside(outputWidth, outputHeight, displayAspect)};
    if (style == RESIZE_STYLE_FILL) {
        // The output's aspect in input pixels, which may not be square.
        const double pixelAspect = displayAspect * inputHeight / inputWidth;
        const double outputAspect = static_cast<double>(outputWidth) / outputHeight / pixelAspect;
        return {FittedInside(inputWidth, inputHeight, outputAspect), wholeOutput};
    }
    return {wholeInput, wholeOutput};
}
