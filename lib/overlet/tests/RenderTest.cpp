// Rendering a sub-picture onto small frames: each step of the pipeline, the placement by motion,
// by a metadata quad and by plain composition, and the cache.
#include <gtest/gtest.h>

#include "MaskResourceObj.h"
#include "OverletFixtures.h"
#include "SubPicResourceObj.h"
#include "SubPicSettings.h"
#include "base/com/Bstr.h"

using namespace overlettest;

namespace {

// Pixels are 0xAARRGGBB, but the colour arguments of SetColorKey, SetBorder and SetShadow are
// 0x00BBGGRR: red is 0xFFFF0000 here and 0x0000FF there. Green reads the same in both orders.
constexpr DWORD kBlack = 0xFF000000;
constexpr DWORD kWhite = 0xFFFFFFFF;
constexpr DWORD kRed = 0xFFFF0000;
constexpr DWORD kGreen = 0xFF00FF00;
constexpr DWORD kBlue = 0xFF0000FF;

// One metadata group whose record the test sets; null: the frame hides the group.
class FakeMetaData : public IMetaDataResource {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++m_count; }
    // Counts but never deletes, because the tests keep this object on the stack. A test must
    // therefore call SetMetaData(nullptr) before the object goes out of scope, or the sub-picture,
    // which is declared earlier and destroyed later, could be left with a dead pointer.
    ULONG Release() override { return --m_count; }
    HRESULT SetFrameOffset(INT) override { return S_OK; }
    HRESULT GetFrameOffset(INT*) override { return E_NOTIMPL; }
    HRESULT SetEndFrame(INT) override { return S_OK; }
    HRESULT GetEndFrame(INT*) override { return E_NOTIMPL; }
    HRESULT GetCurrentFrame(UINT*) override { return E_NOTIMPL; }
    HRESULT SeekFrame(INT frame) override {
        sought = frame;
        return S_OK;
    }
    // A hidden group is a success with a null record, not an error. Otherwise the caller gets a
    // pointer into this object, so a test's later changes to record show at the next call.
    HRESULT GetRecord(const FlgRecord** out) override {
        *out = hidden ? nullptr : &record;
        return S_OK;
    }
    HRESULT SetGroup(INT) override { return S_OK; }

    // The corners are fractions of the frame, listed row by row rather than around the outline:
    // (0, 0), (1, 0), (0, 1), (1, 1). As set here they cover the whole frame.
    FlgRecord record{0, 0, 0, 255, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}};
    bool hidden = false;
    INT sought = -1;

private:
    ULONG m_count = 1;
};

class RenderTest : public ::testing::Test {
protected:
    // A sub-picture of a still picture with the default (still) motion: the picture is drawn
    // centred, unscaled.
    ComPtr<CSubPicResourceObj> StillSubPicture() {
        ComPtr<CSubPicResourceObj> subPicture(new CSubPicResourceObj(80, 60));
        EXPECT_EQ(
            subPicture->InitFromResource(m_folder.StillPicture("p.png", 10, 10, kWhite).Get()),
            S_OK);
        return subPicture;
    }

    // Built anew for each test, before its body runs, so the managers are already started on this
    // folder when StillSubPicture is called.
    SubPicFolder m_folder;
};

// A sub-picture without motion or source: the picture is composed over the frame.
ComPtr<CSubPicResourceObj> Unplaced() {
    return ComPtr<CSubPicResourceObj>(new CSubPicResourceObj(80, 60));
}

// Returns a copy of the segment, so a value taken before a rendering can be compared with one
// taken after it.
MotionSegment FirstSegment(ISubPicResource* subPicture) {
    ComPtr<IMotionResource> motion;
    subPicture->GetMotion(motion.Put());
    MotionSegment segment{};
    motion->GetSegment(0, &segment);
    return segment;
}

}  // namespace

TEST(Render, NullOrEmptyPicturesAreRefused) {
    auto subPicture = Unplaced();
    OwnedPicture frame = SolidPicture(4, 4, kBlack);
    OwnedPicture empty(PixCreate());
    EXPECT_EQ(subPicture->Render(nullptr, frame.get(), 0, 10), E_FAIL);
    EXPECT_EQ(subPicture->Render(frame.get(), nullptr, 0, 10), E_FAIL);
    EXPECT_EQ(subPicture->Render(frame.get(), empty.get(), 0, 10), E_FAIL);
}

TEST(Render, WithoutMotionThePictureIsComposedAtTheOrigin) {
    auto subPicture = Unplaced();
    OwnedPicture frame = SolidPicture(8, 8, kBlack);
    OwnedPicture picture = SolidPicture(4, 4, kRed);
    ASSERT_EQ(subPicture->Render(frame.get(), picture.get(), 0, 10), S_OK);
    // The 4 x 4 picture covers columns and rows 0 to 3 of the 8 x 8 frame; (6, 6) stays black, so
    // it was not stretched to fill the frame.
    EXPECT_EQ(PixelAt(frame.get(), 1, 1), kRed);
    EXPECT_EQ(PixelAt(frame.get(), 6, 6), kBlack);
}

TEST(Render, FlipMirrorsThePicture) {
    const struct {
        INT mode;
        DWORD atOrigin;
    } cases[] = {{0, kRed}, {1, kBlue}, {2, kGreen}, {3, kWhite}, {4, kRed}};
    for (const auto& c : cases) {
        auto subPicture = Unplaced();
        OwnedPicture picture = NewPicture(2, 2);
        SetPixel(picture.get(), 0, 0, kRed);
        SetPixel(picture.get(), 1, 0, kBlue);
        SetPixel(picture.get(), 0, 1, kGreen);
        SetPixel(picture.get(), 1, 1, kWhite);
        OwnedPicture frame = SolidPicture(2, 2, kBlack);
        subPicture->SetFlipMode(c.mode);
        subPicture->Render(frame.get(), picture.get(), 0, 10);
        EXPECT_EQ(PixelAt(frame.get(), 0, 0), c.atOrigin) << c.mode;
        // The flip has to work on a copy, since the caller may draw the same picture again.
        EXPECT_EQ(PixelAt(picture.get(), 0, 0), kRed) << "the source changed";
    }
}

TEST(Render, ColourKeyLetsTheFrameShowThrough) {
    auto subPicture = Unplaced();
    OwnedPicture picture = SolidPicture(2, 1, kRed);
    SetPixel(picture.get(), 1, 0, kBlue);
    OwnedPicture frame = SolidPicture(2, 1, kBlack);
    subPicture->SetColorKey(1, 0, 0x0000FF, 50);  // red (0x00BBGGRR)
    subPicture->Render(frame.get(), picture.get(), 0, 10);
    // The keyed red pixel turns transparent and lets the black frame through; blue is far enough
    // from the key to stay. The source keeps its red.
    EXPECT_EQ(PixelAt(frame.get(), 0, 0), kBlack);
    EXPECT_EQ(PixelAt(frame.get(), 1, 0), kBlue);
    EXPECT_EQ(PixelAt(picture.get(), 0, 0), kRed);
}

TEST(Render, BorderSurroundsThePicture) {
    auto subPicture = Unplaced();
    OwnedPicture picture = SolidPicture(4, 4, kRed);
    OwnedPicture frame = SolidPicture(10, 10, kBlack);
    subPicture->SetBorder(1, 2, 0, 100, 0x00FF00, 0x00FF00, 0);
    subPicture->Render(frame.get(), picture.get(), 0, 10);
    // The bordered picture is 8 x 8, the picture in its middle.
    EXPECT_EQ(PixelAt(frame.get(), 3, 3), kRed);
    // The border adds 2 pixels on each side: 4 + 2 * 2 = 8. Drawn from the origin, the result
    // covers 0 to 7 with the picture at 2 to 5, so (0, 3) is in the left border, (3, 7) in the
    // bottom one and (9, 9) outside.
    EXPECT_EQ(PixelAt(frame.get(), 0, 3), kGreen);
    EXPECT_EQ(PixelAt(frame.get(), 3, 7), kGreen);
    EXPECT_EQ(PixelAt(frame.get(), 9, 9), kBlack);
}

// A border wider than any drawn is drawn at the widest width, quickly, rather than growing the
// picture's outline for minutes or failing for a picture grown past the largest size.
TEST(Render, ABorderWiderThanTheWidestIsDrawnAtTheWidest) {
    const auto rendered = [](INT size) {
        auto subPicture = Unplaced();
        OwnedPicture picture = SolidPicture(4, 4, kRed);
        OwnedPicture frame = SolidPicture(10, 10, kBlack);
        subPicture->SetBorder(1, size, 0, 100, 0x00FF00, 0x00FF00, 0);
        subPicture->Render(frame.get(), picture.get(), 0, 10);
        return frame;
    };
    // The two frames are compared pixel by pixel, so the test holds whatever value the limit has.
    const OwnedPicture widest = rendered(kWidestDrawnBorder);
    const OwnedPicture wider = rendered(1'000'000);
    for (int row = 0; row < 10; ++row)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(PixelAt(wider.get(), x, row), PixelAt(widest.get(), x, row))
                << x << ',' << row;
}

TEST_F(RenderTest, MotionPlacesThePictureAndItsShadowBehindIt) {
    auto subPicture = StillSubPicture();
    // Taken before the shadow is set and drawn, since drawing the shadow shifts the motion's path
    // for a while.
    const MotionSegment before = FirstSegment(subPicture.Get());
    subPicture->SetShadow(1, 4, 0, 100, 0x00FF00, 3);  // green, 4 pixels to the right
    OwnedPicture picture = SolidPicture(10, 10, kWhite);
    OwnedPicture frame = SolidPicture(40, 40, kBlack);
    ASSERT_EQ(subPicture->Render(frame.get(), picture.get(), 2, 10), S_OK);
    // The 10 x 10 picture centred in the 40 x 40 frame covers columns 15 to 24, and its shadow, 4
    // to the right, 19 to 28. Column 20 lies in both and shows the picture, 26 lies in the shadow
    // alone and 10 in neither.
    EXPECT_EQ(PixelAt(frame.get(), 20, 20), kWhite);  // the picture over its shadow
    EXPECT_EQ(PixelAt(frame.get(), 26, 20), kGreen);  // the shadow beside it
    EXPECT_EQ(PixelAt(frame.get(), 10, 20), kBlack);
    // The motion's path is back where it was.
    const MotionSegment after = FirstSegment(subPicture.Get());
    for (int p = 0; p < 4; ++p) {
        // Compared exactly: a path restored with a small rounding error would drift a little
        // further with each rendered frame.
        EXPECT_EQ(after.P[p].x, before.P[p].x);
        EXPECT_EQ(after.P[p].y, before.P[p].y);
    }
}

TEST_F(RenderTest, MaskedPictureIsMovedFirstAndCutByTheMaskAtFrameSize) {
    auto subPicture = StillSubPicture();
    // A mask whose left half is transparent, at a size unlike the frame's.
    OwnedPicture maskPicture = SolidPicture(8, 8, kWhite);
    // Both halves are white and differ in alpha alone, so the cut can come only from the mask's
    // transparency.
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 4; ++x) SetPixel(maskPicture.get(), x, row, 0x00FFFFFF);
    WritePicture(m_folder.Scratch() / "Half.png", maskPicture.get());
    ComPtr<IMaskResource> mask;
    // Detach gives up the reference without releasing it and Attach takes it over without adding
    // one, so the count stays right while the pointer changes from the class to its interface.
    mask.Attach(
        CMaskResourceObj::MakeFromFile(testsupport::WidePath(m_folder.Scratch() / "Half.png"))
            .Detach());
    ASSERT_EQ(subPicture->SetMask(mask.Get()), S_OK);
    subPicture->SetShadow(1, 3, 0, 100, 0x00FF00, 3);
    OwnedPicture picture = SolidPicture(10, 10, kWhite);
    OwnedPicture frame = SolidPicture(40, 40, kBlack);
    ASSERT_EQ(subPicture->Render(frame.get(), picture.get(), 0, 10), S_OK);
    // Scaled to the frame's 40 columns, the mask hides columns 0 to 19. Of the picture at 15 to 24
    // that leaves 20 to 24, and the silhouette, 3 to the right, covers 23 to 27.
    EXPECT_EQ(PixelAt(frame.get(), 15, 20), kBlack);  // left of the frame's middle: cut
    EXPECT_EQ(PixelAt(frame.get(), 24, 20), kWhite);
    EXPECT_EQ(PixelAt(frame.get(), 26, 20), kGreen);  // the silhouette 3 pixels to the right
    EXPECT_EQ(PixelAt(frame.get(), 28, 20), kBlack);  // drawn once, not moved again
    EXPECT_EQ(PixWidth(picture.get()), 10);
    EXPECT_EQ(PixelAt(picture.get(), 0, 0), kWhite);  // the source is left as it was
}

TEST(Render, QuadPlacementSoftensAbove175AndDrawsNothingForAHiddenFrame) {
    const struct {
        WORD alpha;
        bool softened;
    } cases[] = {{175, false}, {176, true}};
    for (const auto& c : cases) {
        auto subPicture = Unplaced();
        subPicture->SetCanvasAspect(1, 1);
        FakeMetaData metadata;
        metadata.record.alpha = c.alpha;
        subPicture->SetMetaData(&metadata);
        OwnedPicture picture = SolidPicture(8, 8, kWhite);
        OwnedPicture frame = SolidPicture(8, 8, kBlack);
        ASSERT_EQ(subPicture->Render(frame.get(), picture.get(), 7, 10), S_OK);
        // The frame number given to Render reaches the metadata unchanged, before the record is
        // read.
        EXPECT_EQ(metadata.sought, 7);
        const DWORD middle = PixelAt(frame.get(), 4, 4);
        const DWORD edge = PixelAt(frame.get(), 4, 0);
        EXPECT_GT(middle & 0xFF, 150u) << c.alpha;
        // Softening lets the black frame through at the edge, so the edge must be more than 20
        // levels darker than the middle: with a middle of 255 it counts as softened below 235. The
        // values are unsigned, and the check above on the middle keeps the subtraction from
        // wrapping.
        EXPECT_EQ((edge & 0xFF) < (middle & 0xFF) - 20, c.softened) << c.alpha;
        EXPECT_EQ(PixelAt(picture.get(), 4, 0), kWhite) << "the source changed";

        // GetRecord now succeeds with a null record, and the fresh frame must stay black even
        // though the same sub-picture has just drawn this picture.
        metadata.hidden = true;
        OwnedPicture untouched = SolidPicture(8, 8, kBlack);
        subPicture->Render(untouched.get(), picture.get(), 8, 10);
        EXPECT_EQ(PixelAt(untouched.get(), 4, 4), kBlack);
        // The metadata object ends with this pass of the loop, before the sub-picture does, so it
        // is taken away first.
        subPicture->SetMetaData(nullptr);
    }
}

TEST(Render, CachedPictureIsSoftenedOncePerRebuild) {
    auto subPicture = Unplaced();
    subPicture->SetCanvasAspect(1, 1);
    subPicture->SetFlipMode(1);  // the cache holds a picture of its own
    FakeMetaData metadata;
    metadata.record.alpha = 255;
    subPicture->SetMetaData(&metadata);
    OwnedPicture picture = SolidPicture(8, 8, kWhite);
    DWORD edges[2];
    // The first pass builds the cached picture and the second reuses it. If softening were applied
    // again to the cached copy, the second edge would come out darker than the first.
    for (DWORD& edge : edges) {
        OwnedPicture frame = SolidPicture(8, 8, kBlack);
        subPicture->Render(frame.get(), picture.get(), 0, 10);
        edge = PixelAt(frame.get(), 0, 4);
    }
    EXPECT_EQ(edges[0], edges[1]);
    subPicture->SetMetaData(nullptr);
}

TEST(Render, ShadowFollowsTheQuadShifted) {
    auto subPicture = Unplaced();
    subPicture->SetCanvasAspect(1, 1);
    subPicture->SetShadow(1, 4, 0, 100, 0x0000FF, 3);  // red, 4 pixels to the right
    FakeMetaData metadata;
    // Below the softening limit of 175, so the quad's own edges stay sharp and do not blur into
    // the columns checked below.
    metadata.record.alpha = 100;
    // The left half of the frame.
    metadata.record.corners[1] = {0.5f, 0.0f};
    // Corners 1 and 3 are the right-hand ones; moving them to 0.5 ends the quad at 0.5 * 32 =
    // column 16.
    metadata.record.corners[3] = {0.5f, 1.0f};
    subPicture->SetMetaData(&metadata);
    OwnedPicture picture = SolidPicture(16, 16, kWhite);
    OwnedPicture frame = SolidPicture(32, 16, kBlack);
    subPicture->Render(frame.get(), picture.get(), 0, 10);
    // The quad covers columns 0 to 15 and the shadow, moved by 4, columns 4 to 19, so column 18
    // shows shadow alone and 28 lies beyond both. The bound is loose because the alpha of 100
    // weakens the red; green and blue must be exactly 0, or the white picture has spread there.
    EXPECT_GT((PixelAt(frame.get(), 18, 8) >> 16) & 0xFF, 0x20u);  // the shadow past the quad
    EXPECT_EQ(PixelAt(frame.get(), 18, 8) & 0xFFFF, 0u);
    EXPECT_EQ(PixelAt(frame.get(), 28, 8), kBlack);
    subPicture->SetMetaData(nullptr);
}

TEST(Render, StillCacheIsKeptUntilASettingTheSourceSizeOrReleaseCacheChangesIt) {
    auto subPicture = Unplaced();
    // The flip gives the cache a picture of its own instead of the caller's pixels. In a solid
    // colour the mirroring itself cannot be seen, so the colours below tell just whether the cache
    // was rebuilt.
    subPicture->SetFlipMode(2);
    OwnedPicture picture = SolidPicture(4, 4, kRed);
    OwnedPicture frame = SolidPicture(4, 4, kBlack);
    subPicture->Render(frame.get(), picture.get(), 0, 10);
    // The source is repainted without telling the sub-picture, so red in the next frame means the
    // cache was used and blue means it was rebuilt. The later steps repaint in the same way.
    PixFill(picture.get(), kBlue);
    // A change below a thousandth keeps the cache.
    subPicture->SetSizeRatio(0.5, 0.5004);
    subPicture->Render(frame.get(), picture.get(), 1, 10);
    EXPECT_EQ(PixelAt(frame.get(), 1, 1), kRed);
    // From 0.5004 to 0.502 is a step of 0.0016, over a thousandth, so the cache is rebuilt and the
    // blue painted earlier appears.
    subPicture->SetSizeRatio(0.5, 0.502);
    subPicture->Render(frame.get(), picture.get(), 2, 10);
    EXPECT_EQ(PixelAt(frame.get(), 1, 1), kBlue);
    // A source of another size rebuilds too.
    OwnedPicture larger = SolidPicture(5, 5, kGreen);
    subPicture->Render(frame.get(), larger.get(), 3, 10);
    EXPECT_EQ(PixelAt(frame.get(), 1, 1), kGreen);
    // And so does Invalidate.
    PixFill(larger.get(), kWhite);
    subPicture->Invalidate();
    subPicture->Render(frame.get(), larger.get(), 4, 10);
    EXPECT_EQ(PixelAt(frame.get(), 1, 1), kWhite);
    // And so does ReleaseCache.
    PixFill(larger.get(), kRed);
    EXPECT_EQ(subPicture->ReleaseCache(), S_OK);
    subPicture->Render(frame.get(), larger.get(), 5, 10);
    EXPECT_EQ(PixelAt(frame.get(), 1, 1), kRed);
}

TEST(Render, GlareBlendsOverThePictureAndAnEmptyPathRemovesIt) {
    auto subPicture = Unplaced();
    // A dark grey leaves room for the glare to brighten it; on a white picture no difference could
    // be seen.
    OwnedPicture picture = SolidPicture(16, 16, 0xFF404040);
    OwnedPicture plain = SolidPicture(16, 16, kBlack);
    // Rendered before the glare is set, as the baseline for the comparison below.
    subPicture->Render(plain.get(), picture.get(), 0, 10);
    // The path need not name an existing file: it is accepted, given back as it was set, and a
    // glare is still drawn.
    ASSERT_EQ(subPicture->SetGlare(u"/no/such/glare.png"), S_OK);
    Bstr path;
    ASSERT_EQ(subPicture->GetGlare(path.Put()), S_OK);
    EXPECT_EQ(path.View(), u"/no/such/glare.png");
    OwnedPicture glared = SolidPicture(16, 16, kBlack);
    subPicture->Render(glared.get(), picture.get(), 0, 10);
    bool brighter = false;
    // One brighter pixel is enough, as the glare need not cover the whole picture. Comparing the
    // blue byte alone will do, because the source is grey.
    for (int row = 0; row < 16; ++row)
        for (int x = 0; x < 16; ++x)
            brighter |=
                (PixelAt(glared.get(), x, row) & 0xFF) > (PixelAt(plain.get(), x, row) & 0xFF);
    EXPECT_TRUE(brighter);
    // A null path keeps the glare; an empty one removes it.
    EXPECT_EQ(subPicture->SetGlare(nullptr), E_FAIL);
    ASSERT_EQ(subPicture->GetGlare(path.Put()), S_OK);
    EXPECT_EQ(path.View(), u"/no/such/glare.png");
    EXPECT_EQ(subPicture->SetGlare(u""), S_OK);
    ASSERT_EQ(subPicture->GetGlare(path.Put()), S_OK);
    // A removed glare is read back successfully as no text, so a caller has to test the string and
    // not the result code.
    EXPECT_FALSE(path);
}
