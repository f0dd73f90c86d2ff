// The pixels of a 32-bit image-library picture as the caption effects read and draw them, and an
// owning handle for the pictures an effect makes for itself. Used by both caption plug-ins, the
// caption-fx tool and their tests.
//
// Pixels are B, G, R, A bytes (alpha 0 transparent, 255 opaque). Row `k` of a view is the k-th row
// in memory: a frame's bottom line for frames (bottom-up), a title's top line for title pictures
// (top-down).
#pragma once

#include <cstddef>
#include <memory>

#include "pixara/Pixara.h"

struct PictureView {
    BYTE* pixels = nullptr;
    INT width = 0;
    INT height = 0;
    std::ptrdiff_t stride = 0;

    BYTE* Row(INT row) const { return pixels + row * stride; }
};

// The view of a 32-bit picture with pixels; false for null, empty or other pictures.
bool ViewPicture(PixImage* image, PictureView& view);
