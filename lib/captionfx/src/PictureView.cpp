/*
 * Checks a picture before its pixels are addressed directly; the caller's view is written only on
 * success.
 */
#include "captionfx/PictureView.h"

bool ViewPicture(PixImage* image, PictureView& view) {
    if (!image || PixBitCount(image) != 32) return false;
    BYTE* pixels = PixBits(image);
    const INT width = PixWidth(image), height = PixHeight(image), stride = PixStride(image);
    // 4LL makes the product 64-bit, so a huge width cannot overflow.
    if (!pixels || width < 1 || height < 1 || stride < 4LL * width) return false;
    view = PictureView{pixels, width, height, stride};
    return true;
}
