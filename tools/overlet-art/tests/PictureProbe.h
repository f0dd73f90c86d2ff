// Reading the drawn pictures back in the tests: a loaded picture with its pixels addressed from
// the top row down, as the files show them.
#pragma once

#include <filesystem>

#include "pixara/Pixara.h"

namespace probe {

struct Pixel {
    int r, g, b, a;
    int Luminance() const { return (77 * r + 150 * g + 29 * b + 128) >> 8; }
};

class Picture {
public:
    // Loads the file; Loaded() tells whether that worked.
    explicit Picture(const std::filesystem::path& path);

    bool Loaded() const { return bool(m_image); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The pixel in column x of row y, rows counted from the top.
    Pixel At(int x, int y) const;
    int Alpha(int x, int y) const { return At(x, y).a; }

private:
    OwnedPicture m_image;
    int m_width = 0, m_height = 0;
};

}  // namespace probe
