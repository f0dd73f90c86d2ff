/*
 * Draws small pictures in code, reads and writes their pixels, and builds the scratch resource
 * folder on which the motion and media-file managers run. Constructing a SubPicFolder lays out the
 * folder first and initialises both managers last, because they are given paths inside it.
 * StillPicture chains the helpers: it saves a solid picture in the scratch folder, then MediaFile
 * wraps that file as a resource.
 */
#include "OverletFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "kinetra/Kinetra.h"
#include "mediary/Mediary.h"
#include "testsupport/QueryAs.h"

namespace overlettest {

OwnedPicture SolidPicture(int width, int height, DWORD argb) {
    OwnedPicture picture = NewPicture(width, height);
    PixFill(picture.get(), argb);
    return picture;
}

DWORD PixelAt(PixImage* picture, int x, int row) {
    // A pixel is four bytes in the order blue, green, red, alpha, and rows follow each other
    // without padding, so x = 1, row = 2 in a picture 10 wide starts at byte (2 * 10 + 1) * 4 =
    // 84. Neither coordinate is checked against the picture's size.
    const BYTE* pixel = PixBits(picture) + (std::size_t(row) * PixWidth(picture) + x) * 4;
    return DWORD(pixel[3]) << 24 | DWORD(pixel[2]) << 16 | DWORD(pixel[1]) << 8 | pixel[0];
}

void SetPixel(PixImage* picture, int x, int row, DWORD argb) {
    BYTE* pixel = PixBits(picture) + (std::size_t(row) * PixWidth(picture) + x) * 4;
    pixel[0] = argb & 0xFF;
    pixel[1] = (argb >> 8) & 0xFF;
    pixel[2] = (argb >> 16) & 0xFF;
    pixel[3] = argb >> 24;
}

void WritePicture(const fs::path& path, PixImage* picture) {
    // A failed ASSERT leaves this helper, not the test that called it, so the caller runs on with
    // the file missing.
    ASSERT_TRUE(PixSave(picture, testsupport::WidePath(path).c_str())) << path;
}

void WritePicture(const fs::path& path, int width, int height, DWORD argb) {
    WritePicture(path, SolidPicture(width, height, argb).get());
}

SubPicFolder::SubPicFolder(const std::string& subPicSettings) {
    setenv("QUELLARY_TRACE", (Scratch() / "trace.txt").c_str(), 1);
    // This also creates Resource itself, which must exist before the Motion folder is copied into
    // it and the settings file is written there.
    fs::create_directories(SubPicture());
    fs::copy(fs::path(QUELLARY_PROGRAM_FOLDER) / "Resource" / "Motion", Resource() / "Motion",
             fs::copy_options::recursive);
    testsupport::WriteFileBytes(
        Resource() / "MoxResourceLib.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MoxResourceLib>\n"
        "<ResourceMgr><ResourceMgrType>0</ResourceMgrType><ThumbnaiInfo>"
        "<ResThumbWidth>160</ResThumbWidth><ResThumbHeight>120</ResThumbHeight>"
        "<ClipThumbWidth>160</ClipThumbWidth><ClipThumbHeight>120</ClipThumbHeight>"
        "<ImgSavedWidth>4096</ImgSavedWidth><ImgSavedHeight>4096</ImgSavedHeight>"
        "<ImageSavePath>" +
            (Scratch() / "Saved").string() +
            "/</ImageSavePath>"
            "</ThumbnaiInfo></ResourceMgr>\n"
            "<ResourceMgr><ResourceMgrType>5</ResourceMgrType>" +
            subPicSettings +
            "</ResourceMgr>\n"
            "</MoxResourceLib>\n");
    ComPtr<IMoxResourceMgr> motions;
    if (SUCCEEDED(CreateMotionResMgrInstance(motions.PutVoid())))
        motions->Initialize(testsupport::WidePath(Resource() / "Motion").c_str());
    ComPtr<IMoxResourceMgr> media;
    if (SUCCEEDED(CreateAVFileResourceMgrInstance(media.PutVoid())))
        media->Initialize(testsupport::WidePath(Resource().string() + "/").c_str());
}

ComPtr<IMoxResource> SubPicFolder::MediaFile(const fs::path& path) const {
    ComPtr<IMoxResourceMgr> manager;
    EXPECT_EQ(CreateAVFileResourceMgrInstance(manager.PutVoid()), S_OK);
    const auto media =
        testsupport::QueryAs<IAVFileResourceMgr>(manager.Get(), IID_IAVFileResourceMgr);
    ComPtr<IAVFileResource> file;
    EXPECT_EQ(media->CreateFromFile(testsupport::WidePath(path).c_str(), file.Put()), S_OK) << path;
    return testsupport::QueryAs<IMoxResource>(file.Get(), IID_IMoxResource);
}

ComPtr<IMoxResource> SubPicFolder::StillPicture(const std::string& name, int width, int height,
                                                DWORD argb) const {
    WritePicture(Scratch() / name, width, height, argb);
    return MediaFile(Scratch() / name);
}

std::string SubPicFolder::TraceText() const {
    const fs::path trace = Scratch() / "trace.txt";
    // A trace that was never written reads as empty text, so searches in it simply find nothing.
    return fs::exists(trace) ? testsupport::ReadFileBytes(trace) : std::string();
}

}  // namespace overlettest
