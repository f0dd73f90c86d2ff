/*
 * Builds the two default settings blocks, which differ only in thumbnail size, and turns the
 * stored folder setting into a path that a file name can be appended to directly.
 */
#include "ThumbInfo.h"

#include <cstdlib>

#include "win/codepage.h"

namespace {

ThumbInfo MakeThumbInfo(INT thumbWidth, INT thumbHeight) {
    ThumbInfo info{};
    info.ResThumbWidth = info.ClipThumbWidth = thumbWidth;
    info.ResThumbHeight = info.ClipThumbHeight = thumbHeight;
    info.ImgSavedWidth = 1024;
    info.ImgSavedHeight = 768;
    return info;
}

}  // namespace

ThumbInfo ManagerThumbInfo() {
    return MakeThumbInfo(80, 60);
}

ThumbInfo ResourceThumbInfo() {
    return MakeThumbInfo(160, 120);
}

std::u16string ImageSaveFolder(const ThumbInfo& info) {
    std::u16string folder(info.ImageSavePath);
    if (folder.empty()) {
        const char* temporary = std::getenv("TMPDIR");
        // A relative TMPDIR is passed over like an unset or empty one.
        folder = win::Utf8ToUtf16(temporary && *temporary == '/' ? temporary : "/tmp");
    }
    if (folder.back() != u'/') folder += u'/';
    return folder;
}
