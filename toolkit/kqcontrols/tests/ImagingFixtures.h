// What the imaging tests share: 32-bit sections selected into memory contexts, pixels read and
// written by row and column whatever the row order.
#pragma once

#include "gdi/Gdi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace imagingtest {

// A section of the depth selected into its own context; a positive height is bottom-up.
class Section {
public:
    Section(int width, int height, int bitsPerPixel = 32)
        : m_width(width),
          m_height(height < 0 ? -height : height),
          m_bottomUp(height > 0),
          m_bitsPerPixel(bitsPerPixel) {
        BITMAPINFO info{};
        info.bmiHeader = BITMAPINFOHEADER{
            sizeof(BITMAPINFOHEADER), width, height, 1, WORD(bitsPerPixel), BI_RGB, 0, 0, 0, 0, 0};
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
        EXPECT_NE(m_bitmap, nullptr);
        m_previous = SelectObject(m_dc, m_bitmap);
    }
    ~Section() {
        SelectObject(m_dc, m_previous);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

    HDC Dc() const { return m_dc; }
    HBITMAP Bitmap() const { return m_bitmap; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::uint8_t* Row(int y) const {
        const int stride = ((m_width * m_bitsPerPixel + 31) & ~31) / 8;
        return static_cast<std::uint8_t*>(m_bits) +
               std::size_t(m_bottomUp ? m_height - 1 - y : y) * stride;
    }
    std::uint32_t Pixel(int x, int y) const {
        std::uint32_t value = 0;
        std::memcpy(&value, Row(y) + std::size_t(x) * (m_bitsPerPixel / 8), m_bitsPerPixel / 8);
        return value;
    }
    void SetPixel(int x, int y, std::uint32_t value) {
        std::memcpy(Row(y) + std::size_t(x) * (m_bitsPerPixel / 8), &value, m_bitsPerPixel / 8);
    }
    void Fill(std::uint32_t value) {
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) SetPixel(x, y, value);
        }
    }
    std::vector<std::uint32_t> Pixels() const {
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) pixels.push_back(Pixel(x, y));
        }
        return pixels;
    }

private:
    int m_width;
    int m_height;
    bool m_bottomUp;
    int m_bitsPerPixel;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_previous = nullptr;
    void* m_bits = nullptr;
};

// A device-dependent bitmap (no section) selected into its own context.
class DeviceBitmap {
public:
    DeviceBitmap(int width, int height)
        : m_dc(CreateCompatibleDC(nullptr)),
          m_bitmap(CreateCompatibleBitmap(nullptr, width, height)),
          m_previous(SelectObject(m_dc, m_bitmap)) {}
    ~DeviceBitmap() {
        SelectObject(m_dc, m_previous);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    DeviceBitmap(const DeviceBitmap&) = delete;
    DeviceBitmap& operator=(const DeviceBitmap&) = delete;
    HDC Dc() const { return m_dc; }

private:
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_previous;
};

// A small linear congruential sequence, so rows of pixels are the same on every run.
class Sequence {
public:
    explicit Sequence(std::uint32_t seed) : m_state(seed) {}
    std::uint32_t Next() {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state;
    }

private:
    std::uint32_t m_state;
};

}  // namespace imagingtest
