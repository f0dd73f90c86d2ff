#include "MediaryFixtures.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "pixara/Pixara.h"
#include "win/codepage.h"

namespace mediarytest {

namespace {

void PutLe32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutLe16(std::string& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

}  // namespace

void WritePicture(const fs::path& path, int width, int height, const Painter& paint) {
    PixImage* picture = PixCreate();
    ASSERT_TRUE(picture && PixSetSize(picture, width, height, 32));
    BYTE* pixels = PixBits(picture);
    const int stride = PixStride(picture);
    for (int y = 0; y < height; ++y) {
        BYTE* row = pixels + static_cast<std::size_t>(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) std::memcpy(row + x * 4, paint(x, y).data(), 4);
    }
    const bool saved = PixSave(picture, WidePath(path).c_str()) != 0;
    PixFree(picture);
    ASSERT_TRUE(saved) << path;
}

void WriteSolidPicture(const fs::path& path, int width, int height, Pixel colour) {
    WritePicture(path, width, height, [colour](int, int) { return colour; });
}

void SpoilKeepingSizeAndTime(const fs::path& path) {
    const fs::file_time_type written = fs::last_write_time(path);
    testsupport::WriteFileBytes(path, std::string(fs::file_size(path), 'x'));
    fs::last_write_time(path, written);
}

std::string BmpFileBytes(int width, int height, int bits, const std::string& rows,
                         const std::string& colourTable) {
    std::string bytes(54, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    PutLe32(bytes, 2, static_cast<std::uint32_t>(54 + colourTable.size() + rows.size()));
    PutLe32(bytes, 10, static_cast<std::uint32_t>(54 + colourTable.size()));
    PutLe32(bytes, 14, 40);
    PutLe32(bytes, 18, static_cast<std::uint32_t>(width));
    PutLe32(bytes, 22, static_cast<std::uint32_t>(height));
    PutLe16(bytes, 26, 1);
    PutLe16(bytes, 28, static_cast<std::uint16_t>(bits));
    PutLe32(bytes, 34, static_cast<std::uint32_t>(rows.size()));
    PutLe32(bytes, 46, static_cast<std::uint32_t>(colourTable.size() / 4));
    return bytes + colourTable + rows;
}

void WriteSettings(const fs::path& folder, const MediaSettings& settings) {
    std::ofstream file(folder / "MoxResourceLib.xml", std::ios::binary);
    file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<MoxResourceLib>\r\n<ResourceMgr>\r\n"
         << "<ResourceMgrType>0</ResourceMgrType>\r\n<ThumbnaiInfo>\r\n"
         << "<ResThumbWidth>" << settings.resThumbWidth << "</ResThumbWidth>\r\n"
         << "<ResThumbHeight>" << settings.resThumbHeight << "</ResThumbHeight>\r\n"
         << "<ClipThumbWidth>" << settings.clipThumbWidth << "</ClipThumbWidth>\r\n"
         << "<ClipThumbHeight>" << settings.clipThumbHeight << "</ClipThumbHeight>\r\n"
         << "<ImgSavedWidth>" << settings.savedWidth << "</ImgSavedWidth>\r\n"
         << "<ImgSavedHeight>" << settings.savedHeight << "</ImgSavedHeight>\r\n"
         << "<ImageSavePath>" << settings.imageSavePath << "</ImageSavePath>\r\n"
         << "</ThumbnaiInfo>\r\n</ResourceMgr>\r\n</MoxResourceLib>\r\n";
}

HRESULT RecordingListener::OnEvent(IEventHandle*, EventRecord* record) {
    codes.push_back(record->code);
    details.push_back(record->detail);
    texts.push_back(record->text ? record->text : u"");
    if (m_setsHandled) record->handled = -1;
    return S_OK;
}

ThumbnailPicture PictureOf(IThumbnail* thumbnail) {
    ThumbnailPicture picture;
    BITMAPINFOHEADER* header = nullptr;
    BYTE* pixels = nullptr;
    if (!thumbnail || FAILED(thumbnail->GetBitmap(&header, &pixels)) || !header || !pixels)
        return picture;
    picture.header = *header;
    picture.pixels.assign(pixels, pixels + std::size_t(header->biWidth) * header->biHeight * 4);
    return picture;
}

Pixel PixelAt(const ThumbnailPicture& picture, int x, int y) {
    const int width = picture.header.biWidth;
    const std::size_t at = (std::size_t(picture.header.biHeight - 1 - y) * width + x) * 4;
    return {picture.pixels[at], picture.pixels[at + 1], picture.pixels[at + 2],
            picture.pixels[at + 3]};
}

}  // namespace mediarytest
