// The pictures overlet-art draws, one function per command; each answers 0 on success, 1 when a
// picture cannot be written.
#pragma once

#include <filesystem>

namespace art {

// The masks of the mask folder: "No Mask.png" and, for each shape, "<Name>.png" (1280 x 720,
// white, the shape in the alpha channel) with "<Name>Thumb.png" (80 x 60) beside it.
int DrawMasks(const std::filesystem::path& folder);

// The photo frames of the frame folder: 1280 x 720 pictures, an opaque frame around a
// transparent opening.
int DrawPhotoFrames(const std::filesystem::path& folder);

// The canvas a sub-picture's preview is drawn on: a 640 x 480 neutral gradient.
int DrawCanvas(const std::filesystem::path& path);

// The shipped sub-picture's photo: an 800 x 600 mountain lake at dusk.
int DrawSamplePhoto(const std::filesystem::path& path);

}  // namespace art
