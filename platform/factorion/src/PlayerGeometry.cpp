/*
 * Turns a coded size and a picture aspect into a display size, and fits such a size into a view.
 * Input that is not positive gives back the coded size or the whole view.
 */
#include "PlayerGeometry.h"

#include <cmath>

PictureSize DisplaySize(INT width, INT height, INT xratio, INT yratio) {
    if (xratio <= 0 || yratio <= 0 || width <= 0 || height <= 0) return {width, height};
    if (xratio > yratio) {
        // 720 x 576 at 16:9 gives 16 x 576 / 9 = 1024, so 1024 x 576.
        const double displayWidth = static_cast<double>(xratio) * height / yratio;
        // A display width within 1 % above the coded one is the coded width.
        if (displayWidth >= width && width * 101.0 > displayWidth * 100.0) return {width, height};
        return {static_cast<INT>(std::lround(displayWidth)), height};
    }
    const double displayHeight = static_cast<double>(yratio) * width / xratio;
    return {width, static_cast<INT>(std::lround(displayHeight))};
}

FrameRect LetterboxRect(INT viewWidth, INT viewHeight, PictureSize picture) {
    FrameRect rect{0, 0, viewWidth, viewHeight};
    if (viewWidth <= 0 || viewHeight <= 0 || picture.width <= 0 || picture.height <= 0) return rect;
    // Cross products compare the two aspects exactly, and 64 bits keep them from overflowing.
    const long long viewCross = static_cast<long long>(viewWidth) * picture.height;
    const long long pictureCross = static_cast<long long>(picture.width) * viewHeight;
    const double aspect = static_cast<double>(picture.width) / picture.height;
    if (viewCross > pictureCross) {
        // The bar is halved downwards and the width follows from it, so both bars stay equal: a
        // 640 x 480 picture in a 1000 x 500 view leaves 333, giving bars of 166 and a width of
        // 668.
        rect.x = static_cast<INT>(std::lround(viewWidth - aspect * viewHeight)) / 2;
        rect.width = viewWidth - 2 * rect.x;
    } else if (viewCross < pictureCross) {
        rect.y = static_cast<INT>(std::lround(viewHeight - viewWidth / aspect)) / 2;
        rect.height = viewHeight - 2 * rect.y;
    }
    return rect;
}
