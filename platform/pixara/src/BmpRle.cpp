#include "BmpRle.h"

namespace {

// The cursor of a run-length decoding: where the next pixel goes, in file rows. Rows are handed
// on as the cursor leaves them; rows it skips stay transparent black.
class RleCanvas {
public:
    RleCanvas(const ColourTable& table, bool topDown, PictureSize size, PictureRows& rows)
        : m_table(table), m_topDown(topDown), m_size(size), m_rows(rows) {}

    // Puts one pixel of colour `index` and moves right; pixels past the row's end are dropped.
    void Put(unsigned index) {
        if (m_x < m_size.width && !IsFull()) {
            const BYTE byte = static_cast<BYTE>(index);
            ExpandRowTo32(&byte, 8, m_table, CurrentRow() + 4 * m_x, 1);
        }
        if (m_x < m_size.width) ++m_x;
    }
    void NextLine() {
        m_x = 0;
        ++m_row;
    }
    void Move(unsigned right, unsigned up) {
        m_x = m_x + static_cast<INT>(right) < m_size.width ? m_x + static_cast<INT>(right)
                                                           : m_size.width;
        m_row += static_cast<INT>(up);
    }
    // True once every row is passed: what follows cannot show.
    bool IsFull() const { return m_row >= m_size.height; }
    // Hands on the row being written, if any.
    void Finish() {
        if (m_written >= 0) m_rows.Written(m_written);
        m_written = -1;
    }

private:
    // The pixels of the cursor's row, taken from the rows when the cursor enters it.
    BYTE* CurrentRow() {
        const INT shown = m_topDown ? m_row : m_size.height - 1 - m_row;
        if (shown != m_written) {
            Finish();
            m_pixels = m_rows.Row(shown);
            m_written = shown;
        }
        return m_pixels;
    }

    const ColourTable& m_table;
    bool m_topDown;
    PictureSize m_size;
    PictureRows& m_rows;
    INT m_x = 0;
    INT m_row = 0;
    INT m_written = -1;  // the row (from the top) m_pixels belong to
    BYTE* m_pixels = nullptr;
};

// The `i`th index of a run or literal: RLE8 holds one per byte, RLE4 two per byte, high first.
unsigned IndexAt(const BYTE* bytes, unsigned i, int bits) {
    if (bits == 8) return bytes[i];
    return i % 2 == 0 ? bytes[i / 2] >> 4 : bytes[i / 2] & 15;
}

// Decodes the runs, literals and escapes into the canvas: true at the end-of-bitmap escape or
// once every row is passed, false when the data ends before either.
bool DecodeRuns(const BYTE* data, std::size_t size, int bits, RleCanvas& canvas) {
    std::size_t at = 0;
    while (!canvas.IsFull()) {
        if (size - at < 2) return false;
        const unsigned count = data[at], value = data[at + 1];
        at += 2;
        if (count > 0) {  // a run: the one or two indexes of `value`, repeated
            const BYTE pair[2] = {static_cast<BYTE>(value), static_cast<BYTE>(value)};
            for (unsigned i = 0; i < count; ++i) canvas.Put(IndexAt(pair, i % 2, bits));
        } else if (value == 0) {
            canvas.NextLine();
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (size - at < 2) return false;
            canvas.Move(data[at], data[at + 1]);
            at += 2;
        } else {  // a literal of `value` indexes, padded to a 16-bit boundary
            const std::size_t bytes = (bits == 8 ? value : (value + 1) / 2 + 0u);
            const std::size_t padded = (bytes + 1) & ~std::size_t{1};
            if (size - at < bytes) return false;
            for (unsigned i = 0; i < value; ++i) canvas.Put(IndexAt(data + at, i, bits));
            at += padded < size - at ? padded : size - at;
        }
    }
    return true;
}

}  // namespace

bool DecodeBmpRle(const BYTE* data, std::size_t size, int bits, const ColourTable& table,
                  bool topDown, PictureSize picture, PictureRows& rows) {
    RleCanvas canvas(table, topDown, picture, rows);
    const bool decoded = DecodeRuns(data, size, bits, canvas);
    canvas.Finish();
    return decoded;
}
