// Pictures that start cleared, for the bitmaps of the GDI layers.
#pragma once

#include <QImage>

namespace gdi {

// A picture of width x height in `format` with every byte zero, or a null picture when memory is
// short. Its memory comes zeroed from the allocator, so a large picture costs no pass writing
// zeros: its pages are zero until first written (a fresh QImage holds whatever the memory held
// and would have to be filled).
QImage ClearedImage(int width, int height, QImage::Format format);

}  // namespace gdi
