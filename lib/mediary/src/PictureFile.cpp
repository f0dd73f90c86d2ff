#include "PictureFile.h"

#include "BmpFile.h"
#include "ReadOnlyFile.h"

namespace {

constexpr DWORD kOpaqueBlack = 0xFF000000;

}  // namespace

OwnedPicture LoadPictureFile(const std::u16string& path) {
    OwnedPicture picture(PixCreate());
    if (!picture) return nullptr;
    if (LoadBmpFile(path, picture.get())) {
        if (PixBitCount(picture.get()) == 32) return picture;
        return OwnedPicture(PixTo32(picture.get()));
    }
    picture.reset(PixCreate());
    if (!picture || !PixLoad(picture.get(), path.c_str())) return nullptr;
    return picture;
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
    return !path.empty() && ReadOnlyFile(path).RegularFileSize(size);
}
