// Image queries: type, flags, formats, sizes, palettes, frames, properties, clones, thumbnails.
#include "GdiPlusObjects.h"

#include "gdi/ClearedImage.h"

#include <cstring>
#include <memory>

using namespace gdiplus;

// An indexed frame is expanded through its colour table into a new image. A direct one shares its
// pixels with the result until either is written to, so callers may change what they get without
// touching the frame.
QImage GpImage::Argb() const {
    const QImage& pixels = Pixels();
    return pixels.format() == kDirectFormat ? pixels : pixels.convertToFormat(kDirectFormat);
}

namespace {

// Returns the first entry with the id, or null. The pointer leads into the image's own list and
// holds only while that list is unchanged.
const Property* FindProperty(const GpImage& image, PROPID id) {
    for (const Property& property : image.properties) {
        if (property.id == id) return &property;
    }
    return nullptr;
}

}  // namespace

namespace gdiplus {

// The caller owns the result. The size is not checked against the frame limits here, so callers
// test it first, as GdipGetImageThumbnail does.
GpBitmap* NewBitmap(int width, int height, PixelFormat format) {
    auto bitmap = std::make_unique<GpBitmap>();
    bitmap->format = format;
    bitmap->flags = HasAlpha(format) ? ImageFlagsHasAlpha : 0;
    QImage pixels =
        gdi::ClearedImage(width, height, IsIndexed(format) ? kIndexedFormat : kDirectFormat);
    // QImage reports failed allocation as a null image rather than by throwing. The exception
    // becomes OutOfMemory in Guarded, so this function belongs inside a guarded body.
    if (pixels.isNull()) throw std::bad_alloc();
    // The cube fills all 256 entries, so every index byte has a colour; the zero-filled pixels
    // show entry 0.
    if (IsIndexed(format)) pixels.setColorTable(ColourCube());
    bitmap->frames.push_back(std::move(pixels));
    return bitmap.release();
}

}  // namespace gdiplus

GpStatus GdipDisposeImage(GpImage* image) {
    return Guarded([&] {
        if (image == nullptr) return InvalidParameter;
        // GpImage has no virtual destructor, so the object must be deleted as the GpBitmap it was
        // created as.
        delete static_cast<GpBitmap*>(image);
        return Ok;
    });
}

GpStatus GdipCloneImage(GpImage* image, GpImage** clone) {
    return Guarded([&] {
        if (image == nullptr || clone == nullptr) return InvalidParameter;
        // The lock is a member and would be copied along, and a direct one points into the
        // original's frame.
        if (image->lock) return WrongState;
        auto copy = std::make_unique<GpBitmap>(static_cast<GpBitmap&>(*image));
        // Copied QImages share their pixels; detaching gives the clone its own right away.
        for (QImage& frame : copy->frames) frame.detach();
        *clone = copy.release();
        return Ok;
    });
}

GpStatus GdipGetImageType(GpImage* image, ImageType* type) {
    return Guarded([&] {
        if (image == nullptr || type == nullptr) return InvalidParameter;
        *type = ImageTypeBitmap;
        return Ok;
    });
}

GpStatus GdipGetImageFlags(GpImage* image, UINT* flags) {
    return Guarded([&] {
        if (image == nullptr || flags == nullptr) return InvalidParameter;
        *flags = image->flags;
        return Ok;
    });
}

GpStatus GdipGetImageRawFormat(GpImage* image, GUID* format) {
    return Guarded([&] {
        if (image == nullptr || format == nullptr) return InvalidParameter;
        *format = image->rawFormat;
        return Ok;
    });
}

GpStatus GdipGetImagePixelFormat(GpImage* image, PixelFormat* format) {
    return Guarded([&] {
        if (image == nullptr || format == nullptr) return InvalidParameter;
        *format = image->format;
        return Ok;
    });
}

// Reports the active frame, so the answer can change after GdipImageSelectActiveFrame.
GpStatus GdipGetImageWidth(GpImage* image, UINT* width) {
    return Guarded([&] {
        if (image == nullptr || width == nullptr) return InvalidParameter;
        *width = UINT(image->Pixels().width());
        return Ok;
    });
}

GpStatus GdipGetImageHeight(GpImage* image, UINT* height) {
    return Guarded([&] {
        if (image == nullptr || height == nullptr) return InvalidParameter;
        *height = UINT(image->Pixels().height());
        return Ok;
    });
}

GpStatus GdipGetImageBounds(GpImage* image, GpRectF* bounds, GpUnit* unit) {
    return Guarded([&] {
        if (image == nullptr || bounds == nullptr || unit == nullptr) return InvalidParameter;
        *bounds = GpRectF{0, 0, REAL(image->Pixels().width()), REAL(image->Pixels().height())};
        *unit = UnitPixel;
        return Ok;
    });
}

GpStatus GdipGetImageHorizontalResolution(GpImage* image, REAL* resolution) {
    return Guarded([&] {
        if (image == nullptr || resolution == nullptr) return InvalidParameter;
        *resolution = image->dpiX;
        return Ok;
    });
}

GpStatus GdipGetImageVerticalResolution(GpImage* image, REAL* resolution) {
    return Guarded([&] {
        if (image == nullptr || resolution == nullptr) return InvalidParameter;
        *resolution = image->dpiY;
        return Ok;
    });
}

GpStatus GdipGetImageThumbnail(GpImage* image, UINT width, UINT height, GpImage** thumbnail,
                               GetThumbnailImageAbort, void*) {
    return Guarded([&] {
        if (image == nullptr || thumbnail == nullptr) return InvalidParameter;
        constexpr UINT kDefaultSide = 120;
        // Each zero side is replaced on its own: 0 by 60 gives 120 by 60. The proportions of the
        // picture are not kept.
        if (width == 0) width = kDefaultSide;
        if (height == 0) height = kDefaultSide;
        // Tested while the sides are still unsigned, before they are narrowed to int for
        // NewBitmap.
        if (FrameTooLarge(width, height, PixelFormat32bppARGB)) return OutOfMemory;
        std::unique_ptr<GpBitmap> scaled(NewBitmap(int(width), int(height), PixelFormat32bppARGB));
        // NewBitmap serves for the bitmap's fields; its blank frame is replaced here.
        scaled->Pixels() = image->Argb().scaled(int(width), int(height), Qt::IgnoreAspectRatio,
                                                Qt::SmoothTransformation);
        // Smooth scaling may return premultiplied pixels. Frames have to be in the direct format,
        // which GdipGetImageGraphicsContext, for one, tests for.
        if (scaled->Pixels().format() != kDirectFormat)
            scaled->Pixels() = scaled->Pixels().convertToFormat(kDirectFormat);
        *thumbnail = scaled.release();
        return Ok;
    });
}

GpStatus GdipGetImagePaletteSize(GpImage* image, INT* size) {
    return Guarded([&] {
        if (image == nullptr || size == nullptr) return InvalidParameter;
        // A direct frame has no colour table, leaving just the header. With 256 colours the size
        // is 8 + 256 * 4 = 1032 bytes.
        const qsizetype count = image->Pixels().colorTable().size();
        *size = INT(offsetof(ColorPalette, Entries) + std::size_t(count) * sizeof(ARGB));
        return Ok;
    });
}

GpStatus GdipGetImagePalette(GpImage* image, ColorPalette* palette, INT size) {
    return Guarded([&] {
        if (image == nullptr || palette == nullptr) return InvalidParameter;
        const QList<QRgb> colours = image->Pixels().colorTable();
        const std::size_t needed = offsetof(ColorPalette, Entries) + colours.size() * sizeof(ARGB);
        // The sign is tested first because a negative size would turn into a huge unsigned one and
        // pass. A larger buffer than needed is accepted.
        if (size < 0 || std::size_t(size) < needed) return InvalidParameter;
        palette->Flags = 0;
        palette->Count = UINT(colours.size());
        for (qsizetype index = 0; index < colours.size(); ++index) {
            palette->Entries[index] = colours[index];
            // One entry that is not fully opaque is enough to set the flag for the whole palette.
            if (qAlpha(colours[index]) != 255) palette->Flags |= PaletteFlagsHasAlpha;
        }
        return Ok;
    });
}

GpStatus GdipSetImagePalette(GpImage* image, const ColorPalette* palette) {
    return Guarded([&] {
        if (image == nullptr || palette == nullptr || palette->Count == 0 || palette->Count > 256)
            return InvalidParameter;
        if (image->Pixels().format() != kIndexedFormat) return InvalidParameter;
        // Shorter palettes are filled up with opaque black to 256 entries, so pixels with higher
        // indices still have a colour.
        QList<QRgb> colours(palette->Entries, palette->Entries + palette->Count);
        while (colours.size() < 256) colours.append(qRgb(0, 0, 0));
        // Only the active frame gets the new table; other frames keep theirs.
        image->Pixels().setColorTable(colours);
        return Ok;
    });
}

GpStatus GdipImageGetFrameDimensionsCount(GpImage* image, UINT* count) {
    return Guarded([&] {
        if (image == nullptr || count == nullptr) return InvalidParameter;
        *count = 1;
        return Ok;
    });
}

GpStatus GdipImageGetFrameDimensionsList(GpImage* image, GUID* dimensions, UINT count) {
    return Guarded([&] {
        // An image has exactly one frame dimension, matching GdipImageGetFrameDimensionsCount, so
        // any other count is refused.
        if (image == nullptr || dimensions == nullptr || count != 1) return InvalidParameter;
        dimensions[0] = image->dimension;
        return Ok;
    });
}

GpStatus GdipImageGetFrameCount(GpImage* image, const GUID* dimension, UINT* count) {
    return Guarded([&] {
        if (image == nullptr || dimension == nullptr || count == nullptr) return InvalidParameter;
        // Frames are counted along the image's own dimension only; asking for another is an error,
        // not a count of 0.
        if (!IsEqualGUID(*dimension, image->dimension)) return InvalidParameter;
        *count = UINT(image->frames.size());
        return Ok;
    });
}

GpStatus GdipImageSelectActiveFrame(GpImage* image, const GUID* dimension, UINT index) {
    return Guarded([&] {
        if (image == nullptr || dimension == nullptr) return InvalidParameter;
        if (!IsEqualGUID(*dimension, image->dimension) || index >= image->frames.size())
            return InvalidParameter;
        // A lock belongs to the frame that was active when it was taken, so the active frame
        // cannot change until it is released.
        if (image->lock) return WrongState;
        image->active = index;
        return Ok;
    });
}

GpStatus GdipGetPropertyCount(GpImage* image, UINT* count) {
    return Guarded([&] {
        if (image == nullptr || count == nullptr) return InvalidParameter;
        *count = UINT(image->properties.size());
        return Ok;
    });
}

GpStatus GdipGetPropertyIdList(GpImage* image, UINT count, PROPID* list) {
    return Guarded([&] {
        // The count must be exactly the one GdipGetPropertyCount reports; a larger list is refused
        // as well.
        if (image == nullptr || list == nullptr || count != image->properties.size())
            return InvalidParameter;
        for (std::size_t index = 0; index < image->properties.size(); ++index)
            list[index] = image->properties[index].id;
        return Ok;
    });
}

GpStatus GdipGetPropertyItemSize(GpImage* image, PROPID id, UINT* size) {
    return Guarded([&] {
        if (image == nullptr || size == nullptr) return InvalidParameter;
        // The size covers the PropertyItem and the value bytes behind it, which
        // GdipGetPropertyItem writes into one buffer.
        const Property* property = FindProperty(*image, id);
        if (property == nullptr) return PropertyNotFound;
        *size = UINT(sizeof(PropertyItem) + property->value.size());
        return Ok;
    });
}

GpStatus GdipGetPropertyItem(GpImage* image, PROPID id, UINT size, PropertyItem* buffer) {
    return Guarded([&] {
        if (image == nullptr || buffer == nullptr) return InvalidParameter;
        const Property* property = FindProperty(*image, id);
        if (property == nullptr) return PropertyNotFound;
        // The size has to match exactly what GdipGetPropertyItemSize gave: for a 4-byte value,
        // sizeof(PropertyItem) + 4.
        if (size != sizeof(PropertyItem) + property->value.size()) return InvalidParameter;
        // The value goes directly behind the structure, whose pointer leads into the caller's
        // buffer; it is valid only as long as that buffer stays in place.
        auto* value = reinterpret_cast<BYTE*>(buffer + 1);
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!property->value.empty())
            std::memcpy(value, property->value.data(), property->value.size());
        *buffer = PropertyItem{property->id, ULONG(property->value.size()), property->type, value};
        return Ok;
    });
}
