/*
 * Turns a GDI+ image into an 8-bit indexed bitmap by way of a 32-bit copy. Unless the quantizer is
 * single-pass, a first pass feeds the copy's pixels to an octree whose leaves hold channel sums;
 * leaves are then merged down to the colour limit, and their averages become the palette. The
 * mapping pass runs along the rows in alternating directions, looks up each pixel with the error
 * carried over from earlier ones and spreads the new error ahead. The palette has to be built
 * before mapping, because lookups return the indexes MakePalette stored in the leaves.
 */
#include "kqcontrols/Quantizer.h"

#include <algorithm>

namespace {

// The diffusion kernel reaches two cells to either side, so with this padding columns 0 and width
// - 1 need no bounds checks.
constexpr int kGuardCells = 2;

// Takes one bit from each channel, highest bit first, as red 4, green 2, blue 1. For 0xFF80FF00,
// level 0 gives 4 + 2 = 6 and level 1 (mask 0x40) gives 2. The level must stay within 0..7.
int ChildIndex(std::uint32_t pixel, int level) {
    const unsigned mask = 0x80u >> level;
    const unsigned red = (pixel >> 16) & 0xFF;
    const unsigned green = (pixel >> 8) & 0xFF;
    const unsigned blue = pixel & 0xFF;
    return ((red & mask) ? 4 : 0) | ((green & mask) ? 2 : 0) | ((blue & mask) ? 1 : 0);
}

// Each channel must already be within 0..255; a larger or negative value would spill into its
// neighbours.
std::uint32_t Opaque(int red, int green, int blue) {
    return 0xFF000000u | (std::uint32_t(red) << 16) | (std::uint32_t(green) << 8) |
           std::uint32_t(blue);
}

// Locks a bitmap's bits for a scope.
class LockedBits {
public:
    LockedBits(TGPBitmap& bitmap, const GpRect& bounds, UINT mode, PixelFormat format)
        : m_bitmap(bitmap) {
        // If CheckStatus throws here, the destructor does not run, so bits that were never locked
        // are not unlocked.
        bitmap.CheckStatus(
            GdipBitmapLockBits(bitmap.NativeBitmap(), &bounds, mode, format, &m_data));
    }
    ~LockedBits() { GdipBitmapUnlockBits(m_bitmap.NativeBitmap(), &m_data); }
    LockedBits(const LockedBits&) = delete;
    LockedBits& operator=(const LockedBits&) = delete;
    const BitmapData& Data() const { return m_data; }

private:
    TGPBitmap& m_bitmap;
    BitmapData m_data{};
};

}  // namespace

// Children are owned through unique_ptr, while nextReducible only links the inner nodes of one
// level. Pixels are accumulated in leaves alone; an inner node gets its sums when Reduce merges
// it.
struct TOctreeNode {
    std::array<std::unique_ptr<TOctreeNode>, 8> children;
    // Sums are 64-bit: a large photo's channel sums overflow 32 bits.
    std::int64_t red = 0;
    std::int64_t green = 0;
    std::int64_t blue = 0;
    bool leaf = false;
    TOctreeNode* nextReducible = nullptr;
    int paletteIndex = 0;
    std::int64_t pixels = 0;

    void Accumulate(std::uint32_t pixel) {
        ++pixels;
        red += (pixel >> 16) & 0xFF;
        green += (pixel >> 8) & 0xFF;
        blue += pixel & 0xFF;
    }
    std::uint32_t Colour() const {
        if (pixels == 0) return 0xFF000000u;
        return Opaque(int(red / pixels), int(green / pixels), int(blue / pixels));
    }
    int ChildCount() const {
        return int(std::count_if(children.begin(), children.end(),
                                 [](const auto& child) { return bool(child); }));
    }
};

TOctree::TOctree(int maxColorBits) : m_maxColorBits(maxColorBits) {
    m_root.reset(NewNode(0));
}

// Defined here because destroying the unique_ptr needs the complete TOctreeNode.
TOctree::~TOctree() = default;

TOctreeNode* TOctree::NewNode(int level) {
    auto* node = new TOctreeNode;
    if (level == m_maxColorBits) {
        node->leaf = true;
        ++m_leaves;
    } else {
        // Inner nodes are pushed at the head of their level's list, so Reduce merges the newest
        // node of a level first.
        node->nextReducible = m_reducible[std::size_t(level)];
        m_reducible[std::size_t(level)] = node;
    }
    return node;
}

void TOctree::AddColor(std::uint32_t pixel) {
    // A run of equal pixels goes straight to the last leaf. The null test matters because
    // m_previousColor starts at 0, which is also a possible pixel value.
    if (pixel == m_previousColor && m_previousNode != nullptr) {
        m_previousNode->Accumulate(pixel);
        return;
    }
    m_previousColor = pixel;
    TOctreeNode* node = m_root.get();
    // The walk ends at depth m_maxColorBits, where NewNode makes leaves, or earlier at a node that
    // Reduce has turned into a leaf.
    for (int level = 0; !node->leaf; ++level) {
        auto& child = node->children[std::size_t(ChildIndex(pixel, level))];
        if (!child) child.reset(NewNode(level + 1));
        node = child.get();
    }
    node->Accumulate(pixel);
    m_previousNode = node;
}

void TOctree::Reduce() {
    // Starting from the deepest level with inner nodes left ensures that the chosen node's
    // children are all leaves, so their sums are complete.
    int level = m_maxColorBits - 1;
    while (level > 0 && m_reducible[std::size_t(level)] == nullptr) --level;
    TOctreeNode* node = m_reducible[std::size_t(level)];
    if (node == nullptr) return;
    // The node leaves the list before it becomes a leaf. Only leaves are ever deleted by merging,
    // so the lists hold no dangling pointers.
    m_reducible[std::size_t(level)] = node->nextReducible;
    node->red = node->green = node->blue = 0;
    const int children = node->ChildCount();
    for (auto& child : node->children) {
        if (!child) continue;
        node->red += child->red;
        node->green += child->green;
        node->blue += child->blue;
        node->pixels += child->pixels;
        child.reset();
    }
    node->leaf = true;
    // The children disappear and one leaf takes their place: 10 leaves with 3 children merged
    // become 8. One merge can remove up to 7 leaves, so the palette may end up smaller than the
    // limit.
    m_leaves -= children - 1;
    // The cached leaf may be one of the children just deleted.
    m_previousNode = nullptr;
}

std::vector<std::uint32_t> TOctree::MakePalette(int limit) {
    while (m_leaves > limit) {
        const int before = m_leaves;
        Reduce();
        // A root merged into one leaf cannot shrink further.
        if (m_leaves == before && m_reducible[0] == nullptr && m_root->leaf) break;
    }
    std::vector<std::uint32_t> colours;
    std::vector<TOctreeNode*> stack{m_root.get()};
    while (!stack.empty()) {
        TOctreeNode* node = stack.back();
        stack.pop_back();
        if (node->leaf) {
            node->paletteIndex = int(colours.size());
            colours.push_back(node->Colour());
            continue;
        }
        // Pushing from 7 down to 0 makes child 0 come off the stack first, so palette indexes
        // follow ascending child order.
        for (int index = 7; index >= 0; --index) {
            if (node->children[std::size_t(index)])
                stack.push_back(node->children[std::size_t(index)].get());
        }
    }
    return colours;
}

int TOctree::FindIndex(std::uint32_t pixel, std::uint32_t& colour) const {
    const TOctreeNode* node = m_root.get();
    for (int level = 0;; ++level) {
        if (node->leaf) {
            colour = node->Colour();
            return node->paletteIndex;
        }
        // Dithering asks for colours the image may not contain, so the exact branch can be
        // missing. The existing child with the highest index then stands in: with children 1 and 5
        // present, a request for 2 goes to 5.
        const TOctreeNode* child = node->children[std::size_t(ChildIndex(pixel, level))].get();
        for (int index = 7; child == nullptr && index >= 0; --index)
            child = node->children[std::size_t(index)].get();
        if (child == nullptr) return node->paletteIndex;
        node = child;
    }
}

TGPBitmap* TQuantizer::Quantize(TGPImage* image) {
    UINT width = 0;
    UINT height = 0;
    image->CheckStatus(GdipGetImageWidth(image->Native(), &width));
    image->CheckStatus(GdipGetImageHeight(image->Native(), &height));
    TGPBitmap copy(int(width), int(height), PixelFormat32bppARGB);
    // Held by unique_ptr until the final release, so an exception on the way frees the bitmap.
    auto output = std::make_unique<TGPBitmap>(int(width), int(height), PixelFormat8bppIndexed);
    {
        // The inner block destroys the graphics object before the bits are locked. The page unit
        // is set to pixels so that the size given to DrawImage is a pixel size.
        std::unique_ptr<TGPGraphics> graphics(TGPGraphics::FromImage(&copy));
        graphics->CheckStatus(GdipSetPageUnit(graphics->Native(), UnitPixel));
        graphics->DrawImage(image, 0, 0, int(width), int(height));
    }
    const GpRect bounds{0, 0, int(width), int(height)};
    // Declared after the copy, so the bits are unlocked before the copy is destroyed.
    LockedBits locked(copy, bounds, ImageLockModeRead, PixelFormat32bppARGB);
    if (!m_singlePass) CollectColors(locked.Data(), int(width), int(height));
    INT size = 0;
    output->CheckStatus(GdipGetImagePaletteSize(output->Native(), &size));
    // GDI+ reports the palette size in bytes. Whole 64-bit words give the block suitable
    // alignment, and the extra word covers rounding down: 1032 bytes take 130 words, or 1040
    // bytes.
    std::vector<std::uint64_t> block(std::size_t(std::max(size, 8)) / 8 + 1);
    auto* palette = reinterpret_cast<ColorPalette*>(block.data());
    output->CheckStatus(GdipGetImagePalette(output->Native(), palette, size));
    BuildPalette(*palette);
    output->CheckStatus(GdipSetImagePalette(output->Native(), palette));
    // MapPixels takes height before width, the reverse of CollectColors; both are int, so the
    // compiler would not notice a swap.
    MapPixels(locked.Data(), *output, bounds, int(height), int(width));
    return output.release();
}

void TQuantizer::CollectColors(const BitmapData& source, int width, int height) {
    const auto* row = static_cast<const BYTE*>(source.Scan0);
    for (int y = 0; y < height; ++y, row += source.Stride) {
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(row);
        for (int x = 0; x < width; ++x) AddPixel(pixels[x]);
    }
}

void TQuantizer::MapPixels(const BitmapData& source, TGPBitmap& output, const GpRect& bounds,
                           int height, int width) {
    LockedBits locked(output, bounds, ImageLockModeWrite, PixelFormat8bppIndexed);
    TOctreeColorLookup lookup(*this);
    TStuckiDitherer ditherer(width, lookup);
    const auto* sourceRow = static_cast<const BYTE*>(source.Scan0);
    auto* outputRow = static_cast<BYTE*>(locked.Data().Scan0);
    for (int y = 0; y < height; ++y) {
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(sourceRow);
        // The ditherer owns the column: each DitherPixel call moves it one step left or right, and
        // the row ends when it leaves 0..width - 1. An override that did not step would loop
        // forever.
        for (int x = ditherer.Column(); x >= 0 && x < width; x = ditherer.Column()) {
            const std::uint32_t pixel = pixels[x];
            outputRow[x] = BYTE(ditherer.DitherPixel(int((pixel >> 16) & 0xFF),
                                                     int((pixel >> 8) & 0xFF), int(pixel & 0xFF)));
        }
        sourceRow += source.Stride;
        outputRow += locked.Data().Stride;
        ditherer.NextRow();
    }
}

// The clamp runs before the checks in the body, so the octree is always built with a depth that
// fits its eight lists, even if the constructor then throws.
TOctreeQuantizer::TOctreeQuantizer(int maxColors, int maxColorBits)
    : TQuantizer(false), m_maxColors(maxColors), m_octree(std::clamp(maxColorBits, 1, 8)) {
    if (maxColors >= 256)
        throw Exception(QStringLiteral("The number of colors should be less than 256"));
    if (maxColors < 2) throw Exception(QStringLiteral("The number of colors should be at least 2"));
    if (maxColorBits <= 0 || maxColorBits >= 9)
        throw Exception(QStringLiteral("This should be between 1 and 8"));
}

int TOctreeQuantizer::PaletteIndexOf(std::uint32_t pixel, std::uint32_t& colour) {
    if ((pixel >> 24) == 0) return m_maxColors;
    return m_octree.FindIndex(pixel, colour);
}

void TOctreeQuantizer::BuildPalette(ColorPalette& palette) {
    const std::vector<std::uint32_t> colours = m_octree.MakePalette(m_maxColors - 1);
    // With 255 colours the leaves take at most indexes 0..253 and entry 255 becomes black. Entries
    // not written keep what GdipGetImagePalette returned.
    for (std::size_t index = 0; index < colours.size() && index < palette.Count; ++index)
        palette.Entries[index] = colours[index];
    if (UINT(m_maxColors) < palette.Count) palette.Entries[m_maxColors] = 0xFF000000u;
}

int TOctreeColorLookup::LookupColor(int red, int green, int blue, int& outRed, int& outGreen,
                                    int& outBlue) {
    std::uint32_t colour = Opaque(red, green, blue);
    // The pixel is passed by value and the result by reference, so one variable can serve as both.
    // If the lookup leaves it untouched, the requested colour comes back and the error is zero.
    const int index = m_quantizer.PaletteIndexOf(colour, colour);
    outRed = int((colour >> 16) & 0xFF);
    outGreen = int((colour >> 8) & 0xFF);
    outBlue = int(colour & 0xFF);
    return index;
}

int TDitherEngine::LookupAndStep(int red, int green, int blue, int& outRed, int& outGreen,
                                 int& outBlue) {
    const int index = m_lookup.LookupColor(red, green, blue, outRed, outGreen, outBlue);
    m_column += m_direction;
    return index;
}

int TDitherEngine::DitherPixel(int red, int green, int blue) {
    int r, g, b;
    return LookupAndStep(red, green, blue, r, g, b);
}

void TDitherEngine::NextRow() {
    m_direction = -m_direction;
    m_column = m_direction == 1 ? 0 : m_width - 1;
}

T5by3Ditherer::T5by3Ditherer(int width, TColorLookup& lookup, int divisor)
    : TDitherEngine(width, lookup), m_divisor(divisor) {
    for (auto& channel : m_rows) {
        for (auto& row : channel) row.assign(std::size_t(std::max(width, 0) + 2 * kGuardCells), 0);
    }
}

int T5by3Ditherer::DitherPixel(int red, int green, int blue) {
    // Taken before LookupAndStep, which moves m_column; the error must spread from the pixel being
    // mapped.
    const std::size_t cell = std::size_t(m_column + kGuardCells);
    const int wanted[3] = {red, green, blue};
    int value[3];
    for (int channel = 0; channel < 3; ++channel) {
        // Division truncates toward zero, as the error rows are signed.
        const int error = m_rows[std::size_t(channel)][0][cell];
        // Stored errors are scaled by the divisor: with 42, a stored 84 adds (84 + 21) / 42 = 2.
        // Clamping comes before the lookup, so whatever exceeds 0..255 is dropped instead of being
        // carried on.
        value[channel] = std::clamp(wanted[channel] + (error + m_divisor / 2) / m_divisor, 0, 255);
    }
    int chosen[3];
    const int index = LookupAndStep(value[0], value[1], value[2], chosen[0], chosen[1], chosen[2]);
    for (int channel = 0; channel < 3; ++channel) {
        auto& rows = m_rows[std::size_t(channel)];
        SpreadError(&rows[0][cell], &rows[1][cell], &rows[2][cell],
                    value[channel] - chosen[channel]);
    }
    return index;
}

void T5by3Ditherer::NextRow() {
    for (auto& rows : m_rows) {
        // The finished row is cleared and rotated to the back, where it serves as the row after
        // next; the other two move up with their collected errors.
        std::fill(rows[0].begin(), rows[0].end(), 0);
        std::rotate(rows.begin(), rows.begin() + 1, rows.end());
    }
    TDitherEngine::NextRow();
    // Must follow the base call, which flips m_direction; otherwise the two-cell offsets would
    // point the wrong way.
    m_doubleDirection = 2 * m_direction;
}

void TStuckiDitherer::SpreadError(std::int32_t* row0, std::int32_t* row1, std::int32_t* row2,
                                  int e) {
    if (e == 0) return;
    // Offsets are multiplied by the direction, so the kernel is mirrored on right-to-left rows and
    // row0 only receives error for pixels still to come. The weights add up to the divisor 42. An
    // error of 3 puts 24 in the next cell, which becomes (24 + 21) / 42 = 1.
    const int d = m_direction;
    const int d2 = m_doubleDirection;
    row0[d] += 8 * e;
    row0[d2] += 4 * e;
    row1[-d2] += 2 * e;
    row1[-d] += 4 * e;
    row1[0] += 8 * e;
    row1[d] += 4 * e;
    row1[d2] += 2 * e;
    row2[-d2] += e;
    row2[-d] += 2 * e;
    row2[0] += 4 * e;
    row2[d] += 2 * e;
    row2[d2] += e;
}
