/*
 * Chooses copy or rotation by the angle's remainder: -720 is copied, -361 is turned.
 */
#include "captionfx/TitleCopy.h"

OwnedPicture MakeWorkingCopy(PixImage* title, INT angle) {
    OwnedPicture copy(PixCreate());
    if (!copy || !title) return nullptr;
    const INT made =
        angle % 360 == 0 ? PixCopy(copy.get(), title) : PixRotate(copy.get(), title, angle);
    return made ? std::move(copy) : nullptr;
}
