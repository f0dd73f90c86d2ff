// Planar YUV 4:2:0 (BT.601 studio range) to and from pictures, through libyuv. Its planes are
// top-down and pictures bottom-up: libyuv walks the picture from its last row when given a
// negative height.
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>

#include "Picture.h"
#include "win/guard.h"

namespace {

// Null planes and strides shorter than a row are refused, which rules out negative strides too.
// Plane heights cannot be checked here: the caller must provide view.height rows of y and half as
// many, rounded up, of u and v.
bool ArePlanesUsable(const PixelView& view, const BYTE* y, INT yStride, const BYTE* u, INT uStride,
                     const BYTE* v, INT vStride) {
    // Rounded up so that an odd last column keeps its chroma sample: a width of 5 needs 3 bytes a
    // row.
    const INT chromaWidth = (view.width + 1) / 2;
    return y && u && v && yStride >= view.width && uStride >= chromaWidth && vStride >= chromaWidth;
}

INT ConvertFromYuv(PixImage* image, const BYTE* y, INT yStride, const BYTE* u, INT uStride,
                   const BYTE* v, INT vStride) {
    PixelView view;
    // ViewOf32 has to come first, since it fills the view whose width the plane check reads.
    if (!ViewOf32(image, view) || !ArePlanesUsable(view, y, yStride, u, uStride, v, vStride))
        return 0;
    // libyuv answers 0 for success, which becomes 1 here.
    return libyuv::I420ToARGB(y, yStride, u, uStride, v, vStride, view.pixels,
                              static_cast<int>(view.stride), view.width, -view.height) == 0
               ? 1
               : 0;
}

// Works on a view, not a PixImage, so that PixRowsToYuv420 can pass just a band of rows.
INT ConvertToYuv(const PixelView& view, BYTE* y, INT yStride, BYTE* u, INT uStride, BYTE* v,
                 INT vStride) {
    if (!ArePlanesUsable(view, y, yStride, u, uStride, v, vStride)) return 0;
    return libyuv::ARGBToI420(view.pixels, static_cast<int>(view.stride), y, yStride, u, uStride, v,
                              vStride, view.width, -view.height) == 0
               ? 1
               : 0;
}

}  // namespace

extern "C" {

INT PixFromYuv420(PixImage* image, const BYTE* y, INT yStride, const BYTE* u, INT uStride,
                  const BYTE* v, INT vStride) {
    return win::GuardedCall(
        0, [&] { return ConvertFromYuv(image, y, yStride, u, uStride, v, vStride); });
}

INT YUV420ToRGB(PixImage* image, const BYTE* y, INT yStride, const BYTE* u, INT uStride,
                const BYTE* v, INT vStride) {
    return win::GuardedCall(
        0, [&] { return ConvertFromYuv(image, y, yStride, u, uStride, v, vStride); });
}

INT PixToYuv420(BYTE* y, INT yStride, BYTE* u, INT uStride, BYTE* v, INT vStride, PixImage* image) {
    return win::GuardedCall(0, [&] {
        PixelView view;
        return ViewOf32(image, view) ? ConvertToYuv(view, y, yStride, u, uStride, v, vStride) : 0;
    });
}

INT PixRowsToYuv420(BYTE* y, INT yStride, BYTE* u, INT uStride, BYTE* v, INT vStride,
                    PixImage* image, INT firstRow, INT rows) {
    return win::GuardedCall(0, [&] {
        PixelView view;
        // A chroma row spans two picture rows, so a band must start on an even one. Subtracting
        // firstRow, already known not to be negative, avoids the overflow firstRow + rows could
        // have.
        if (!ViewOf32(image, view) || firstRow < 0 || firstRow % 2 != 0 || rows <= 0 ||
            rows > view.height - firstRow)
            return 0;
        // Bottom-up: the band's last row lies lowest in memory.
        view.pixels = view.Row(view.height - firstRow - rows);
        view.height = rows;
        // The planes are written from their start, so the caller passes pointers to the band's own
        // first rows.
        return ConvertToYuv(view, y, yStride, u, uStride, v, vStride);
    });
}
}
