// What the media-file library's tests share: pictures painted in code and saved through the image
// library, bitmap files written byte by byte, the settings file with the media-file manager's
// entry, and a listener that records events.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "base/resource/MediaFileInterfaces.h"
#include "base/resource/ResourceInterfaces.h"
#include "testsupport/QueryAs.h"
#include "testsupport/ScratchFolder.h"
#include "win/bitmap.h"
#include "win/codepage.h"

namespace mediarytest {

namespace fs = std::filesystem;

// Another interface of an object in a holder of its own (tests use the object base's holders).
using testsupport::QueryAs;

using testsupport::WidePath;

// A colour as the bytes of a 32-bit pixel: blue, green, red, alpha.
using Pixel = std::array<BYTE, 4>;
// The colour of pixel (x, y), y counted from the top of the picture.
using Painter = std::function<Pixel(int x, int y)>;

// Saves a width x height picture in the format the extension names (.jpg, .png, .bmp).
void WritePicture(const fs::path& path, int width, int height, const Painter& paint);
// A picture of one colour.
void WriteSolidPicture(const fs::path& path, int width, int height, Pixel colour);
// Overwrites the file with bytes no reader takes, keeping its size and modification time: a
// picture that can be opened after this was not decoded.
void SpoilKeepingSizeAndTime(const fs::path& path);

// The bytes of an uncompressed bitmap file: 14-byte file header, 40-byte info header, colour
// table, rows as given (`height` negative for rows stored from the top). Tests change bytes of
// the result to make malformed files.
std::string BmpFileBytes(int width, int height, int bits, const std::string& rows,
                         const std::string& colourTable = {});

// The media-file manager's entry of the settings file.
struct MediaSettings {
    int resThumbWidth = 160;
    int resThumbHeight = 120;
    int clipThumbWidth = 96;
    int clipThumbHeight = 72;
    int savedWidth = 1024;
    int savedHeight = 768;
    std::string imageSavePath;  // written as given
};
// Writes "MoxResourceLib.xml" into the folder.
void WriteSettings(const fs::path& folder, const MediaSettings& settings);

// Records every event it receives; sets the handled flag when asked to.
class RecordingListener final : public IEventListener {
public:
    explicit RecordingListener(bool setsHandled = false) : m_setsHandled(setsHandled) {}
    HRESULT QueryInterface(REFIID, void** out) override {
        if (out) *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT OnEvent(IEventHandle* source, EventRecord* record) override;

    std::vector<INT> codes;
    std::vector<INT> details;
    std::vector<std::u16string> texts;

private:
    bool m_setsHandled;
};

// The picture a thumbnail holds, as its header and pixel bytes (empty when it has none).
struct ThumbnailPicture {
    BITMAPINFOHEADER header{};
    std::vector<BYTE> pixels;
};
ThumbnailPicture PictureOf(IThumbnail* thumbnail);

// The pixel at (x, y), y counted from the top, of a bottom-up 32-bit picture.
Pixel PixelAt(const ThumbnailPicture& picture, int x, int y);

}  // namespace mediarytest
