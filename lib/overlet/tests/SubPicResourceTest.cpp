// One sub-picture through its slots: settings, clones, thumbnails and the text form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MaskResourceObj.h"
#include "NeighbourManagers.h"
#include "OverletFixtures.h"
#include "PhotoFrameResourceObj.h"
#include "SubPicResourceObj.h"
#include "TestMedia.h"
#include "base/com/Bstr.h"
#include "testsupport/QueryAs.h"

using namespace overlettest;
using testsupport::QueryAs;
using testsupport::WidePath;

namespace {

// Exercises a single sub-picture object through its interfaces, without a manager around it. The
// fixture makes one from a still picture or a short video in a temporary folder, and turns it into
// text and back through ISerialize. The tests set values, read them back from the same object, a
// clone or an object loaded from the text, and check that refused input leaves the earlier state
// in place. Ownership is a recurring theme: motions and masks are copied when set, while a clone
// shares the media source. Changes to a motion or mask must therefore be made before it is handed
// over.
class SubPicResourceTest : public ::testing::Test {
protected:
    // Uses EXPECT because ASSERT needs a function returning void. After a failed InitFromResource
    // the object is still returned and the test runs on.
    ComPtr<CSubPicResourceObj> Made(IMoxResource* mediaFile) {
        ComPtr<CSubPicResourceObj> subPicture(new CSubPicResourceObj(80, 60));
        EXPECT_EQ(subPicture->InitFromResource(mediaFile), S_OK);
        return subPicture;
    }
    ComPtr<CSubPicResourceObj> Still() {
        return Made(m_folder.StillPicture("photo.png", 40, 30, 0xFFFF8000).Get());
    }
    ComPtr<CSubPicResourceObj> Video() {
        // Fifty frames come out as a range of 2000 ms in the tests, which is 25 frames a second.
        testmedia::VideoSpec spec;
        spec.frames = 50;
        spec.width = 64;
        spec.height = 48;
        const fs::path path = m_folder.Scratch() / "clip.mp4";
        EXPECT_EQ(testmedia::WriteVideo(path.string(), spec), "");
        return Made(m_folder.MediaFile(path).Get());
    }
    static std::u16string SavedText(ISubPicResource* subPicture) {
        auto serialize = QueryAs<ISerialize>(subPicture, IID_ISerialize);
        Bstr text;
        EXPECT_EQ(serialize->Save(text.Put(), 0), S_OK);
        return text.Text();
    }
    // Hands the result back unchecked, as several tests expect a refusal. The const_cast is there
    // because Load takes a pointer to non-const characters.
    static HRESULT LoadText(ISubPicResource* subPicture, const std::u16string& text) {
        return QueryAs<ISerialize>(subPicture, IID_ISerialize)
            ->Load(const_cast<char16_t*>(text.c_str()), 0);
    }

    // GoogleTest builds a new fixture object for each test, so files written by one test are not
    // seen by the next.
    SubPicFolder m_folder;
};

}  // namespace

TEST_F(SubPicResourceTest, StillPictureTakesItsSizeRangeNameAndTheDefaultMotion) {
    auto subPicture = Still();
    INT type = 0, width = 0, height = 0, resType = 0;
    subPicture->GetType(&type);
    subPicture->GetSourceSize(&width, &height);
    subPicture->GetResType(&resType);
    // The type tells the kinds of source apart: 9 for a still picture, 8 for a video.
    EXPECT_EQ(type, 9);
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 30);
    EXPECT_EQ(resType, 1);
    // Starting from -1 shows that the begin of 0 was really written by the call.
    LONGLONG begin = -1, end = -1;
    subPicture->GetTimeRange(&begin, &end);
    EXPECT_EQ(begin, 0);
    EXPECT_EQ(end, 4000);
    ComPtr<IMotionResource> motion;
    ASSERT_EQ(subPicture->GetMotion(motion.Put()), S_OK);
    Bstr guid;
    motion->GetGUID(guid.Put());
    EXPECT_EQ(guid.View(), kStillMotion);
    Bstr name;
    subPicture->GetName(name.Put());
    EXPECT_FALSE(name.View().empty());
}

TEST_F(SubPicResourceTest, VideoTakesItsFrameSizeAndLength) {
    auto subPicture = Video();
    INT type = 0, width = 0, height = 0;
    subPicture->GetType(&type);
    subPicture->GetSourceSize(&width, &height);
    EXPECT_EQ(type, 8);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    LONGLONG begin = -1, end = -1;
    subPicture->GetTimeRange(&begin, &end);
    EXPECT_EQ(begin, 0);
    EXPECT_EQ(end, 2000);
    // A video keeps the range as given; a still picture keeps its length from 0.
    subPicture->SetTimeRange(5000, 5000);
    subPicture->GetTimeRange(&begin, &end);
    EXPECT_EQ(begin, 5000);
    EXPECT_EQ(end, 5000);
    auto still = Still();
    // An empty range gives a still a length of 2000 ms, whereas the video above kept 5000 to 5000.
    // The second range, 1000 to 4500, keeps its length of 3500 and is moved to begin at 0.
    still->SetTimeRange(5000, 5000);
    still->GetTimeRange(&begin, &end);
    EXPECT_EQ(begin, 0);
    EXPECT_EQ(end, 2000);
    still->SetTimeRange(1000, 4500);
    still->GetTimeRange(&begin, &end);
    EXPECT_EQ(begin, 0);
    EXPECT_EQ(end, 3500);
}

TEST_F(SubPicResourceTest, BadSettingsAreRefusedAndChangeNothing) {
    auto subPicture = Still();
    const double bad[] = {-0.1, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()};
    // Each bad value is tried in both places beside a valid 0.5, so checking just one of the two
    // arguments would not pass.
    for (double value : bad) {
        EXPECT_EQ(subPicture->SetSizeRatio(value, 0.5), E_FAIL) << value;
        EXPECT_EQ(subPicture->SetSizeRatio(0.5, value), E_FAIL) << value;
    }
    double x = 0, y = 0;
    subPicture->GetSizeRatio(&x, &y);
    // A stored NaN would be caught here as well, because NaN compares unequal to 0.5.
    EXPECT_EQ(x, 0.5);
    EXPECT_EQ(y, 0.5);
    // Both terms of the aspect must be above zero; 0 and -9 are refused, while 4 by 3 is accepted.
    EXPECT_EQ(subPicture->SetCanvasAspect(0, 9), E_FAIL);
    EXPECT_EQ(subPicture->SetCanvasAspect(16, -9), E_FAIL);
    EXPECT_EQ(subPicture->SetCanvasAspect(4, 3), S_OK);
    // A sub-picture can't be left without a motion this way: null is refused and the one it had is
    // still there at the end of the test. A mask differs, as SetMask takes null to mean none.
    EXPECT_EQ(subPicture->SetMotion(nullptr), E_FAIL);
    EXPECT_EQ(subPicture->SetName(nullptr), E_FAIL);
    EXPECT_EQ(subPicture->GetMetaData(nullptr), E_INVALIDARG);
    EXPECT_EQ(subPicture->GetColorKey(nullptr), E_FAIL);
    EXPECT_EQ(subPicture->GetSourceSize(nullptr, nullptr), E_FAIL);
    ComPtr<IMotionResource> motion;
    EXPECT_EQ(subPicture->GetMotion(motion.Put()), S_OK);
    EXPECT_TRUE(motion);
}

TEST_F(SubPicResourceTest, MaskAndMotionAreKeptAsPrivateClones) {
    auto subPicture = Still();
    ComPtr<IMotionResource> zoom = CloneOfMotion(kSlowZoomIn);
    ASSERT_TRUE(zoom);
    ASSERT_EQ(subPicture->SetMotion(zoom.Get()), S_OK);
    MotionSegment segment{};
    zoom->GetSegment(0, &segment);
    const float x = segment.P[0].x;
    // Changed after SetMotion on purpose. If the sub-picture had kept the caller's object, the 0.1
    // would show up in the segment read from it below.
    segment.P[0].x = 0.1f;
    zoom->SetSegment(0, &segment);
    ComPtr<IMotionResource> kept;
    subPicture->GetMotion(kept.Put());
    EXPECT_NE(kept.Get(), zoom.Get());
    kept->GetSegment(0, &segment);
    EXPECT_EQ(segment.P[0].x, x);

    ComPtr<CMaskResourceObj> mask = CMaskResourceObj::MakeEmpty();
    ASSERT_EQ(subPicture->SetMask(mask.Get()), S_OK);
    ComPtr<IMaskResource> keptMask;
    subPicture->GetMask(keptMask.Put());
    EXPECT_NE(keptMask.Get(), static_cast<IMaskResource*>(mask.Get()));
    // Null removes the mask, and GetMask then yields a null pointer.
    ASSERT_EQ(subPicture->SetMask(nullptr), S_OK);
    subPicture->GetMask(keptMask.Put());
    EXPECT_FALSE(keptMask);
}

TEST_F(SubPicResourceTest, CloneIsAUserSubPictureWithTheSettingsButNotTheAlias) {
    auto subPicture = Still();
    subPicture->SetName(u"Mine");
    // The size, the two colours and the other settings have different values here, so a clone that
    // mixed up the fields read back below would be noticed.
    subPicture->SetBorder(1, 5, 2, 80, 0x112233, 0x445566, 3);
    subPicture->SetShadow(1, 7, 1, 60, 0x778899, 4);
    subPicture->SetColorKey(1, 2, 0xABCDEF, 30);
    subPicture->SetFlipMode(2);
    subPicture->SetSizeRatio(0.3, 0.4);
    ASSERT_EQ(subPicture->SetGlare(u"/glare.png"), S_OK);
    ComPtr<ISubPicResource> clone;
    ASSERT_EQ(subPicture->Clone(clone.Put()), S_OK);
    INT resType = 0, flip = 0;
    clone->GetResType(&resType);
    clone->GetFlipMode(&flip);
    EXPECT_EQ(resType, 1);
    EXPECT_EQ(flip, 2);
    BorderInfo border{};
    clone->GetBorder(&border);
    EXPECT_EQ(border.size, 5);
    EXPECT_EQ(border.colourEnd, 0x445566u);
    ShadowInfo shadow{};
    clone->GetShadow(&shadow);
    EXPECT_EQ(shadow.direction, 4);
    ColorKeyInfo key{};
    clone->GetColorKey(&key);
    EXPECT_EQ(key.colour, 0xABCDEFu);
    Bstr glare, name;
    clone->GetGlare(glare.Put());
    EXPECT_EQ(glare.View(), u"/glare.png");
    clone->GetName(name.Put());
    // The name set above is left behind: the clone starts with an empty one rather than a second
    // "Mine".
    EXPECT_EQ(name.View(), u"");
    ComPtr<IMoxResource> source, originalSource;
    clone->GetSource(source.Put());
    subPicture->GetSource(originalSource.Put());
    // The clone refers to the very same source object, but its motion is a separate one that can
    // be changed without touching the original's.
    EXPECT_EQ(source.Get(), originalSource.Get());
    ComPtr<IMotionResource> motion, originalMotion;
    clone->GetMotion(motion.Put());
    subPicture->GetMotion(originalMotion.Put());
    EXPECT_NE(motion.Get(), originalMotion.Get());
}

TEST_F(SubPicResourceTest, SaveLoadSaveGivesTheSameText) {
    auto subPicture = Still();
    // Holds characters that are markup in XML, so the name must be escaped on saving for the text
    // to be read again.
    subPicture->SetName(u"Round <trip> & back");
    // The end colour has its top byte set, which covers a value above 0x7FFFFFFF, the largest a
    // signed 32-bit number holds.
    subPicture->SetBorder(1, 5, 2, 80, 0x112233, 0xFF445566, 3);
    subPicture->SetShadow(1, 7, 1, 60, 0x778899, 4);
    subPicture->SetColorKey(1, 2, 0xABCDEF, 30);
    subPicture->SetFlipMode(3);
    subPicture->SetSizeRatio(0.25, 0.75);
    subPicture->SetGlare(u"/glare.png");
    ComPtr<IMotionResource> zoom = CloneOfMotion(kSlowZoomIn);
    ASSERT_TRUE(zoom);
    // The key frame goes in before SetMotion, since the sub-picture keeps a clone and would not
    // see a later insertion. The same order is used for the mask's parameters further down.
    zoom->InsertKeyFrame(0.5f, 100);
    subPicture->SetMotion(zoom.Get());
    WritePicture(m_folder.Scratch() / "Oval.png", 8, 8, 0xFFFFFFFF);
    ComPtr<CMaskResourceObj> mask =
        CMaskResourceObj::MakeFromFile(WidePath(m_folder.Scratch() / "Oval.png"));
    mask->SetMaskParams(1, 0, 0.4f, 0.6f, 0.5f, 0.5f);
    subPicture->SetMask(mask.Get());
    WritePicture(m_folder.Scratch() / "Frame.png", 8, 8, 0xFF00FF00);
    auto frame =
        CPhotoFrameResourceObj::MakeFromFile(WidePath(m_folder.Scratch() / "Frame.png"), {});
    frame->SetBorderSize(0.25);
    subPicture->SetPhotoFrame(frame.Get());

    const std::u16string first = SavedText(subPicture.Get());
    EXPECT_NE(first.find(u"<Type/>"), std::u16string::npos) << "the colour-key type is not saved";
    ComPtr<CSubPicResourceObj> read(new CSubPicResourceObj(80, 60));
    ASSERT_EQ(LoadText(read.Get(), first), S_OK);
    // Comparing whole texts covers all the saved settings at once. It can't show a setting that is
    // left out of both texts, so some are read back one by one below.
    EXPECT_EQ(SavedText(read.Get()), first);
    ColorKeyInfo key{};
    read->GetColorKey(&key);
    // The type was set to 2 but its element is written empty, so it reads back as 0, while the
    // colour beside it survives.
    EXPECT_EQ(key.type, 0);
    EXPECT_EQ(key.colour, 0xABCDEFu);
    ComPtr<IMotionResource> motion;
    read->GetMotion(motion.Put());
    INT keyFrames = 0;
    motion->GetKeyFrameCount(&keyFrames);
    INT expected = 0;
    zoom->GetKeyFrameCount(&expected);
    EXPECT_EQ(keyFrames, expected);
    ComPtr<IMaskResource> readMask;
    read->GetMask(readMask.Put());
    ASSERT_TRUE(readMask);
    MaskParams params{};
    readMask->GetMaskParams(&params);
    EXPECT_FLOAT_EQ(params.centreX, 0.4f);
}

TEST_F(SubPicResourceTest, TextThatNamesNoInstalledMotionOrLacksPartsIsNotRead) {
    auto subPicture = Still();
    std::u16string text = SavedText(subPicture.Get());
    ComPtr<CSubPicResourceObj> read(new CSubPicResourceObj(80, 60));
    std::u16string unknown = text;
    const auto guid = unknown.find(kStillMotion);
    ASSERT_NE(guid, std::u16string::npos);
    // 38 is the length of a GUID in braces: 32 digits, 4 hyphens and 2 braces. The replacement is
    // just as long and stays well-formed, so it is the unknown motion that gets the text refused.
    unknown.replace(guid, 38, u"{00000000-0000-0000-0000-000000000000}");
    EXPECT_EQ(LoadText(read.Get(), unknown), E_FAIL);
    std::u16string noBorder = text;
    const auto border = noBorder.find(u"<BorderList>");
    // 12 is the length of the searched tag, and the new name has the same length.
    noBorder.replace(border, 12, u"<BorderLost>");
    EXPECT_EQ(LoadText(read.Get(), noBorder), E_FAIL);
    EXPECT_EQ(LoadText(read.Get(), u"<SubPicResource><HeaderInfo>"), E_FAIL);
    EXPECT_EQ(LoadText(read.Get(), u"not xml at all"), E_FAIL);
    EXPECT_EQ(QueryAs<ISerialize>(static_cast<ISubPicResource*>(read.Get()), IID_ISerialize)
                  ->Load(nullptr, 0),
              E_FAIL);
    // An empty mask path reads as no mask.
    ComPtr<CSubPicResourceObj> plain(new CSubPicResourceObj(80, 60));
    // The unedited text loads into a fresh object, which shows that the refusals above come from
    // the edits and not from the text they started with.
    ASSERT_EQ(LoadText(plain.Get(), text), S_OK);
    ComPtr<IMaskResource> mask;
    plain->GetMask(mask.Put());
    EXPECT_FALSE(mask);
}

TEST_F(SubPicResourceTest, VideoTextFormEmbedsItsMediaFileEntry) {
    auto subPicture = Video();
    const std::u16string text = SavedText(subPicture.Get());
    const auto entry = text.find(u"<AVResource>");
    ASSERT_NE(entry, std::u16string::npos);
    // The embedded entry has to open before the resource item in the text.
    EXPECT_LT(entry, text.find(u"<ResourceItem"));
    ComPtr<CSubPicResourceObj> read(new CSubPicResourceObj(80, 60));
    ASSERT_EQ(LoadText(read.Get(), text), S_OK);
    // Saving again must reproduce the text, embedded entry included, so a video keeps its source
    // across a load.
    EXPECT_EQ(SavedText(read.Get()), text);
    INT type = 0;
    read->GetType(&type);
    EXPECT_EQ(type, 8);
}

TEST_F(SubPicResourceTest, ThumbnailsComeFromTheStreams) {
    auto subPicture = Still();
    ComPtr<IThumbnail> thumbnail;
    ASSERT_EQ(subPicture->GetThumbnail(thumbnail.Put()), S_OK);
    INT width = 0, height = 0;
    thumbnail->GetSize(&width, &height);
    // The thumbnail has the 80 x 60 given to the constructor, not the source's 40 x 30.
    EXPECT_EQ(width, 80);
    EXPECT_EQ(height, 60);
    BITMAPINFOHEADER* header = nullptr;
    BYTE* bits = nullptr;
    EXPECT_EQ(thumbnail->GetBitmap(&header, &bits), S_OK);

    // The source's first sample, at the size the media-file stream gives it.
    ComPtr<IMoxResource> media;
    subPicture->GetSource(media.Put());
    ComPtr<IMediaStream> stream;
    ASSERT_EQ(media->CreateMediaStream(stream.Put(), nullptr), S_OK);
    // The expected size is taken from the stream's own sample rather than written as numbers, so
    // this keeps holding if the stream's sizing rule changes.
    const MediaSample* sample = stream->GetSample();
    ASSERT_NE(sample, nullptr);
    ComPtr<IThumbnail> source;
    ASSERT_EQ(subPicture->GetSourceThumbnail(source.Put()), S_OK);
    source->GetSize(&width, &height);
    EXPECT_EQ(width, sample->planar.width);
    EXPECT_EQ(height, sample->planar.height);
    EXPECT_EQ(source->GetBitmap(&header, &bits), S_OK);
    // Built without InitFromResource, so there is no source to take a picture from and the call
    // fails.
    ComPtr<CSubPicResourceObj> empty(new CSubPicResourceObj(80, 60));
    EXPECT_EQ(empty->GetSourceThumbnail(source.Put()), E_FAIL);
}

TEST_F(SubPicResourceTest, SubPictureWithoutMotionWritesNoText) {
    // The constructor alone sets no motion; that comes with InitFromResource or a load. Save then
    // fails and leaves the output string null.
    ComPtr<CSubPicResourceObj> bare(new CSubPicResourceObj(80, 60));
    auto serialize = QueryAs<ISerialize>(static_cast<ISubPicResource*>(bare.Get()), IID_ISerialize);
    Bstr text;
    EXPECT_EQ(serialize->Save(text.Put(), 0), E_FAIL);
    EXPECT_FALSE(text);
    EXPECT_EQ(serialize->Save(nullptr, 0), E_FAIL);
    EXPECT_EQ(serialize->SaveToFile(u"/tmp/x.xml"), E_NOTIMPL);
}
