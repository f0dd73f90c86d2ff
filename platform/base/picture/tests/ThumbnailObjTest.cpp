// CThumbnailObj: empty thumbnails, adoption and scaling of files, bitmaps and video frames.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "base/picture/ThumbnailObj.h"
#include "testsupport/ScratchFolder.h"

using testsupport::WidePath;

namespace {

// Holds a new thumbnail through one reference, as the libraries do.
struct Thumbnail {
    explicit Thumbnail(INT width = 160, INT height = 120)
        : object(new CThumbnailObj(width, height)) {
        // This takes the one reference that the destructor gives back. Copying a Thumbnail would
        // release the object twice for a single AddRef, so the tests keep each one in place.
        object->AddRef();
    }
    ~Thumbnail() { object->Release(); }
    CThumbnailObj* operator->() { return object; }
    CThumbnailObj* object;
};

// A picture whose left half is red and right half blue.
OwnedPicture Halves(INT width, INT height) {
    OwnedPicture picture(PixCreate());
    PixSetSize(picture.get(), width, height, 32);
    for (INT row = 0; row < height; ++row)
        for (INT x = 0; x < width; ++x) {
            BYTE* pixel = PixBits(picture.get()) + row * PixStride(picture.get()) + 4 * x;
            // Byte 2 is red and byte 0 is blue. The halves split at width / 2 rounded down, so a
            // width of 33 has 16 red columns and 17 blue ones. The remaining colour bytes are not
            // written here, and kRed and kBlue expect them to be 0.
            pixel[x < width / 2 ? 2 : 0] = 255;
            pixel[3] = 255;
        }
    return picture;
}

// The thumbnail's pixel at column x of the middle row, as B, G, R, A.
std::vector<BYTE> MiddlePixel(CThumbnailObj* thumbnail, INT x) {
    BITMAPINFOHEADER* header = nullptr;
    BYTE* bits = nullptr;
    // GetBitmap may load the file at this point, so calling this helper can fill an empty
    // thumbnail. On failure the empty vector makes a comparison with a colour fail instead of
    // reading through a null pointer.
    if (FAILED(thumbnail->GetBitmap(&header, &bits))) return {};
    // Rows of 32-bit pixels have no padding, so width * 4 is the stride. Bottom-up storage does
    // not matter to the tests, as their pictures vary only from left to right.
    const BYTE* pixel = bits + (header->biHeight / 2) * header->biWidth * 4 + 4 * x;
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

// A planar video frame over the given planes, chroma strides half the width.
MediaSample PlanarSample(BYTE* y, BYTE* u, BYTE* v, INT width, INT height) {
    // The sample borrows the planes, so the buffers must outlive it. Width should be even for the
    // halved chroma stride to cover the row.
    MediaSample sample{};
    sample.kind = SAMPLE_KIND_VIDEO;
    sample.planar = {SAMPLE_LAYOUT_PLANAR,
                     SAMPLE_PLANAR_FORMAT,
                     y,
                     u,
                     v,
                     nullptr,
                     width,
                     height,
                     width,
                     width / 2,
                     width / 2,
                     0};
    return sample;
}

const std::vector<BYTE> kRed{0, 0, 255, 255};
const std::vector<BYTE> kBlue{255, 0, 0, 255};

}  // namespace

TEST(CThumbnailObj, NewThumbnailIsEmpty) {
    Thumbnail thumbnail;
    EXPECT_EQ(thumbnail->IsEmpty(), 1);
    INT width = 0, height = 0;
    // The size comes from the constructor, so it is known before there is a picture.
    ASSERT_EQ(thumbnail->GetSize(&width, &height), S_OK);
    EXPECT_EQ(width, 160);
    EXPECT_EQ(height, 120);
    EXPECT_EQ(thumbnail->GetSize(&width, nullptr), E_FAIL);
    BSTR path = nullptr;
    ASSERT_EQ(thumbnail->GetPath(&path), S_OK);
    EXPECT_EQ(SysStringLen(path), 0u);
    // GetPath allocates a string even when no path is set, and the caller has to free it.
    SysFreeString(path);
    EXPECT_EQ(thumbnail->GetPath(nullptr), E_FAIL);
    // The call is refused for want of a picture before the path is used, so no file appears.
    EXPECT_EQ(thumbnail->SaveToFile(u"/tmp/never.bmp"), E_FAIL);
    BITMAPINFOHEADER* header = nullptr;
    BYTE* bits = nullptr;
    EXPECT_EQ(thumbnail->GetBitmap(&header, &bits), E_FAIL);
    // The failed load must leave the thumbnail empty: LoadFromPath creates the held picture only
    // after the file has been read.
    EXPECT_EQ(thumbnail->IsEmpty(), 1);
}

TEST(CThumbnailObj, AnswersItsInterfacesOnly) {
    Thumbnail thumbnail;
    IThumbnail* asThumbnail = nullptr;
    ASSERT_EQ(thumbnail->QueryInterface(IID_IThumbnail, reinterpret_cast<void**>(&asThumbnail)),
              S_OK);
    EXPECT_EQ(asThumbnail, static_cast<IThumbnail*>(thumbnail.object));
    // This balances the reference that a successful QueryInterface adds; the fixture's destructor
    // gives back only its own.
    asThumbnail->Release();
    // Starting with a non-null value lets the test see that a refused interface clears the
    // out-pointer.
    void* other = &other;
    EXPECT_EQ(thumbnail->QueryInterface(IID_IMoxResource, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(thumbnail->QueryInterface(IID_IThumbnail, nullptr), E_POINTER);
}

TEST(CThumbnailObj, LoadsItsFileOnFirstUseAtTheNominalSize) {
    testsupport::ScratchFolder scratch;
    // The two sizes take the two ways through LoadFromPath: 160 x 120 is the nominal size and is
    // adopted as loaded, while 640 x 480 is scaled down by 4.
    for (const auto& [width, height] : std::vector<std::pair<INT, INT>>{{160, 120}, {640, 480}}) {
        const auto path = scratch / ("picture-" + std::to_string(width) + ".png");
        OwnedPicture picture = Halves(width, height);
        ASSERT_TRUE(PixSave(picture.get(), WidePath(path).c_str()));
        Thumbnail thumbnail;
        ASSERT_EQ(thumbnail->SetPath(WidePath(path).c_str()), S_OK);
        EXPECT_EQ(thumbnail->IsEmpty(), 1);  // nothing is read before it is needed
        BITMAPINFOHEADER* header = nullptr;
        BYTE* bits = nullptr;
        ASSERT_EQ(thumbnail->GetBitmap(&header, &bits), S_OK) << width;
        EXPECT_EQ(header->biWidth, 160);
        EXPECT_EQ(header->biHeight, 120);
        // For the adopted picture this checks the depth the image library loads, since
        // LoadFromPath does not convert it.
        EXPECT_EQ(header->biBitCount, 32);
        // Columns 10 and 150 lie far from the colour edge at column 80, so blending during scaling
        // cannot reach them.
        EXPECT_EQ(MiddlePixel(thumbnail.object, 10), kRed) << width;
        EXPECT_EQ(MiddlePixel(thumbnail.object, 150), kBlue) << width;
        // A picture is held by now, so it is the null header pointer that makes this fail.
        EXPECT_EQ(thumbnail->GetBitmap(nullptr, &bits), E_FAIL);
    }
}

TEST(CThumbnailObj, SetPathKeepsAPictureAlreadyHeld) {
    Thumbnail thumbnail;
    OwnedPicture picture = Halves(160, 120);
    ASSERT_EQ(thumbnail->SetFromBitmap(PixHeader(picture.get()), PixBits(picture.get())), S_OK);
    // The file need not exist, because SetPath only stores the name. Had the call dropped the
    // picture, MiddlePixel would try to load this path and return an empty vector.
    ASSERT_EQ(thumbnail->SetPath(u"/nowhere/else.png"), S_OK);
    EXPECT_EQ(MiddlePixel(thumbnail.object, 10), kRed);
    BSTR path = nullptr;
    thumbnail->GetPath(&path);
    EXPECT_EQ(std::u16string(path), u"/nowhere/else.png");
    SysFreeString(path);
}

TEST(CThumbnailObj, SetFromBitmapCopiesOrScalesToTheNominalSize) {
    // The sizes cover an exact copy, a reduction by 8 and an enlargement by a ratio that is not
    // whole. In the last, the edge after column 16 of 33 lands near column 39 of 80, well away
    // from the sampled columns 5 and 75.
    for (const auto& [width, height] :
         std::vector<std::pair<INT, INT>>{{80, 60}, {640, 480}, {33, 17}}) {
        Thumbnail thumbnail(80, 60);
        OwnedPicture picture = Halves(width, height);
        ASSERT_EQ(thumbnail->SetFromBitmap(PixHeader(picture.get()), PixBits(picture.get())), S_OK);
        EXPECT_EQ(thumbnail->IsEmpty(), 0);
        INT nominalWidth = 0, nominalHeight = 0;
        thumbnail->GetSize(&nominalWidth, &nominalHeight);
        EXPECT_EQ(nominalWidth, 80);
        EXPECT_EQ(nominalHeight, 60);
        BITMAPINFOHEADER* header = nullptr;
        BYTE* bits = nullptr;
        ASSERT_EQ(thumbnail->GetBitmap(&header, &bits), S_OK);
        EXPECT_EQ(header->biWidth, 80);
        EXPECT_EQ(header->biHeight, 60);
        EXPECT_EQ(MiddlePixel(thumbnail.object, 5), kRed) << width;
        EXPECT_EQ(MiddlePixel(thumbnail.object, 75), kBlue) << width;
        if (width == 80) {  // the same size: an exact copy
            // The comparison spans 80 * 60 * 4 = 19200 bytes, alpha included.
            EXPECT_EQ(std::memcmp(bits, PixBits(picture.get()), 80 * 60 * 4), 0);
        }
    }
    Thumbnail thumbnail;
    // The null header is refused before a picture is created.
    EXPECT_EQ(thumbnail->SetFromBitmap(nullptr, nullptr), E_FAIL);
}

TEST(CThumbnailObj, MakeFromSampleConvertsTheFrame) {
    // The first size equals the nominal one and is copied after conversion; the second is scaled
    // down by 2.
    for (const auto& [width, height] : std::vector<std::pair<INT, INT>>{{160, 120}, {320, 240}}) {
        // Left half red, right half blue, in YUV 4:2:0.
        std::vector<BYTE> y(width * height), u((width / 2) * (height / 2)), v(u.size());
        for (INT row = 0; row < height; ++row)
            for (INT x = 0; x < width; ++x) y[row * width + x] = x < width / 2 ? 81 : 41;
        // Each chroma sample covers 2 x 2 pixels, so the planes are 80 x 60 for a 160 x 120 frame
        // and the colour edge sits at width / 4, matching luma column width / 2.
        for (INT row = 0; row < height / 2; ++row)
            for (INT x = 0; x < width / 2; ++x) {
                u[row * (width / 2) + x] = x < width / 4 ? 90 : 240;
                v[row * (width / 2) + x] = x < width / 4 ? 240 : 110;
            }
        MediaSample sample = PlanarSample(y.data(), u.data(), v.data(), width, height);
        Thumbnail thumbnail;
        ASSERT_EQ(thumbnail->MakeFromSample(&sample), S_OK) << width;
        const std::vector<BYTE> left = MiddlePixel(thumbnail.object, 10);
        const std::vector<BYTE> right = MiddlePixel(thumbnail.object, 150);
        // MiddlePixel returns an empty vector on failure, so the length must be checked before
        // indexing.
        ASSERT_EQ(left.size(), 4u);
        // The bounds leave room for rounding in the YUV conversion, so exact values such as kRed
        // are not required.
        EXPECT_GT(left[2], 240);
        EXPECT_LT(left[0], 15);
        EXPECT_GT(right[0], 240);
        EXPECT_LT(right[2], 15);
    }
}

TEST(CThumbnailObj, MakeFromSampleWithoutAPlaneFailsAndChangesNothing) {
    // One buffer serves as all three planes. Its 4096 bytes exceed the 256 that a 16 x 16 luma
    // plane needs.
    std::vector<BYTE> plane(64 * 64, 128);
    for (int missing = 0; missing < 3; ++missing) {
        MediaSample sample = PlanarSample(plane.data(), plane.data(), plane.data(), 16, 16);
        // The array holds the addresses of the sample's own plane pointers, so each round clears a
        // different one and leaves the other two valid.
        BYTE** planes[] = {&sample.planar.y, &sample.planar.u, &sample.planar.v};
        *planes[missing] = nullptr;
        Thumbnail thumbnail;
        EXPECT_EQ(thumbnail->MakeFromSample(&sample), E_FAIL) << missing;
        // MakeFromSample checks the planes before it creates the held picture, which is why the
        // thumbnail still counts as empty.
        EXPECT_EQ(thumbnail->IsEmpty(), 1) << missing;
    }
    Thumbnail thumbnail;
    EXPECT_EQ(thumbnail->MakeFromSample(nullptr), E_FAIL);
}

TEST(CThumbnailObj, SavesItsPictureAsTheExtensionSays) {
    testsupport::ScratchFolder scratch;
    Thumbnail thumbnail;
    OwnedPicture picture = Halves(160, 120);
    // SaveToFile writes only a picture already held, so one is set first.
    ASSERT_EQ(thumbnail->SetFromBitmap(PixHeader(picture.get()), PixBits(picture.get())), S_OK);
    const auto path = scratch / "thumb.bmp";
    ASSERT_EQ(thumbnail->SaveToFile(WidePath(path).c_str()), S_OK);
    // BMP files begin with the two letters BM, which shows that the extension selected the format.
    EXPECT_EQ(testsupport::ReadFileBytes(path).substr(0, 2), "BM");
    EXPECT_EQ(thumbnail->SaveToFile(nullptr), E_FAIL);
    // The extension names no known picture format, so the save is refused with the general failure
    // code.
    EXPECT_EQ(thumbnail->SaveToFile(WidePath(scratch / "thumb.xyz").c_str()), E_FAIL);
    Thumbnail reloaded;
    reloaded->SetPath(WidePath(path).c_str());
    // MiddlePixel triggers the load from the path set above, which completes the round trip
    // through the file.
    EXPECT_EQ(MiddlePixel(reloaded.object, 150), kBlue);
}
