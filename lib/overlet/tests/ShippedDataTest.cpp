// The masks, photo frames and sample sub-picture the build ships in the program folder, applied
// through the library as the program applies them.
#include <gtest/gtest.h>

#include <filesystem>

#include "OverletFixtures.h"
#include "base/com/Bstr.h"
#include "overlet/Overlet.h"
#include "testsupport/QueryAs.h"
#include "win/codepage.h"

using namespace overlettest;
using testsupport::QueryAs;
using testsupport::WidePath;

namespace {

// Checks the masks, photo frames and sample sub-picture in the program folder by applying them to
// small solid pictures and reading single pixels back. Masks are reached through a sub-picture
// manager whose mask manager is pointed at the shipped folder, while frames come from a photo
// frame manager of their own. The sample is copied into a temporary folder before a manager starts
// on it, then followed to its mask and its preview stream. The tests look at shape, size and
// opacity at chosen points, so the artwork may change as long as those hold.
const fs::path kProgramFolder = QUELLARY_PROGRAM_FOLDER;

std::string Utf8(const Bstr& text) {
    return win::Utf16ToUtf8(std::u16string(text.View()));
}

// Pixels are 0xAARRGGBB, so the top byte is the opacity: 0xFF2040C0 gives 255 and 0x00000000 gives
// 0.
BYTE AlphaAt(PixImage* picture, int x, int row) {
    return BYTE(PixelAt(picture, x, row) >> 24);
}

// Works on the manager's own mask manager, not a separate one, so the masks listed here are also
// those the manager's sub-pictures are expected to find. The list is cleared before Initialize so
// that it reflects the shipped folder.
ComPtr<IMaskResourceMgr> ShippedMasks(ISubPicResourceMgr& manager) {
    ComPtr<IMaskResourceMgr> masks;
    EXPECT_EQ(manager.GetMaskMgr(masks.Put()), S_OK);
    masks->Clear();
    EXPECT_EQ(masks->Initialize(WidePath(kProgramFolder / "Masks").c_str()), S_OK);
    return masks;
}

}  // namespace

TEST(ShippedData, EveryMaskCutsAPictureToItsShape) {
    // Declared before the manager, so it is destroyed after the manager's pointer has been
    // released.
    SubPicFolder folder;
    auto manager = StartSubPicManager(folder);
    auto masks = ShippedMasks(*manager.Get());
    INT count = 0;
    masks->GetCount(&count);
    ASSERT_GE(count, 6);  // the empty mask and the five shapes
    constexpr int kWidth = 128, kHeight = 72;
    OwnedPicture picture = SolidPicture(kWidth, kHeight, 0xFF2040C0);
    for (INT index = 0; index < count; ++index) {
        ComPtr<IMoxResource> listed;
        ASSERT_EQ(masks->GetResource(index, listed.Put()), S_OK);
        auto mask = QueryAs<IMaskResource>(listed.Get(), IID_IMaskResource);
        Bstr name, path;
        listed->GetName(name.Put());
        mask->GetPath(path.Put());
        SCOPED_TRACE(Utf8(name));
        // Starts at 1 x 1 so that the size checks below prove ApplyMask gave the target the
        // picture's size, 128 x 72.
        OwnedPicture cut = NewPicture(1, 1);
        ASSERT_EQ(mask->ApplyMask(cut.get(), picture.get(), 0, 25), S_OK);
        ASSERT_EQ(PixWidth(cut.get()), kWidth);
        ASSERT_EQ(PixHeight(cut.get()), kHeight);
        // All four bytes are compared at (64, 36), so a shape must leave both the colour and the
        // full opacity of the middle untouched.
        EXPECT_EQ(PixelAt(cut.get(), kWidth / 2, kHeight / 2), 0xFF2040C0u);
        ComPtr<IThumbnail> thumbnail;
        EXPECT_EQ(listed->GetThumbnail(thumbnail.Put()), S_OK);
        if (path.View().empty()) {  // the empty mask, listed first, keeps the whole picture
            EXPECT_EQ(index, 0);
            EXPECT_EQ(AlphaAt(cut.get(), 0, 0), 255);
            continue;
        }
        // The limit is 40 out of 255 rather than 0, which leaves room for a soft edge that reaches
        // a corner. A new shape that fills its corners would fail here.
        for (auto [x, row] :
             {std::pair{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}})
            EXPECT_LT(AlphaAt(cut.get(), x, row), 40) << x << "," << row;
    }
    manager->Clear();
}

TEST(ShippedData, EveryPhotoFrameRingsThePictureAndKeepsItsMiddle) {
    SubPicFolder folder;
    ComPtr<IMoxResourceMgr> root;
    ASSERT_EQ(CreatePhotoFrameMgrInstance(root.PutVoid()), S_OK);
    auto frames = QueryAs<IPhotoFrameMgr>(root.Get(), IID_IPhotoFrameMgr);
    int shipped = 0;
    for (const auto& entry : fs::directory_iterator(kProgramFolder / "PhotoFrame")) {
        SCOPED_TRACE(entry.path().filename().string());
        // Counted so that the check after the loop fails on an almost empty folder, where the loop
        // alone would pass without testing much.
        ++shipped;
        // Found by its bare name in the program's folder, as a theme names its frames.
        ComPtr<IPhotoFrameResource> frame;
        ASSERT_EQ(frames->CreateFromFile(WidePath(entry.path().filename()).c_str(), frame.Put()),
                  S_OK);
        constexpr int kWidth = 320, kHeight = 180;
        // The picture is fully transparent, so opacity found in the result must come from the
        // frame.
        OwnedPicture picture = SolidPicture(kWidth, kHeight, 0x00000000);
        OwnedPicture framed = NewPicture(1, 1);
        ASSERT_EQ(frame->DrawFrame(framed.get(), picture.get()), S_OK);
        ASSERT_EQ(PixWidth(framed.get()), kWidth);
        EXPECT_EQ(AlphaAt(framed.get(), kWidth / 2, kHeight / 2), 0) << "the middle shows through";
        // One pixel in from the middle of each side: (1, 90), (318, 90), (160, 1) and (160, 178).
        // A frame must be fully opaque there, so artwork with a transparent outer margin would
        // fail.
        for (auto [x, row] : {std::pair{1, kHeight / 2},
                              {kWidth - 2, kHeight / 2},
                              {kWidth / 2, 1},
                              {kWidth / 2, kHeight - 2}})
            EXPECT_EQ(AlphaAt(framed.get(), x, row), 255) << x << "," << row;
    }
    EXPECT_GE(shipped, 3);
}

TEST(ShippedData, SampleSubPictureLoadsWithItsMaskAndDrawsOnAFrame) {
    SubPicFolder folder;
    // Copied before the manager starts, because the count of 1 is expected straight after the
    // start, with nothing added by hand.
    fs::copy(kProgramFolder / "Resource" / "SubPicture", folder.SubPicture(),
             fs::copy_options::recursive);
    auto manager = StartSubPicManager(folder);
    // Called for its effect on the manager's mask manager; the returned pointer is not needed. It
    // has to come before GetMask, which must yield the shipped oval.
    ShippedMasks(*manager.Get());
    INT count = 0;
    manager->GetCount(&count);
    ASSERT_EQ(count, 1);
    ComPtr<IMoxResource> listed;
    ASSERT_EQ(manager->GetResource(0, listed.Put()), S_OK);
    auto sample = QueryAs<ISubPicResource>(listed.Get(), IID_ISubPicResource);
    INT resType = -1;
    sample->GetResType(&resType);
    EXPECT_EQ(resType, kSubPicShipped);
    ComPtr<IMaskResource> mask;
    ASSERT_EQ(sample->GetMask(mask.Put()), S_OK);
    ASSERT_TRUE(mask);
    Bstr maskPath;
    mask->GetPath(maskPath.Put());
    // Just the last two parts of the path are compared, since what precedes Masks/Oval.png depends
    // on where the program folder was built.
    const fs::path maskFile = Utf8(maskPath);
    EXPECT_EQ(maskFile.parent_path().filename(), "Masks");
    EXPECT_EQ(maskFile.filename(), "Oval.png");
    EXPECT_TRUE(fs::exists(maskFile));

    // Its preview stream finds the photo beside its description and draws it on the canvas.
    ComPtr<IMediaStream> stream;
    ASSERT_EQ(listed->CreateMediaStream(stream.Put(), nullptr), S_OK);
    EXPECT_NE(stream->GetSample(), nullptr);
    manager->Clear();
}
