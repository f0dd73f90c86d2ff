// TBitmap: a shared image (a section or a device-dependent bitmap), its own memory context for
// the canvas, the transparent colour and mask, BMP files.
#include "BitmapBits.h"
#include "BmpFile.h"
#include "vcl/Graphics.h"

using namespace vclgraphics;

namespace {

// D AND NOT S: turns the destination black where the (mono) source is white.
constexpr DWORD kDestAndNotSource = 0x00220326;

// Only meant for sections: NewImage gives pfDevice to CreateCompatibleBitmap instead. Formats
// without a case of their own, pfCustom among them, come out as 32 bits.
int DepthOf(TPixelFormat format) {
    switch (format) {
        case pf1bit:
            return 1;
        case pf8bit:
            return 8;
        case pf24bit:
            return 24;
        default:
            return 32;
    }
}

TPixelFormat FormatOf(const BitmapBits& bits) {
    // A device-dependent bitmap is told apart only as mono or not, since its depth is the device's
    // own choice. A section of another depth, such as 4 or 16 bits, becomes pfCustom, which
    // SetPixelFormat refuses as a target.
    if (!bits.section) return bits.bitsPerPixel == 1 ? pf1bit : pfDevice;
    switch (bits.bitsPerPixel) {
        case 1:
            return pf1bit;
        case 8:
            return pf8bit;
        case 24:
            return pf24bit;
        case 32:
            return pf32bit;
        default:
            return pfCustom;
    }
}

// A memory context with a bitmap selected for the length of a scope.
class ScopedContext {
public:
    explicit ScopedContext(HBITMAP bitmap)
        : m_dc(CreateCompatibleDC(nullptr)), m_previous(SelectObject(m_dc, bitmap)) {}
    ~ScopedContext() {
        // A failed selection leaves m_previous null, so there is nothing to put back. Otherwise
        // the bitmap must leave the context here, as GDI lets it be selected into only one at a
        // time.
        if (m_previous != nullptr) SelectObject(m_dc, m_previous);
        DeleteDC(m_dc);
    }
    ScopedContext(const ScopedContext&) = delete;
    ScopedContext& operator=(const ScopedContext&) = delete;
    HDC Dc() const { return m_dc; }
    bool Selected() const { return m_previous != nullptr; }

private:
    // Must stay declared before m_previous, whose initializer selects into this context.
    HDC m_dc;
    HGDIOBJ m_previous;
};

}  // namespace

// The pixels several bitmaps share until one of them draws.
class TBitmapImage : public TSharedImage {
public:
    TBitmapImage(HBITMAP handle, TPixelFormat format, int width, int height)
        : Handle(handle), Format(format), Width(width), Height(height) {}
    // Runs when the last bitmap sharing the image lets go. Handle is null after ReleaseHandle,
    // when the caller owns the GDI object.
    ~TBitmapImage() override {
        if (Handle != nullptr) DeleteObject(Handle);
    }
    HBITMAP Handle;
    TPixelFormat Format;
    int Width;
    int Height;
};

// The canvas of a bitmap: its context gets the bitmap's own image selected before each use.
class TBitmapCanvas : public TCanvas {
public:
    explicit TBitmapCanvas(TBitmap& owner) : m_owner(owner) {}

protected:
    // Context() is needed even when a handle is already set: it gives this bitmap pixels of its
    // own, so drawing does not show in bitmaps sharing them, and selects the image again after
    // Handle() or ReplaceImage put the stock bitmap back.
    void RequiredState() override {
        m_owner.FreeMask();                 // drawing may change which pixels are transparent
        const HDC own = m_owner.Context();  // holds the bitmap's current image
        // A handle switched to another context (a paint captured off screen) stays until it is
        // switched back.
        if (!HandleAllocated()) SetHandle(own);
    }

private:
    TBitmap& m_owner;
};

namespace {

std::shared_ptr<TBitmapImage> NewImage(TPixelFormat format, int width, int height) {
    // An empty size is no error: the null image is how a bitmap is stored as empty.
    if (width <= 0 || height <= 0) return nullptr;
    const HBITMAP handle =
        format == pfDevice
            ? CreateCompatibleBitmap(nullptr, width, height)
            : MakeSection(width, height, DepthOf(format), DefaultPalette(DepthOf(format)), nullptr);
    if (handle == nullptr) throw EOutOfResources(QStringLiteral("Out of system resources"));
    return std::make_shared<TBitmapImage>(handle, format, width, height);
}

// The returned image owns the handle and will delete it. If reading fails, the exception comes
// before that, and the handle is still the caller's.
std::shared_ptr<TBitmapImage> ImageOf(HBITMAP handle) {
    BitmapBits bits;
    if (!ReadBitmapBits(handle, bits))
        throw EInvalidGraphic(QStringLiteral("Invalid bitmap handle"));
    return std::make_shared<TBitmapImage>(handle, FormatOf(bits), bits.width, bits.height);
}

std::shared_ptr<TBitmapImage> ImageFromBits(const BitmapBits& bits) {
    const HBITMAP handle = MakeBitmap(bits);
    if (handle == nullptr) throw EOutOfResources(QStringLiteral("Out of system resources"));
    return std::make_shared<TBitmapImage>(handle, FormatOf(bits), bits.width, bits.height);
}

}  // namespace

TBitmap::TBitmap() = default;

TBitmap::~TBitmap() {
    FreeMask();
    if (m_context != nullptr) {
        // The image is released after this body, with the members, and DeleteObject fails on a
        // bitmap that is still selected.
        SelectObject(m_context, m_stockBitmap);
        DeleteDC(m_context);
    }
}

TGraphicClass TBitmap::GraphicClass() const {
    return &NewGraphic<TBitmap>;
}
int TBitmap::Width() const {
    return m_image ? m_image->Width : 0;
}
int TBitmap::Height() const {
    return m_image ? m_image->Height : 0;
}
bool TBitmap::Empty() const {
    return !m_image;
}
TPixelFormat TBitmap::PixelFormat() const {
    return m_image ? m_image->Format : m_emptyFormat;
}

// Every change of image goes through here. The old image is deselected before the move, because
// dropping its last reference deletes the handle. A null image leaves m_emptyFormat alone, so an
// emptied bitmap remembers the format it had.
void TBitmap::ReplaceImage(std::shared_ptr<TBitmapImage> image) {
    FreeMask();
    if (m_context != nullptr) SelectObject(m_context, m_stockBitmap);
    if (image) m_emptyFormat = image->Format;
    m_image = std::move(image);
}

// The copy of copy-on-write: called before the pixels or the handle are exposed. With two bitmaps
// on one image, the first to call gets a copy, and the other then finds a count of 1 and keeps the
// original.
void TBitmap::MakeUnique() {
    if (!m_image || m_image.use_count() == 1) return;
    BitmapBits bits;
    if (!ReadBitmapBits(m_image->Handle, bits))
        throw EInvalidGraphic(QStringLiteral("Invalid bitmap handle"));
    ReplaceImage(ImageFromBits(bits));
}

void TBitmap::FreeMask() {
    if (m_mask != nullptr) DeleteObject(m_mask);
    m_mask = nullptr;
}

HDC TBitmap::Context() {
    MakeUnique();  // a shared image may be selected into the context of a bitmap sharing it
    if (m_context == nullptr) {
        m_context = CreateCompatibleDC(nullptr);
        // A new memory context holds a small stock bitmap. It is kept so that selecting it later
        // frees the image from the context.
        m_stockBitmap = GetCurrentObject(m_context, OBJ_BITMAP);
    }
    if (m_image &&
        GetCurrentObject(m_context, OBJ_BITMAP) != static_cast<HGDIOBJ>(m_image->Handle) &&
        SelectObject(m_context, m_image->Handle) == nullptr) {
        throw EInvalidGraphicOperation(
            QStringLiteral("Bitmap is selected into another device context"));
    }
    return m_context;
}

// Keeps the top left part that fits both sizes: going from 100x50 to 60x80 copies 60x50 pixels. A
// width or height of zero or less empties the bitmap. The inner scope ends before ReplaceImage, so
// the new image is free to be selected into m_context.
void TBitmap::SetSize(int width, int height) {
    if (width == Width() && height == Height()) return;
    std::shared_ptr<TBitmapImage> image = NewImage(PixelFormat(), width, height);
    if (image && m_image) {
        ScopedContext target(image->Handle);
        BitBlt(target.Dc(), 0, 0, std::min(width, Width()), std::min(height, Height()), Context(),
               0, 0, SRCCOPY);
    }
    ReplaceImage(std::move(image));
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == pfCustom) throw EInvalidGraphic(QStringLiteral("Invalid pixel format"));
    if (format == PixelFormat()) return;
    // Without pixels there is nothing to convert. The format is kept for the image that a later
    // SetSize creates.
    if (!m_image) {
        m_emptyFormat = format;
        return;
    }
    std::shared_ptr<TBitmapImage> image = NewImage(format, Width(), Height());
    {
        ScopedContext target(image->Handle);
        const HDC source = Context();
        const COLORREF background =
            SetBkColor(source, RGB(255, 255, 255));  // white becomes 1 in mono
        BitBlt(target.Dc(), 0, 0, Width(), Height(), source, 0, 0, SRCCOPY);
        // The canvas may be drawing through this same context, so its background colour has to be
        // put back.
        SetBkColor(source, background);
    }
    ReplaceImage(std::move(image));
}

HBITMAP TBitmap::Handle() {
    if (!m_image) return nullptr;
    MakeUnique();
    // Free for the caller to select into its own context.
    if (m_context != nullptr) SelectObject(m_context, m_stockBitmap);
    return m_image->Handle;
}

// Takes ownership of the handle. ImageOf runs first, so an invalid handle throws while the old
// image is still in place.
void TBitmap::SetHandle(HBITMAP handle) {
    ReplaceImage(handle == nullptr ? nullptr : ImageOf(handle));
}

// Handle() has already made the image unshared and deselected it, so clearing the field affects no
// other bitmap and keeps the image's destructor from deleting what the caller now owns.
HBITMAP TBitmap::ReleaseHandle() {
    const HBITMAP handle = Handle();
    if (m_image) m_image->Handle = nullptr;
    ReplaceImage(nullptr);
    return handle;
}

// Built on first use and kept until FreeMask. A 1 marks a transparent pixel: with red as the key,
// red pixels become 1 and the others 0. The bitmap keeps ownership of the handle, and an empty
// bitmap gives null.
HBITMAP TBitmap::MaskHandle() {
    if (m_mask != nullptr || !m_image) return m_mask;
    const HBITMAP mask = CreateBitmap(Width(), Height(), 1, 1, nullptr);
    if (mask == nullptr) throw EOutOfResources(QStringLiteral("Out of system resources"));
    const auto key = COLORREF(TransparentColor());
    {
        ScopedContext target(mask);
        const HDC source = Context();
        // Colour to mono gives 1 for the source's background colour; a mono picture copies its
        // bits, inverted when black is the transparent one.
        const COLORREF background = SetBkColor(source, key);
        const bool invert = PixelFormat() == pf1bit && key == RGB(0, 0, 0);
        BitBlt(target.Dc(), 0, 0, Width(), Height(), source, 0, 0, invert ? NOTSRCCOPY : SRCCOPY);
        SetBkColor(source, background);
    }
    // Stored only now, because TransparentColor() and Context() can replace a shared image on the
    // way, and that calls FreeMask.
    m_mask = mask;
    return m_mask;
}

TCanvas* TBitmap::Canvas() {
    if (!m_canvas) m_canvas = std::make_unique<TBitmapCanvas>(*this);
    return m_canvas.get();
}

// The caller may write through the pointer, so the image is unshared and the mask dropped first.
// The pointer leads into the image's own memory and is dead once the image is replaced, for
// instance by SetSize.
void* TBitmap::ScanLine(int row) {
    if (!m_image || row < 0 || row >= Height()) {
        throw EInvalidGraphicOperation(QStringLiteral("Scan line index out of range"));
    }
    MakeUnique();
    FreeMask();
    DIBSECTION record{};
    if (GetObject(m_image->Handle, sizeof(record), &record) != int(sizeof(DIBSECTION))) {
        throw EInvalidGraphicOperation(
            QStringLiteral("Scan lines of a device-dependent bitmap are not available"));
    }
    // A positive height means rows stored bottom-up: in a picture of 10 rows, row 0 is stored as
    // row 9.
    const int stored = record.dsBmih.biHeight > 0 ? Height() - 1 - row : row;
    return static_cast<std::uint8_t*>(record.dsBm.bmBits) +
           std::size_t(stored) * std::size_t(record.dsBm.bmWidthBytes);
}

// In automatic mode the bottom left pixel decides, read afresh on each call.
TColor TBitmap::TransparentColor() {
    if (m_transparentMode == tmFixed) return m_transparentColor;
    if (!m_image) return clNone;
    return TColor(GetPixel(Context(), 0, Height() - 1));
}

void TBitmap::SetTransparentColor(TColor color) {
    FreeMask();
    m_transparentColor = color;
    m_transparentMode = color == clNone ? tmAuto : tmFixed;
}

void TBitmap::SetTransparentMode(TTransparentMode mode) {
    FreeMask();
    if (mode == tmAuto) m_transparentColor = clNone;
    m_transparentMode = mode;
}

void TBitmap::Assign(const TPersistent* source) {
    if (const auto* bitmap = dynamic_cast<const TBitmap*>(source)) {
        if (bitmap == this) return;
        // Only the reference is copied here; the pixels are duplicated when one of the two bitmaps
        // calls MakeUnique.
        ReplaceImage(bitmap->m_image);
        // ReplaceImage does not take over a format from an empty source, so it is set here.
        m_emptyFormat = bitmap->PixelFormat();
        m_transparentColor = bitmap->m_transparentColor;
        m_transparentMode = bitmap->m_transparentMode;
        SetTransparent(bitmap->Transparent());
        return;
    }
    if (const auto* graphic = dynamic_cast<const TGraphic*>(source)) {
        // Emptying first drops the old pixels. Otherwise SetSize would carry them over, or return
        // early at an equal size, and they would show wherever the graphic does not paint.
        SetSize(0, 0);
        SetSize(graphic->Width(), graphic->Height());
        Canvas()->Draw(0, 0, const_cast<TGraphic*>(graphic));
        return;
    }
    TGraphic::Assign(source);
}

void TBitmap::LoadFromStream(TStream& stream) {
    BitmapBits bits;
    // The stream is read in full before the image changes, so a bad file leaves the current
    // picture as it was.
    if (!ReadBmp(stream, bits)) throw EInvalidGraphic(QStringLiteral("Bitmap image is not valid"));
    ReplaceImage(ImageFromBits(bits));
}

void TBitmap::SaveToStream(TStream& stream) {
    BitmapBits bits;
    if (m_image && !ReadBitmapBits(m_image->Handle, bits)) {
        throw EInvalidGraphic(QStringLiteral("Invalid bitmap handle"));
    }
    if (!m_image) bits = BitmapBits{0, 0, 24, true, {}, {}};
    WriteBmp(stream, bits);
}

void TBitmap::Draw(TCanvas& canvas, const TRect& rect) {
    if (!m_image) return;
    const HDC dest = canvas.Handle();
    // Shrinking drops rows and columns instead of blending them, so mask and picture lose the same
    // pixels and no mixed colours appear along the edges.
    SetStretchBltMode(dest, COLORONCOLOR);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (!Transparent()) {
        StretchBlt(dest, rect.left, rect.top, width, height, Context(), 0, 0, Width(), Height(),
                   canvas.CopyMode());
        return;
    }
    // The keyed copy: the mask keeps the destination under transparent pixels, the picture with
    // those pixels turned black is ORed over it.
    const HBITMAP mask = MaskHandle();
    const HBITMAP picture = CreateCompatibleBitmap(nullptr, Width(), Height());
    if (picture == nullptr) throw EOutOfResources(QStringLiteral("Out of system resources"));
    {
        ScopedContext masked(picture);
        ScopedContext maskContext(mask);
        BitBlt(masked.Dc(), 0, 0, Width(), Height(), Context(), 0, 0, SRCCOPY);
        // Mono to colour turns 0 into the text colour and 1 into the background colour. Black and
        // white make the mask all zero or all one bits, as the raster operations need.
        SetTextColor(masked.Dc(), RGB(0, 0, 0));
        SetBkColor(masked.Dc(), RGB(255, 255, 255));
        BitBlt(masked.Dc(), 0, 0, Width(), Height(), maskContext.Dc(), 0, 0, kDestAndNotSource);
        const COLORREF text = SetTextColor(dest, RGB(0, 0, 0));
        const COLORREF background = SetBkColor(dest, RGB(255, 255, 255));
        // With a red key over green, a red pixel has a white mask and was turned black: green AND
        // white OR black stays green. A blue pixel has a black mask: green AND black OR blue gives
        // blue.
        StretchBlt(dest, rect.left, rect.top, width, height, maskContext.Dc(), 0, 0, Width(),
                   Height(), SRCAND);
        StretchBlt(dest, rect.left, rect.top, width, height, masked.Dc(), 0, 0, Width(), Height(),
                   SRCPAINT);
        SetTextColor(dest, text);
        SetBkColor(dest, background);
    }
    // Has to follow the inner scope, which deselects the picture.
    DeleteObject(picture);
}
