// The mask library: the folder scan, the parameters, still masks and video masks applied to
// small pictures.
#include <gtest/gtest.h>

#include <vector>

#include "MaskResourceMgrObj.h"
#include "MaskResourceObj.h"
#include "OverletFixtures.h"
#include "base/com/Bstr.h"
#include "base/media/StreamInfo.h"
#include "testsupport/QueryAs.h"

using namespace overlettest;
using testsupport::WidePath;

namespace {

// Checks the mask library on pictures of a few pixels, whose expected values can be worked out by
// hand. The scan test goes through a manager on a scratch folder, while the others build
// CMaskResourceObj directly, apply it to a picture and read the target's pixels. For video masks,
// FakeVideo hands out a FakeVideoStream whose frames differ only in brightness, so the alpha of
// the result tells which frame was used. The mask keeps a pointer into that fake, which must
// therefore outlive it.
std::u16string PathOf(IMaskResource* mask) {
    Bstr path;
    mask->GetPath(path.Put());
    return path.Text();
}

ComPtr<IMaskResource> MaskAt(IMoxResourceMgr& manager, INT index) {
    ComPtr<IMoxResource> resource;
    EXPECT_EQ(manager.GetResource(index, resource.Put()), S_OK);
    return testsupport::QueryAs<IMaskResource>(resource.Get(), IID_IMaskResource);
}

// A video of `frames` frames at 25 per second, 2 x 2 pixels: frame 0 white, the others black,
// so that frame 0 keeps a masked picture and every other frame cuts it away.
class FakeVideoStream final : public IMediaStream {
public:
    // The sample points into the stream's own arrays, so it is valid only as long as the stream
    // lives. A 2 x 2 picture takes four luma bytes and one byte for each chroma plane, which is
    // how the arrays are sized.
    explicit FakeVideoStream(int frames) : m_frames(frames) {
        m_sample.kind = SAMPLE_KIND_VIDEO;
        m_sample.planar = PlanarFrame{
            SAMPLE_LAYOUT_PLANAR, SAMPLE_PLANAR_FORMAT, m_y, m_u, m_v, nullptr, 2, 2, 2, 1, 1, 0};
    }
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++m_count; }
    ULONG Release() override {
        const ULONG count = --m_count;
        if (count == 0) delete this;
        return count;
    }
    HRESULT GetStreamInfo(IStreamInfo** info) override {
        // Detach below passes the reference on to the caller, who must release it.
        ComPtr<CStreamInfo> made(new CStreamInfo);
        StreamDesc desc{};
        desc.VideoInfo.FrameRate = 25.0;
        desc.VideoInfo.TotalFrame = m_frames;
        made->SetStreamDesc(&desc);
        *info = made.Detach();
        return S_OK;
    }
    HRESULT SetFormat(INT) override { return E_NOTIMPL; }
    double Seek(double seconds, INT) override {
        // Adding a half rounds to the nearest frame: 1.96 seconds is frame 49, and a product that
        // came out just under 49 would otherwise be cut to 48.
        m_position = static_cast<int>(seconds * 25 + 0.5);
        return seconds;
    }
    MediaSample* GetSample() override {
        // Past the last frame there is no sample: with 50 frames, position 49 still gives one and
        // position 50 gives null.
        if (m_position >= m_frames) return nullptr;
        // 235 and 16 are white and black in limited-range video, and the chroma value of 128 adds
        // no colour. The same buffer is refilled at each call, so an earlier sample changes with
        // it.
        std::fill(std::begin(m_y), std::end(m_y), m_position == 0 ? 235 : 16);
        return &m_sample;
    }
    // Steps first and then tells whether a frame is there: from 48 it answers 1, from 49 it moves
    // to 50 and answers 0.
    INT Next() override { return ++m_position < m_frames ? 1 : 0; }
    double Position() override { return m_position; }

private:
    int m_frames;
    int m_position = 0;
    // Starts at zero, so whoever creates the stream must AddRef it; the last Release deletes it.
    ULONG m_count = 0;
    BYTE m_y[4]{};
    BYTE m_u[1]{128};
    BYTE m_v[1]{128};
    MediaSample m_sample{};
};

// A video resource that supports only its type and its stream. Each CreateMediaStream makes a new
// 50-frame stream and adds the one reference the caller then owns; the second out-parameter is
// left untouched.
class FakeVideo : public IMoxResource {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++m_count; }
    ULONG Release() override { return --m_count; }
    HRESULT SetName(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT GetName(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetType(INT* type) override {
        *type = RESTYPE_VIDEO;
        return S_OK;
    }
    HRESULT GetThumbnail(IThumbnail**) override { return E_NOTIMPL; }
    HRESULT CreateMediaStream(IMediaStream** out, IMediaStream**) override {
        *out = new FakeVideoStream(50);
        (*out)->AddRef();
        return S_OK;
    }

private:
    // The object lives on the test's stack, so it starts with a reference of its own and Release
    // never deletes it.
    ULONG m_count = 1;
};

}  // namespace

TEST(MaskLibrary, ScanListsTheEmptyMaskFirstAndSkipsThumbnailsAndOtherNames) {
    testsupport::ScratchFolder scratch;
    const fs::path masks = scratch / "Masks";
    // A folder with a fitting name, which the scan must not take for a mask.
    fs::create_directories(masks / "Sub.png");
    // Only Heart.png qualifies. The others are a thumbnail, the reserved name "No Mask", an
    // upper-case extension and a name with nothing before the extension.
    for (const char* name : {"Heart.png", "HeartThumb.png", "No Mask.png", "Star.PNG", ".png"})
        WritePicture(masks / name, 4, 4, 0xFFFFFFFF);
    CMaskResourceMgrObj manager;
    // The manager is on the stack. Holding one reference here keeps paired AddRef and Release
    // calls elsewhere from bringing its count to zero.
    manager.AddRef();
    ASSERT_EQ(manager.Initialize(WidePath(masks).c_str()), S_OK);
    INT count = 0;
    manager.GetCount(&count);
    // The empty mask plus Heart.png.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(PathOf(MaskAt(manager, 0).Get()), u"");
    EXPECT_EQ(PathOf(MaskAt(manager, 1).Get()), WidePath(masks / "Heart.png"));
    Bstr name;
    MaskAt(manager, 1)->GetName(name.Put());
    EXPECT_EQ(name.View(), u"Heart");

    // A second empty mask changes nothing; null and indexes outside are refused.
    ComPtr<IMaskResource> empty;
    // A null path is a valid request here and gives an empty mask, whereas the sub-picture manager
    // refuses it.
    ASSERT_EQ(manager.CreateFromFile(nullptr, empty.Put()), S_OK);
    // Add answers S_OK although nothing is added, so the result does not tell a caller whether the
    // list grew.
    EXPECT_EQ(manager.Add(empty.Get()), S_OK);
    manager.GetCount(&count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(manager.Add(nullptr), E_FAIL);
    ComPtr<IMoxResource> outside;
    EXPECT_EQ(manager.GetResource(2, outside.Put()), E_FAIL);
    EXPECT_EQ(manager.GetResource(-1, outside.Put()), E_FAIL);
    EXPECT_EQ(manager.Initialize(nullptr), E_FAIL);
    INT type = 0;
    manager.GetType(&type);
    EXPECT_EQ(type, 6);
}

TEST(MaskLibrary, ParametersAreClampedInsideThePicture) {
    ComPtr<CMaskResourceObj> mask = CMaskResourceObj::MakeEmpty();
    mask->SetMaskParams(1, 5, 0.1f, 0.9f, 0.5f, 0.01f);
    MaskParams params{};
    mask->GetMaskParams(&params);
    EXPECT_EQ(params.value, 1);
    EXPECT_EQ(params.secondValue, 0);
    // Half the width of 0.5 must fit on either side of the centre, so 0.1 moves to 0.25. The
    // height of 0.01 is raised to the minimum of 0.02; its half is 0.01, so the centre at 0.9
    // already fits and stays.
    EXPECT_FLOAT_EQ(params.centreX, 0.25f);
    EXPECT_FLOAT_EQ(params.centreY, 0.9f);
    EXPECT_FLOAT_EQ(params.width, 0.5f);
    EXPECT_FLOAT_EQ(params.height, 0.02f);
    // Sizes are held between 0.02 and 1. At full width, 0.5 is the only centre that keeps the mask
    // inside the picture.
    mask->SetMaskParams(2, 0, 0.5f, 0.5f, 3.0f, -1.0f);
    mask->GetMaskParams(&params);
    EXPECT_FLOAT_EQ(params.width, 1.0f);
    EXPECT_FLOAT_EQ(params.height, 0.02f);
    EXPECT_FLOAT_EQ(params.centreX, 0.5f);
}

TEST(MaskLibrary, StillMaskScalesTheAlpha) {
    testsupport::ScratchFolder scratch;
    OwnedPicture maskPicture = SolidPicture(3, 1, 0xFFFFFFFF);
    // Only the alpha of the middle pixel changes and its colour stays white, so a cut there can
    // come from the alpha alone.
    SetPixel(maskPicture.get(), 1, 0, 0x00FFFFFF);
    WritePicture(scratch / "Cut.png", maskPicture.get());
    ComPtr<CMaskResourceObj> mask = CMaskResourceObj::MakeFromFile(WidePath(scratch / "Cut.png"));
    EXPECT_EQ(mask->Kind(), kMaskStill);

    OwnedPicture picture = SolidPicture(3, 1, 0x80FF0000);
    SetPixel(picture.get(), 2, 0, 0x00FF0000);
    // The target is created without a size; ApplyMask gives it the picture's.
    OwnedPicture target(PixCreate());
    ASSERT_EQ(mask->ApplyMask(target.get(), picture.get(), 0, 1), S_OK);
    EXPECT_EQ(PixelAt(target.get(), 0, 0), 0x80FF0000u);  // 128 under 255
    EXPECT_EQ(PixelAt(target.get(), 1, 0), 0x00FF0000u);  // under 0
    EXPECT_EQ(PixelAt(target.get(), 2, 0), 0x00FF0000u);  // transparent stays
    EXPECT_EQ(mask->ApplyMask(nullptr, picture.get(), 0, 1), E_FAIL);

    // An empty mask copies.
    ComPtr<CMaskResourceObj> none = CMaskResourceObj::MakeEmpty();
    // The same target is used again, so the pixel cut to alpha 0 above must be overwritten by the
    // copy.
    ASSERT_EQ(none->ApplyMask(target.get(), picture.get(), 0, 1), S_OK);
    EXPECT_EQ(PixelAt(target.get(), 1, 0), 0x80FF0000u);
}

TEST(MaskLibrary, MaskWhoseFileIsGoneLeavesThePictureWhole) {
    testsupport::ScratchFolder scratch;
    // Making the mask succeeds without the file; the failure shows only when the mask is applied.
    ComPtr<CMaskResourceObj> mask = CMaskResourceObj::MakeFromFile(WidePath(scratch / "Gone.png"));
    OwnedPicture picture = SolidPicture(2, 2, 0xFFFF0000);
    OwnedPicture target(PixCreate());
    // Even on E_FAIL the target receives the unmasked picture, so a caller that draws it anyway
    // shows the whole picture and not an empty one.
    EXPECT_EQ(mask->ApplyMask(target.get(), picture.get(), 0, 1), E_FAIL);
    EXPECT_EQ(PixelAt(target.get(), 1, 1), 0xFFFF0000u);
}

TEST(MaskLibrary, ThumbnailIsTheNameThumbPictureBesideTheMask) {
    testsupport::ScratchFolder scratch;
    for (const char* name : {"Heart.png", "HeartThumb.png", "Star.png"})
        WritePicture(scratch / name, 4, 4, 0xFFFFFFFF);
    // Star.png has no StarThumb.png beside it, so the mask file serves as its own thumbnail.
    const struct {
        const char* mask;
        const char* thumbnail;
    } cases[] = {{"Heart.png", "HeartThumb.png"}, {"Star.png", "Star.png"}};
    for (const auto& c : cases) {
        ComPtr<CMaskResourceObj> mask = CMaskResourceObj::MakeFromFile(WidePath(scratch / c.mask));
        ComPtr<IThumbnail> thumbnail;
        ASSERT_EQ(mask->GetThumbnail(thumbnail.Put()), S_OK);
        Bstr path;
        thumbnail->GetPath(path.Put());
        EXPECT_EQ(path.View(), WidePath(scratch / c.thumbnail));
        BITMAPINFOHEADER* header = nullptr;
        BYTE* bits = nullptr;
        EXPECT_EQ(thumbnail->GetBitmap(&header, &bits), S_OK);
    }
}

TEST(MaskLibrary, VideoMaskWrapsAtItsFrameCountAndGivesUpPastIt) {
    // Declared before the mask and so destroyed after it, which keeps the mask's pointer to the
    // video valid.
    FakeVideo video;
    ComPtr<CMaskResourceObj> mask = CMaskResourceObj::MakeAnimated(u"clip.mp4", &video);
    ASSERT_EQ(mask->Kind(), kMaskAnimated);
    EXPECT_EQ(mask->FrameCount(), 50);
    OwnedPicture picture = SolidPicture(2, 2, 0xFFFF0000);
    OwnedPicture target(PixCreate());
    // Index 50 equals the frame count and goes back to frame 0, which is white and gives alpha
    // 255. Index 51 is past it and is not wrapped to frame 1: the call fails and the picture stays
    // whole, again 255. Index 49 afterwards shows that the mask still works after a failure.
    const struct {
        INT index;
        HRESULT result;
        BYTE alpha;
    } steps[] = {{0, S_OK, 255}, {1, S_OK, 0},      {2, S_OK, 0}, {50, S_OK, 255},
                 {1, S_OK, 0},   {51, E_FAIL, 255}, {49, S_OK, 0}};
    for (const auto& step : steps) {
        // The total of 60 is longer than the mask's 50 frames, so indexes 50 and 51 are still
        // inside the range being rendered.
        EXPECT_EQ(mask->ApplyMask(target.get(), picture.get(), step.index, 60), step.result)
            << step.index;
        EXPECT_EQ(PixelAt(target.get(), 0, 0) >> 24, step.alpha) << step.index;
    }
    // A clone keeps the kind and frames but not the stream.
    ComPtr<IMaskResource> clone;
    ASSERT_EQ(mask->Clone(clone.Put()), S_OK);
    // The last step left alpha 0 in the target, so 255 can only come from the clone finding frame
    // 0 at its very first call.
    EXPECT_EQ(clone->ApplyMask(target.get(), picture.get(), 50, 60), S_OK);
    EXPECT_EQ(PixelAt(target.get(), 0, 0) >> 24, 255u);
    EXPECT_EQ(mask->ReleaseCache(), S_OK);
    EXPECT_EQ(mask->ApplyMask(target.get(), picture.get(), 0, 60), S_OK);
    EXPECT_EQ(PixelAt(target.get(), 0, 0) >> 24, 255u);
}
