// Pictures that a decoder makes row by row, kept whole or reduced as they arrive: a caller that
// will fit a picture into a box much smaller than itself has every block of k x k pixels become
// their average, so that only the reduced picture is ever held whole. A 16000 x 16000 photo for
// a 1024-wide copy takes 4.5 MB instead of 1 GB. The PNG, BMP, GIF and TIFF readers share it.
#pragma once

#include <cstdint>
#include <vector>

#include "Codecs.h"

// The largest block a reduction averages is 4096 x 4096 pixels: the sums of that many bytes
// still fit 32 bits, and any picture the library loads is then reduced to at least 16 pixels.
inline constexpr int kMostReduction = 4096;

// The reduction for a picture that will be fitted into `box`: the largest whole factor that
// leaves it at least as wide as the box or at least as high (so that fitting it into the box
// never enlarges it); 1 when the box is as large as the picture or empty.
int ReductionFactorToFit(PictureSize whole, PictureSize box);

// The reduction of a picture whose rows arrive in any order (interlaced): at least `factor`, and
// enough to leave at most kMostInterlacedReducedPixels, whose sums are held all at once.
int InterlacedReduction(PictureSize whole, int factor);

// The averages of the blocks of `factor` x `factor` pixels (fewer at the right and bottom edges)
// of a picture that arrives row by row, written into a picture of the reduced size. Rows that
// come band by band (each band of `factor` rows whole before the next, in either direction) are
// summed one band of blocks at a time; rows in any order (interlaced passes) are summed for the
// whole reduced picture. Pixels no row brings count as transparent black.
class BlockAverages {
public:
    // Sizes the picture to the reduced size; false when it cannot be made.
    bool Start(PictureSize whole, int factor, bool rowsInBands, CPicture& picture);

    // Adds `count` B, G, R, A pixels of row y (from the top), in columns first, first + step, ...
    void AddRow(int y, int first, int step, const BYTE* pixels, int count);

    // Writes the blocks not written yet.
    void Finish();

private:
    std::uint32_t* BandSums(int band);
    void WriteBand(int band, const std::uint32_t* sums);

    PictureSize m_whole;
    PictureSize m_reduced;
    int m_factor = 1;
    bool m_inBands = true;
    int m_band = -1;
    CPicture* m_picture = nullptr;
    std::vector<std::uint32_t> m_sums;
};

// Where a decoder puts the rows it makes: straight into the whole picture (a reduction of 1), or
// into a row of its own whose pixels are added to the block averages of the reduced picture.
class PictureRows {
public:
    // Sizes the picture, whole or reduced by `factor`; false when it cannot be made. `rowsInBands`
    // as for BlockAverages.
    bool Start(PictureSize whole, int factor, bool rowsInBands, CPicture& picture);

    // Where the `width` B, G, R, A pixels of row y (from the top) go, transparent black until the
    // decoder writes them; Written(y) hands them on.
    BYTE* Row(int y);
    void Written(int y);

    // Every row is in (rows never written stay transparent black).
    void Finish();

    bool Reduced() const { return m_factor > 1; }

private:
    PictureSize m_whole;
    int m_factor = 1;
    CPicture* m_picture = nullptr;
    BlockAverages m_averages;
    std::vector<BYTE> m_row;
};
