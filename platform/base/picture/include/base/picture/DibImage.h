// DibImage: a device-independent bitmap held in memory: a 40-byte bitmap info header (with a
// colour table at 8 bits per pixel or fewer) and bottom-up rows, each a multiple of 4 bytes.
// Streams and thumbnails keep their frames in it.
//
// It is an image-library picture (PixImage: Create first among its virtual functions, then the
// destructor; fields stride, pixels, header), so a DibImage can be handed to any Pixara function.
// Both buffers come from malloc, as the image library expects of pictures it refills in place.
#pragma once

#include "pixara/Pixara.h"
#include "win/bitmap.h"

class DibImage : public PixImage {
public:
    DibImage() = default;

    // Keeps everything (pixels included) when the header already has this width, height and bit
    // count. Otherwise frees the bitmap and makes a cleared one: header (biSizeImage = stride x
    // height), colour table when bits <= 8, stride x height + 4 bytes of pixels. Answers 1, or 0
    // when the pixels cannot be allocated (the holder is then empty). Sizes that cannot be a
    // picture (below 1, above the image library's limit, unknown bit counts) are refused with 0
    // and change nothing.
    BOOL Create(INT width, INT height, INT bitCount) override;
    ~DibImage() override;

    bool IsEmpty() const { return m_pixels == nullptr; }
    INT Width() const { return m_header ? m_header->biWidth : 0; }
    INT Height() const { return m_header ? m_header->biHeight : 0; }
    INT BitCount() const { return m_header ? m_header->biBitCount : 0; }
    DWORD ImageSize() const { return m_header ? m_header->biSizeImage : 0; }
    // Bytes per row, computed from the header and cached the first time it is asked for.
    INT Stride();
    BITMAPINFOHEADER* Header() { return m_header; }
    BYTE* Pixels() { return m_pixels; }
    void Free();
};
