// OwnedImage: an image-library picture freed when it goes out of scope.
#pragma once

#include <memory>

#include "pixara/Pixara.h"

struct ImageFreer {
    void operator()(PixImage* image) const { PixFree(image); }
};
using OwnedImage = std::unique_ptr<PixImage, ImageFreer>;

// A new 32-bit picture of width x height, cleared; empty when it cannot be made.
inline OwnedImage NewSizedImage(INT width, INT height) {
    OwnedImage image(PixCreate());
    if (image && !PixSetSize(image.get(), width, height, 32)) image.reset();
    return image;
}
