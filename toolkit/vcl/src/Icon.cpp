// TIcon: ICO files read through Qt's image reader (the largest picture of the file), written as
// one 32-bit picture with its mask; drawn by the mask (AND) and the colour picture (XOR).
#include "BitmapBits.h"
#include "vcl/Graphics.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <cstring>

using namespace vclgraphics;

namespace {

// Entries of an ICO directory hold sizes up to 256 (stored as 0).
constexpr int kMaxIconSide = 256;

// Pictures are compared by pixel count alone, not by colour depth. Bytes that hold no readable
// picture give a null image, which LoadFromStream turns into an exception.
QImage LargestIcon(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, "ico");
    QImage best;
    // At least one read is tried, even when the reader reports no pictures.
    const int count = std::max(reader.imageCount(), 1);
    for (int index = 0; index < count; ++index) {
        if (index > 0 && !reader.jumpToImage(index)) break;
        const QImage image = reader.read();
        // A null best has area 0, so the first readable picture replaces it; on a tie the earlier
        // one stays.
        if (!image.isNull() && image.width() * image.height() > best.width() * best.height())
            best = image;
    }
    // IconOf reads each pixel as a 32-bit value with alpha in the top byte, which this format
    // guarantees. A null image stays null.
    return best.convertToFormat(QImage::Format_ARGB32);
}

// The colour picture (transparent pixels black) and the mask (1 where alpha is 0) of an image.
HICON IconOf(const QImage& image) {
    void* colourBits = nullptr;
    void* maskBits = nullptr;
    const HBITMAP colour = MakeSection(image.width(), image.height(), 32, {}, &colourBits);
    const HBITMAP mask =
        MakeSection(image.width(), image.height(), 1, DefaultPalette(1), &maskBits);
    HICON icon = nullptr;
    if (colour != nullptr && mask != nullptr) {
        // Mask rows are padded to 4 bytes, so the step between rows is not width / 8: 48 pixels
        // need 6 bytes but take 8.
        const int maskStride = StrideOf(image.width(), 1);
        for (int y = 0; y < image.height(); ++y) {
            const auto* source = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
            auto* target = static_cast<std::uint32_t*>(colourBits) +
                           std::size_t(y) * std::size_t(image.width());
            auto* maskRow =
                static_cast<std::uint8_t*>(maskBits) + std::size_t(y) * std::size_t(maskStride);
            for (int x = 0; x < image.width(); ++x) {
                const bool clear = (source[x] >> 24) == 0;
                // Draw XORs this picture over the destination, so colour left in a transparent
                // pixel would tint what lies beneath; black leaves it unchanged.
                target[x] = clear ? 0 : source[x];
                // The leftmost pixel is the top bit of its byte: x = 10 sets 0x80 >> 2 = 0x20 in
                // byte 1.
                if (clear) maskRow[x / 8] = std::uint8_t(maskRow[x / 8] | (0x80 >> (x % 8)));
            }
        }
        const ICONINFO info{TRUE, 0, 0, mask, colour};
        icon = CreateIconIndirect(&info);
    }
    // CreateIconIndirect copies both bitmaps, so they are deleted here whether or not it
    // succeeded.
    DeleteObject(colour);
    DeleteObject(mask);
    return icon;
}

// Appends the lowest count bytes of value, low byte first: 22 with count 4 gives 22, 0, 0, 0. The
// count must not exceed 4, the bytes in value.
void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int count) {
    for (int index = 0; index < count; ++index) out.push_back(std::uint8_t(value >> (8 * index)));
}

// Both pictures of an icon as 32-bit and 1-bit pixels.
bool ReadIconBits(HICON icon, BitmapBits& colour, BitmapBits& mask) {
    ICONINFO info{};
    // GetIconInfo hands out new bitmaps that belong to the caller, so both are deleted below even
    // when reading fails.
    if (!GetIconInfo(icon, &info)) return false;
    const bool read = ReadBitmapBits(info.hbmMask, mask) && mask.bitsPerPixel == 1 &&
                      ReadBitmapBits(info.hbmColor, colour) && colour.bitsPerPixel == 32;
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    return read;
}

// A 32-bit picture without alpha takes its alpha from the mask, since ICO readers take a 32-bit
// picture's alpha as its transparency: opaque where the mask is 0.
void AlphaFromMask(BitmapBits& colour, const BitmapBits& mask) {
    // Byte 3 of each pixel is its alpha. A single nonzero one means the picture has its own alpha,
    // and nothing is changed.
    for (std::size_t index = 3; index < colour.rows.size(); index += 4) {
        if (colour.rows[index] != 0) return;
    }
    for (int y = 0; y < colour.height; ++y) {
        const std::uint8_t* maskRow =
            mask.rows.data() + std::size_t(y) * std::size_t(mask.Stride());
        std::uint8_t* row = colour.rows.data() + std::size_t(y) * std::size_t(colour.Stride());
        for (int x = 0; x < colour.width; ++x) {
            // Same bit order as in IconOf: x = 10 looks at byte 1, shifted right by 5.
            const bool clear = ((maskRow[x / 8] >> (7 - x % 8)) & 1) != 0;
            row[4 * x + 3] = clear ? 0 : 0xFF;
        }
    }
}

}  // namespace

TIcon::TIcon() = default;

TIcon::~TIcon() {
    if (m_handle != nullptr) DestroyIcon(m_handle);
}

TGraphicClass TIcon::GraphicClass() const {
    return &NewGraphic<TIcon>;
}
int TIcon::Width() const {
    return m_width;
}
int TIcon::Height() const {
    return m_height;
}

// Takes ownership of the icon. The new handle is checked before the old one is destroyed, so an
// exception leaves the object as it was. Null empties the object and sets its size to 0 x 0.
void TIcon::SetHandle(HICON icon) {
    ICONINFO info{};
    BITMAP colour{};
    if (icon != nullptr) {
        if (!GetIconInfo(icon, &info)) throw EInvalidGraphic(QStringLiteral("Invalid icon handle"));
        GetObject(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof(colour), &colour);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
    // Setting the handle already held must not destroy it; only the size is read again.
    if (m_handle != nullptr && m_handle != icon) DestroyIcon(m_handle);
    m_handle = icon;
    m_width = colour.bmWidth;
    m_height = colour.bmHeight;
}

// The caller must destroy the returned icon; this object is left empty, so its destructor won't.
HICON TIcon::ReleaseHandle() {
    const HICON icon = m_handle;
    m_handle = nullptr;
    m_width = m_height = 0;
    return icon;
}

// Copies the icon itself, not the handle, because each TIcon destroys its own. An empty source
// empties this object.
void TIcon::Assign(const TPersistent* source) {
    if (const auto* other = dynamic_cast<const TIcon*>(source)) {
        if (other == this) return;
        HICON copy = nullptr;
        ICONINFO info{};
        if (other->m_handle != nullptr && GetIconInfo(other->m_handle, &info)) {
            copy = CreateIconIndirect(&info);
            DeleteObject(info.hbmColor);
            DeleteObject(info.hbmMask);
        }
        SetHandle(copy);
        return;
    }
    TGraphic::Assign(source);
}

// Reads from the current position to the end of the stream. The old icon is kept until SetHandle
// at the end, so a failed load doesn't lose it.
void TIcon::LoadFromStream(TStream& stream) {
    const std::int64_t remaining = stream.Size() - stream.Position();
    // The limit of 1 GiB is checked before memory is reserved for the bytes.
    if (remaining <= 0 || remaining > (std::int64_t(1) << 30))
        throw EInvalidGraphic(QStringLiteral("Icon image is not valid"));
    QByteArray bytes(qsizetype(remaining), Qt::Uninitialized);
    // A short read cuts off the uninitialised tail of the buffer.
    bytes.resize(qsizetype(stream.Read(bytes.data(), remaining)));
    const QImage image = LargestIcon(bytes);
    if (image.isNull() || image.width() > kMaxIconSide || image.height() > kMaxIconSide) {
        throw EInvalidGraphic(QStringLiteral("Icon image is not valid"));
    }
    const HICON icon = IconOf(image);
    if (icon == nullptr) throw EOutOfResources(QStringLiteral("Out of system resources"));
    SetHandle(icon);
}

// The whole file is built in memory first, so an icon that can't be saved throws before anything
// reaches the stream.
void TIcon::SaveToStream(TStream& stream) {
    BitmapBits colour;
    BitmapBits mask;
    if (m_handle == nullptr || !ReadIconBits(m_handle, colour, mask) ||
        colour.width > kMaxIconSide || colour.height > kMaxIconSide || mask.width != colour.width ||
        mask.height != colour.height) {
        throw EInvalidGraphic(QStringLiteral("Icon image is not valid"));
    }
    AlphaFromMask(colour, mask);
    const auto colourBytes = std::uint32_t(colour.rows.size());
    const auto maskBytes = std::uint32_t(mask.rows.size());
    // For a 32 x 32 icon: 40 + 4096 + 128 = 4264 bytes.
    const std::uint32_t imageBytes = sizeof(BITMAPINFOHEADER) + colourBytes + maskBytes;
    std::vector<std::uint8_t> out;
    PutLe(out, 0, 2);  // the directory: reserved, type 1 (icon), one entry
    PutLe(out, 1, 2);
    PutLe(out, 1, 2);
    // One byte can't hold 256, so the remainder stores it as 0, while 48 stays 48.
    PutLe(out, std::uint32_t(colour.width % kMaxIconSide), 1);
    PutLe(out, std::uint32_t(colour.height % kMaxIconSide), 1);
    PutLe(out, 0, 2);  // no palette, reserved
    PutLe(out, 1, 2);
    PutLe(out, 32, 2);
    PutLe(out, imageBytes, 4);
    // The picture starts right after the 6-byte directory header and its one 16-byte entry.
    PutLe(out, 22, 4);
    PutLe(out, sizeof(BITMAPINFOHEADER), 4);  // the picture: both halves, bottom-up
    PutLe(out, std::uint32_t(colour.width), 4);
    // The height in the header counts colour and mask rows together: 64 for a 32 x 32 icon.
    PutLe(out, std::uint32_t(2 * colour.height), 4);
    PutLe(out, 1, 2);
    PutLe(out, 32, 2);
    PutLe(out, BI_RGB, 4);
    PutLe(out, colourBytes + maskBytes, 4);
    // Four zero fields (resolution and palette counts) bring the header from 24 to its full 40
    // bytes.
    for (int index = 0; index < 4; ++index) PutLe(out, 0, 4);
    for (const BitmapBits* half : {&colour, &mask}) {
        // The last row goes first, since a positive height means bottom-up rows.
        for (int y = half->height - 1; y >= 0; --y) {
            const auto* row = half->rows.data() + std::size_t(y) * std::size_t(half->Stride());
            out.insert(out.end(), row, row + half->Stride());
        }
    }
    stream.WriteBuffer(out.data(), std::int64_t(out.size()));
}

void TIcon::Draw(TCanvas& canvas, const TRect& rect) {
    ICONINFO info{};
    if (m_handle == nullptr || !GetIconInfo(m_handle, &info)) return;
    const HDC dest = canvas.Handle();
    // When shrinking, this mode drops surplus rows and columns instead of combining their bits,
    // which would mix mask and colours.
    SetStretchBltMode(dest, COLORONCOLOR);
    const HDC source = CreateCompatibleDC(nullptr);
    const HGDIOBJ previous = SelectObject(source, info.hbmMask);
    // A 1-bit source takes the destination's text colour for 0 bits and its background colour for
    // 1 bits. Opaque pixels thus become black and transparent ones white.
    const COLORREF text = SetTextColor(dest, RGB(0, 0, 0));
    const COLORREF background = SetBkColor(dest, RGB(255, 255, 255));
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // AND with black clears the opaque pixels and AND with white keeps the others. This has to
    // precede the XOR, which then puts the colours onto black and leaves the rest alone.
    StretchBlt(dest, rect.left, rect.top, width, height, source, 0, 0, m_width, m_height, SRCAND);
    SelectObject(source, info.hbmColor);
    StretchBlt(dest, rect.left, rect.top, width, height, source, 0, 0, m_width, m_height,
               SRCINVERT);
    SetTextColor(dest, text);
    SetBkColor(dest, background);
    // The icon's bitmap has to be out of the device context before it can be deleted.
    SelectObject(source, previous);
    DeleteDC(source);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
}
