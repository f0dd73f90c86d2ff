// Sections selected into memory contexts, as the tests draw into them.
#pragma once

#include "gdi/Gdi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace gditest {

// Gives tests a bitmap that GDI draws on and that they can also read and write directly in memory.
// The header builder lays out a bitmap description with its colour table, and the canvas creates a
// section from it and selects that into a memory context of its own. Row maps a y counted from the
// top to an address for either row order, and the pixel and bit accessors go through it, so tests
// use the same coordinates whichever way the section is stored.
struct SectionInfo {
    BITMAPINFO info;
    RGBQUAD moreColors[255];
};

inline SectionInfo SectionHeader(int width, int height, int bitsPerPixel,
                                 std::vector<RGBQUAD> palette = {}) {
    SectionInfo header{};
    header.info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.info.bmiHeader.biWidth = width;
    header.info.bmiHeader.biHeight = height;
    header.info.bmiHeader.biPlanes = 1;
    header.info.bmiHeader.biBitCount = WORD(bitsPerPixel);
    header.info.bmiHeader.biClrUsed = DWORD(palette.size());
    // The colour table begins right after the info header and runs on from the one entry in
    // BITMAPINFO into moreColors, so a palette may hold at most 256 entries.
    auto* colours =
        reinterpret_cast<RGBQUAD*>(reinterpret_cast<char*>(&header) + sizeof(BITMAPINFOHEADER));
    for (std::size_t index = 0; index < palette.size(); ++index) colours[index] = palette[index];
    return header;
}

// A section selected into its own memory context; both are freed at the end of the scope.
class Canvas {
public:
    // A negative height makes a top-down section, a positive one a bottom-up section.
    Canvas(int width, int height, int bitsPerPixel, std::vector<RGBQUAD> palette = {})
        : width_(width),
          height_(height < 0 ? -height : height),
          bottomUp_(height > 0),
          stride_(((width * bitsPerPixel + 31) & ~31) / 8) {
        const SectionInfo header = SectionHeader(width, height, bitsPerPixel, std::move(palette));
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &header.info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        EXPECT_NE(bitmap_, nullptr);
        previous_ = SelectObject(dc_, bitmap_);
    }
    ~Canvas() {
        // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
        // first.
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC Dc() const { return dc_; }
    HBITMAP Bitmap() const { return bitmap_; }
    std::uint8_t* Row(int y) const {
        return static_cast<std::uint8_t*>(bits_) +
               std::size_t(bottomUp_ ? height_ - 1 - y : y) * stride_;
    }
    std::uint32_t& Pixel32(int x, int y) const {
        return reinterpret_cast<std::uint32_t*>(Row(y))[x];
    }
    // The leftmost pixel is the high bit: x = 10 reads byte 1, shifted right by 5.
    int Bit(int x, int y) const { return (Row(y)[x / 8] >> (7 - x % 8)) & 1; }
    void SetBit(int x, int y, int value) const {
        const auto mask = std::uint8_t(0x80 >> (x % 8));
        Row(y)[x / 8] = std::uint8_t(value != 0 ? Row(y)[x / 8] | mask : Row(y)[x / 8] & ~mask);
    }
    void Fill32(std::uint32_t value) const {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) Pixel32(x, y) = value;
    }

private:
    int width_;
    int height_;
    bool bottomUp_;
    // Bytes per row, padded to a multiple of 4: 10 pixels of 1 bit take 4 bytes.
    int stride_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    void* bits_ = nullptr;
};

inline const std::vector<RGBQUAD> kBlackWhite{{0, 0, 0, 0}, {255, 255, 255, 0}};

}  // namespace gditest
