#include "BmpRle.h"

namespace {

// The cursor of a run-length decoding: where the next pixel goes, in file rows.
class RleCanvas {
public:
    RleCanvas(const ColourTable& table, bool topDown, const PixelView& view)
        : m_table(table), m_topDown(topDown), m_view(view) {}

    // Puts one pixel of colour `index` and moves right; pixels past the row's end are dropped.
    void Put(unsigned index) {
        if (m_x < m_view.width && !IsFull()) {
            const BYTE byte = static_cast<BYTE>(index);
            const INT row = m_topDown ? m_view.height - 1 - m_row : m_row;
            ExpandRowTo32(&byte, 8, m_table, m_view.Row(row) + 4 * m_x, 1);
        }
        if (m_x < m_view.width) ++m_x;
    }
    void NextLine() {
        m_x = 0;
        ++m_row;
    }
    void Move(unsigned right, unsigned up) {
        m_x = m_x + static_cast<INT>(right) < m_view.width ? m_x + static_cast<INT>(right)
                                                           : m_view.width;
        m_row += static_cast<INT>(up);
    }
    // True once every row is passed: what follows cannot show.
    bool IsFull() const { return m_row >= m_view.height; }

private:
    const ColourTable& m_table;
    bool m_topDown;
    PixelView m_view;
    INT m_x = 0;
    INT m_row = 0;
};

// The `i`th index of a run or literal: RLE8 holds one per byte, RLE4 two per byte, high first.
unsigned IndexAt(const BYTE* bytes, unsigned i, int bits) {
    if (bits == 8) return bytes[i];
    return i % 2 == 0 ? bytes[i / 2] >> 4 : bytes[i / 2] & 15;
}

}  // namespace

bool DecodeBmpRle(const BYTE* data, std::size_t size, int bits, const ColourTable& table,
                  bool topDown, const PixelView& view) {
    RleCanvas canvas(table, topDown, view);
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
