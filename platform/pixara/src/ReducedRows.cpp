/*
 * Averages blocks of pixels into a smaller picture by adding up channel sums and dividing them at
 * the end. BlockAverages holds the sums of one band when rows come in bands, writing them out as
 * the next band begins, or of the whole reduced picture otherwise. PictureRows puts a decoder's
 * rows straight into the picture or passes them through those averages. Start comes first, then
 * each Row with its Written, and Finish last, since it writes the sums still held.
 */
#include "ReducedRows.h"

#include <algorithm>
#include <cstring>

int ReductionFactorToFit(PictureSize whole, PictureSize box) {
    if (box.width < 1 || box.height < 1) return 1;
    // Both divisions round down, so the side that sets the factor never falls below the box: 4000
    // x 3000 into 1000 x 500 gives max(4, 6) = 6, and a picture of 667 x 500.
    const int factor = std::max(whole.width / box.width, whole.height / box.height);
    return std::clamp(factor, 1, kMostReduction);
}

int InterlacedReduction(PictureSize whole, int factor) {
    const auto reducedPixels = [&](int f) {
        return static_cast<long long>((whole.width + f - 1) / f) * ((whole.height + f - 1) / f);
    };
    while (factor < kMostReduction && reducedPixels(factor) > kMostInterlacedReducedPixels)
        ++factor;
    return factor;
}

bool BlockAverages::Start(PictureSize whole, int factor, bool rowsInBands, CPicture& picture) {
    m_whole = whole;
    m_factor = factor;
    m_reduced = {(whole.width + factor - 1) / factor, (whole.height + factor - 1) / factor};
    m_inBands = rowsInBands;
    m_picture = &picture;
    m_band = -1;
    const std::size_t bands = rowsInBands ? 1 : static_cast<std::size_t>(m_reduced.height);
    m_sums.assign(bands * static_cast<std::size_t>(m_reduced.width) * 4, 0);
    return picture.Create(m_reduced.width, m_reduced.height, 32) != 0;
}

void BlockAverages::AddRow(int y, int first, int step, const BYTE* pixels, int count) {
    const int band = y / m_factor;
    // A band of -1 means nothing is summed yet. Returning to an earlier band would overwrite its
    // averages with a partial sum.
    if (m_inBands && band != m_band) {
        if (m_band >= 0) WriteBand(m_band, m_sums.data());
        std::fill(m_sums.begin(), m_sums.end(), 0);
        m_band = band;
    }
    std::uint32_t* sums = BandSums(band);
    int block = first / m_factor;
    int within = first % m_factor;
    for (int i = 0; i < count; ++i, pixels += 4) {
        std::uint32_t* sum = sums + static_cast<std::size_t>(block) * 4;
        for (int channel = 0; channel < 4; ++channel) sum[channel] += pixels[channel];
        // A step may cross several blocks: with a factor of 3, going from column 4 by 8 makes
        // `within` 9 and moves on three blocks, to column 12 in block 4.
        for (within += step; within >= m_factor; within -= m_factor) ++block;
    }
}

void BlockAverages::Finish() {
    if (m_inBands) {
        if (m_band >= 0) WriteBand(m_band, m_sums.data());
        return;
    }
    for (int band = 0; band < m_reduced.height; ++band) WriteBand(band, BandSums(band));
}

std::uint32_t* BlockAverages::BandSums(int band) {
    const std::size_t first = m_inBands ? 0 : static_cast<std::size_t>(band) * m_reduced.width;
    return m_sums.data() + first * 4;
}

// The averages of the blocks of band (the reduced picture's row, counted from the top) into the
// picture, whose rows are stored bottom-up.
void BlockAverages::WriteBand(int band, const std::uint32_t* sums) {
    BYTE* row = m_picture->m_pixels +
                static_cast<std::size_t>(m_reduced.height - 1 - band) * m_picture->m_stride;
    const std::uint32_t rows = std::min(m_factor, m_whole.height - band * m_factor);
    for (int block = 0; block < m_reduced.width; ++block) {
        const std::uint32_t columns = std::min(m_factor, m_whole.width - block * m_factor);
        const std::uint32_t count = rows * columns;
        // Adding half the count rounds to nearest, and at 4096 x 4096 pixels of 255 the total,
        // 4286578688, still fits 32 bits.
        for (int channel = 0; channel < 4; ++channel, ++sums, ++row)
            *row = static_cast<BYTE>((*sums + count / 2) / count);
    }
}

bool PictureRows::Start(PictureSize whole, int factor, bool rowsInBands, CPicture& picture) {
    m_whole = whole;
    m_factor = factor;
    m_picture = &picture;
    if (factor <= 1) return picture.Create(whole.width, whole.height, 32) != 0;
    m_row.assign(static_cast<std::size_t>(whole.width) * 4, 0);
    return m_averages.Start(whole, factor, rowsInBands, picture);
}

BYTE* PictureRows::Row(int y) {
    if (!Reduced())
        return m_picture->m_pixels +
               static_cast<std::size_t>(m_whole.height - 1 - y) * m_picture->m_stride;
    // One buffer serves every row, so Written must take a row before the next is asked for.
    std::memset(m_row.data(), 0, m_row.size());
    return m_row.data();
}

void PictureRows::Written(int y) {
    if (Reduced()) m_averages.AddRow(y, 0, 1, m_row.data(), m_whole.width);
}

void PictureRows::Finish() {
    if (Reduced()) m_averages.Finish();
}
