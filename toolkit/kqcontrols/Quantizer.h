// Quantizer: any GDI+ image as an 8-bit indexed bitmap. An octree collects the image's colours and
// reduces them to at most `maxColors - 1` palette entries (entry `maxColors` is opaque black, the
// index of fully transparent pixels' lookups); a serpentine Stucki ditherer maps every pixel to
// the palette. The GIF writer uses 255 colours of 8 bits.
#pragma once

#include "kqcontrols/GPObjects.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TQuantizer {
public:
    explicit TQuantizer(bool singlePass) : m_singlePass(singlePass) {}
    virtual ~TQuantizer() = default;
    // A new 8-bit indexed bitmap of the image's size; the caller owns it.
    TGPBitmap* Quantize(TGPImage* image);

    virtual void AddPixel(std::uint32_t) {}
    virtual void CollectColors(const BitmapData& source, int width, int height);
    virtual void MapPixels(const BitmapData& source, TGPBitmap& output, const GpRect& bounds,
                           int height, int width);
    // The palette index of a pixel and the chosen colour (untouched when the pixel takes no
    // palette colour).
    virtual int PaletteIndexOf(std::uint32_t pixel, std::uint32_t& colour) = 0;
    // Fills the palette block's entries.
    virtual void BuildPalette(ColorPalette& palette) = 0;

private:
    bool m_singlePass;
};

struct TOctreeNode;

class TOctree {
public:
    explicit TOctree(int maxColorBits);
    ~TOctree();
    TOctree(const TOctree&) = delete;
    TOctree& operator=(const TOctree&) = delete;

    void AddColor(std::uint32_t pixel);
    // Reduces to at most `limit` leaves and lists the leaf colours in depth-first order, numbering
    // the leaves as palette indexes.
    std::vector<std::uint32_t> MakePalette(int limit);
    int FindIndex(std::uint32_t pixel, std::uint32_t& colour) const;
    int Leaves() const { return m_leaves; }

private:
    friend struct TOctreeNode;
    void Reduce();
    TOctreeNode* NewNode(int level);

    int m_leaves = 0;
    int m_maxColorBits;
    std::uint32_t m_previousColor = 0;
    TOctreeNode* m_previousNode = nullptr;
    std::array<TOctreeNode*, 8> m_reducible{};
    std::unique_ptr<TOctreeNode> m_root;
};

class TOctreeQuantizer : public TQuantizer {
public:
    // Raises Exception "The number of colors should be less than 256" for 256 or more, "The
    // number of colors should be at least 2" below 2, "This should be between 1 and 8" for colour
    // bits outside 1 ... 8.
    TOctreeQuantizer(int maxColors, int maxColorBits);
    void AddPixel(std::uint32_t pixel) override { m_octree.AddColor(pixel); }
    int PaletteIndexOf(std::uint32_t pixel, std::uint32_t& colour) override;
    void BuildPalette(ColorPalette& palette) override;

private:
    int m_maxColors;
    TOctree m_octree;
};

// Answers palette indexes (and the chosen colour) for colours.
class TColorLookup {
public:
    virtual ~TColorLookup() = default;
    virtual int LookupColor(int red, int green, int blue, int& outRed, int& outGreen,
                            int& outBlue) = 0;
};

class TOctreeColorLookup : public TColorLookup {
public:
    explicit TOctreeColorLookup(TQuantizer& quantizer) : m_quantizer(quantizer) {}
    int LookupColor(int red, int green, int blue, int& outRed, int& outGreen,
                    int& outBlue) override;

private:
    TQuantizer& m_quantizer;
};

// Serpentine error diffusion over a 5 x 3 kernel; the Stucki weights (sum 42) in TStuckiDitherer.
class TDitherEngine {
public:
    TDitherEngine(int width, TColorLookup& lookup) : m_width(width), m_lookup(lookup) {}
    virtual ~TDitherEngine() = default;
    virtual int DitherPixel(int red, int green, int blue);
    virtual void NextRow();
    int Column() const { return m_column; }
    int Direction() const { return m_direction; }

protected:
    int LookupAndStep(int red, int green, int blue, int& outRed, int& outGreen, int& outBlue);
    int m_direction = 1;
    int m_column = 0;
    int m_width;
    TColorLookup& m_lookup;
};

class T5by3Ditherer : public TDitherEngine {
public:
    T5by3Ditherer(int width, TColorLookup& lookup, int divisor);
    int DitherPixel(int red, int green, int blue) override;
    void NextRow() override;

protected:
    // Spreads the error of one channel from the cursors of its three rows.
    virtual void SpreadError(std::int32_t* row0, std::int32_t* row1, std::int32_t* row2,
                             int error) = 0;
    int m_doubleDirection = 2;

private:
    int m_divisor;
    // Per channel (red, green, blue) three rows: current, next, after next; width + 4 cells each.
    std::array<std::array<std::vector<std::int32_t>, 3>, 3> m_rows;
};

class TStuckiDitherer : public T5by3Ditherer {
public:
    TStuckiDitherer(int width, TColorLookup& lookup) : T5by3Ditherer(width, lookup, 42) {}

protected:
    void SpreadError(std::int32_t* row0, std::int32_t* row1, std::int32_t* row2,
                     int error) override;
};
