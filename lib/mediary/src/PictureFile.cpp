/*
 * Loads pictures by offering the file to the bitmap reader first and turning to the image library
 * only when that reader declines. Both loaders share LoadOwnBitmap, whose true result means "this
 * was a bitmap", not "there is a picture". The remaining functions turn load failures into error
 * codes, draw or resample into newly made pictures, and test whether a path can be read.
 */
#include "PictureFile.h"

#include "BmpFile.h"
#include "ReadOnlyFile.h"
#include "mediary/Mediary.h"
#include "win/codepage.h"
#include "win/filecause.h"

namespace {

constexpr DWORD kOpaqueBlack = 0xFF000000;

// Reads the file with the library's own bitmap reader into `picture` at 32 bits; false when it is
// not a bitmap that reader takes (the picture is then null, as it is when it cannot be converted).
bool LoadOwnBitmap(const std::u16string& path, OwnedPicture& picture) {
    picture.reset(PixCreate());
    if (!picture) return false;
    if (!LoadBmpFile(path, picture.get())) {
        picture.reset();
        return false;
    }
    // PixTo32 runs before reset frees the old picture, so its source is still alive during the
    // conversion. A failed conversion leaves null here and still returns true.
    if (PixBitCount(picture.get()) != 32) picture.reset(PixTo32(picture.get()));
    return true;
}

}  // namespace

OwnedPicture LoadPictureFile(const std::u16string& path) {
    OwnedPicture picture;
    // A bitmap whose conversion failed ends here with null; it is not tried again through PixLoad.
    if (LoadOwnBitmap(path, picture)) return picture;
    picture.reset(PixCreate());
    if (!picture || !PixLoad(picture.get(), path.c_str())) return nullptr;
    return picture;
}

bool LoadPictureFileToFit(const std::u16string& path, INT boxWidth, INT boxHeight,
                          OwnedPicture& picture, INT& wholeWidth, INT& wholeHeight) {
    // The bitmap goes into a picture of its own because LoadOwnBitmap replaces whatever it is
    // given; the caller's buffer thus survives for PixLoadToFit when the file is no bitmap.
    OwnedPicture bitmap;
    INT whole[2] = {};
    bool loaded = false;
    if (LoadOwnBitmap(path, bitmap)) {
        loaded = bitmap != nullptr;
        if (loaded) {
            whole[0] = PixWidth(bitmap.get());
            whole[1] = PixHeight(bitmap.get());
            // A bitmap replaces the caller's buffer instead of reusing it, and comes at full size
            // whatever the box.
            picture = std::move(bitmap);
        }
    } else {
        if (!picture) picture.reset(PixCreate());
        loaded = picture && PixLoadToFit(picture.get(), path.c_str(), boxWidth, boxHeight, whole);
    }
    wholeWidth = whole[0];
    wholeHeight = whole[1];
    return loaded;
}

HRESULT PictureLoadFailure() {
    switch (PixLoadFailure()) {
        case kPixLoadUnreadable:
            return MEDIARY_E_UNREADABLE;
        case kPixLoadNotAPicture:
            return MEDIARY_E_NOT_A_PICTURE;
        case kPixLoadUnsupported:
            return MEDIARY_E_UNSUPPORTED;
        case kPixLoadTooLarge:
            return MEDIARY_E_TOO_LARGE;
        case kPixLoadCutShort:
            return MEDIARY_E_CUT_SHORT;
        default:
            return MEDIARY_E_DAMAGED;
    }
}

OwnedPicture FlattenedOnBlack(PixImage* picture) {
    OwnedPicture canvas = NewPicture(PixWidth(picture), PixHeight(picture));
    if (!canvas || !PixFill(canvas.get(), kOpaqueBlack) ||
        !PixDraw(canvas.get(), picture, 0, 0, -1, -1, 0, 0, 100, 100))
        return nullptr;
    return canvas;
}

OwnedPicture ScaledPicture(PixImage* picture, INT width, INT height, INT filter) {
    OwnedPicture scaled = NewPicture(width, height);
    if (!scaled || !PixScale(picture, scaled.get(), filter)) return nullptr;
    return scaled;
}

bool CanOpenForReading(const std::u16string& path) {
    std::uint64_t size = 0;
    // The temporary ReadOnlyFile closes its descriptor at the end of this statement; the size
    // itself is not used.
    return !path.empty() && ReadOnlyFile(path).RegularFileSize(size);
}

HRESULT UnreadableReason(const std::u16string& path) {
    switch (win::ReadProblem(win::Utf16ToUtf8(path)).cause) {
        case win::FileCause::NoSuchFile:
        case win::FileCause::LinkToNothing:
            return MEDIARY_E_MISSING;
        case win::FileCause::IsFolder:
            return MEDIARY_E_FOLDER;
        case win::FileCause::NotAFile:
            return MEDIARY_E_NOT_A_FILE;
        default:
            return MEDIARY_E_UNREADABLE;
    }
}
