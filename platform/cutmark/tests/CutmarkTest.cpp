/*
 * Checks how a thumbnail frame is chosen, copied and handed out. The fixture encodes a short video
 * whose frames carry their own number, so a test can read back from the picked planes or from the
 * thumbnail's bitmap which frame was taken. A stub stream without frames covers the failures, and
 * the last tests call the rules for times and spreads directly, without a video.
 */
#include <gtest/gtest.h>

#include <vector>

#include "FileResource.h"
#include "FrameChoice.h"
#include "TestMedia.h"
#include "ThumbExtractor.h"
#include "avkit/Avkit.h"
#include "base/com/ComPtr.h"
#include "cutmark/Cutmark.h"
#include "testsupport/ScratchFolder.h"

namespace {

// Frames 0 to 19 black; from 20 on numbered frames, and frames 65 to 75 busier than the rest (a
// fine checkerboard below the number).
void PaintScenes(int index, uint8_t* luma, int stride, int width, int height) {
    // The number is drawn first and then painted over where needed: frames 0 to 19 lose it
    // altogether, while the checkerboard starts at row 30 and leaves the number above it readable.
    testmedia::PaintNumberedFrame(index, luma, stride, width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t& pixel = luma[y * stride + x];
            if (index < 20)
                pixel = 16;
            else if (index >= 65 && index <= 75 && y >= 30)
                pixel = ((x / 4 + y / 4) % 2) ? 235 : 16;
        }
    }
}

class CutmarkTest : public ::testing::Test {
protected:
    // Writes 100 frames with `paint` and opens the file as a stream. The EXPECT checks let the
    // function go on after a failure, so callers assert that the returned stream is there before
    // using it.
    ComPtr<IMediaStream> OpenVideo(const testmedia::Painter& paint) {
        testmedia::VideoSpec spec;
        spec.frames = 100;
        spec.paint = paint;
        const auto path = m_scratch / "scenes.mp4";
        EXPECT_EQ(testmedia::WriteVideo(path.string(), spec), "");
        ComPtr<IMediaStreamFactory> factory;
        EXPECT_EQ(CreateMediaStreamFactoryInstance(factory.Put()), S_OK);
        testmedia::FileResource resource(path);
        ComPtr<IMediaStream> video;
        EXPECT_EQ(factory->CreateStream(&resource, nullptr, video.Put()), S_OK);
        return video;
    }

    testsupport::ScratchFolder m_scratch;
};

int PickedNumber(const CThumbExtractor& extractor) {
    const MediaSample* frame = extractor.PickedFrame();
    // Matches no frame number a test expects, so a missing pick shows up as a plain mismatch.
    if (!frame) return -2;
    const PlanarFrame& planar = frame->planar;
    return testmedia::ReadFrameNumber(planar.y, planar.yStride, planar.width, planar.height);
}

TEST_F(CutmarkTest, EachPurposePicksItsFrame) {
    // At 25 frames a second the video lasts 4 seconds. The resource rule looks at 10%, 30%, 50%,
    // 70% and 90% of that, which gives frames 10 to 90; the clip rule steps by half a second,
    // which gives 0, 13 and 25.
    const ComPtr<IMediaStream> video = OpenVideo(PaintScenes);
    ASSERT_TRUE(video);
    CThumbExtractor extractor;
    // The resource thumbnail: of frames 10, 30, 50, 70 and 90, the busiest.
    ASSERT_EQ(extractor.Prepare(video.Get(), THUMB_FOR_RESOURCE), S_OK);
    EXPECT_EQ(PickedNumber(extractor), 70);
    // The clip thumbnail: frames 0 and 13 are black, frame 25 is the first that is not.
    ASSERT_EQ(extractor.Prepare(video.Get(), THUMB_FOR_CLIP), S_OK);
    EXPECT_EQ(PickedNumber(extractor), 25);
    // The stream is handed back at its start.
    EXPECT_EQ(video->Position(), 0.0);
    EXPECT_EQ(video->GetSample()->time, 0);
}

TEST_F(CutmarkTest, ClipThumbnailIsTheFirstFrameWhenItShowsSomething) {
    const ComPtr<IMediaStream> video = OpenVideo(testmedia::PaintNumberedFrame);
    ASSERT_TRUE(video);
    CThumbExtractor extractor;
    ASSERT_EQ(extractor.Prepare(video.Get(), THUMB_FOR_CLIP), S_OK);
    EXPECT_EQ(PickedNumber(extractor), 0);
    // The copy is laid out as a stream lays out a fresh frame and outlives the stream's sample.
    video->Seek(2.0, 0);
    // The planes lie back to back in one buffer: 19200 luma bytes, then 4800 bytes of V, then 4800
    // of U.
    const PlanarFrame& picked = extractor.PickedFrame()->planar;
    EXPECT_EQ(picked.width, 160);
    EXPECT_EQ(picked.yStride, 160);
    EXPECT_EQ(picked.uStride, 80);
    EXPECT_EQ(picked.v, picked.y + 160 * 120);
    EXPECT_EQ(picked.u, picked.v + 80 * 60);
    EXPECT_EQ(picked.alpha, nullptr);
    EXPECT_EQ(PickedNumber(extractor), 0);
}

// The frame number drawn into a thumbnail's picture (32-bit, bottom-up rows), read from its green.
int ThumbnailNumber(const ComPtr<IThumbnail>& thumbnail) {
    BITMAPINFOHEADER* header = nullptr;
    BYTE* bits = nullptr;
    if (FAILED(thumbnail->GetBitmap(&header, &bits))) return -2;
    const int width = header->biWidth;
    const int height = header->biHeight;
    std::vector<uint8_t> green(std::size_t(width) * height);
    // Turns the picture the right way up: the top row is the last one stored. A pixel takes four
    // bytes, blue first, so offset 1 is its green.
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            green[row * width + x] = bits[(std::size_t(height - 1 - row) * width + x) * 4 + 1];
    return testmedia::ReadFrameNumber(green.data(), width, width, height);
}

TEST_F(CutmarkTest, ThumbnailShowsThePickedFrame) {
    const ComPtr<IMediaStream> video = OpenVideo(PaintScenes);
    ASSERT_TRUE(video);
    ComPtr<IThumbExtractor> extractor;
    ASSERT_EQ(CreateThumbExtractor(extractor.Put()), S_OK);
    ComPtr<IThumbnail> thumbnail;
    // Before any Prepare there is no frame to hand out, and the out-pointer must stay null.
    EXPECT_EQ(extractor->GetThumbnail(thumbnail.Put()), E_FAIL);
    EXPECT_FALSE(thumbnail);
    // Both purposes run on one extractor, so the second round also shows that a new choice
    // replaces the old one.
    for (const auto& [flag, frame] :
         {std::pair{THUMB_FOR_RESOURCE, 70}, std::pair{THUMB_FOR_CLIP, 25}}) {
        ASSERT_EQ(extractor->Prepare(video.Get(), flag), S_OK);
        ASSERT_EQ(extractor->GetThumbnail(thumbnail.Put()), S_OK);
        INT width = 0;
        INT height = 0;
        ASSERT_EQ(thumbnail->GetSize(&width, &height), S_OK);
        EXPECT_EQ(width, 160);
        EXPECT_EQ(height, 120);
        EXPECT_EQ(thumbnail->IsEmpty(), 0);
        EXPECT_EQ(ThumbnailNumber(thumbnail), frame) << flag;
        // Each call hands out a new object, which outlives the extractor's next choice.
        ComPtr<IThumbnail> again;
        ASSERT_EQ(extractor->GetThumbnail(again.Put()), S_OK);
        // Both objects are alive here, so different addresses prove that they are two objects.
        EXPECT_NE(again.Get(), thumbnail.Get());
    }
}

// A stream that gives no frame at all.
class EmptyStream final : public IMediaStream {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The stub lives on the test's stack, so the count is a constant and Release deletes nothing.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetStreamInfo(IStreamInfo**) override { return E_FAIL; }
    HRESULT SetFormat(INT) override { return E_NOTIMPL; }
    // Zero counts as a successful seek, so Prepare goes on to GetSample and meets the null sample
    // there.
    double Seek(double, INT) override { return 0.0; }
    MediaSample* GetSample() override { return nullptr; }
    INT Next() override { return 0; }
    double Position() override { return 0.0; }
};

TEST_F(CutmarkTest, RefusesWhatItCannotUse) {
    ComPtr<IThumbExtractor> extractor;
    ASSERT_EQ(CreateThumbExtractor(extractor.Put()), S_OK);
    EmptyStream empty;
    EXPECT_EQ(extractor->Prepare(nullptr, THUMB_FOR_CLIP), E_POINTER);
    // 2 is neither of the two purposes. The stream is valid here, so the flag alone causes the
    // refusal.
    EXPECT_EQ(extractor->Prepare(&empty, 2), E_INVALIDARG);
    EXPECT_EQ(extractor->Prepare(&empty, THUMB_FOR_RESOURCE), E_FAIL);
    EXPECT_EQ(extractor->GetThumbnail(nullptr), E_POINTER);
    EXPECT_EQ(CreateThumbExtractor(nullptr), E_POINTER);
}

TEST(FrameChoice, CandidateTimesFollowThePurpose) {
    // Five equal parts of 10 seconds are 2 seconds long, and their middles are 1, 3, 5, 7 and 9.
    EXPECT_EQ(CandidateTimes(SearchRule(THUMB_FOR_RESOURCE, 10.0), 10.0),
              (std::vector<double>{1.0, 3.0, 5.0, 7.0, 9.0}));
    EXPECT_EQ(CandidateTimes(SearchRule(THUMB_FOR_CLIP, 1.6), 1.6),
              (std::vector<double>{0.0, 0.5, 1.0, 1.5}));
    // Half-second steps through a minute would give far more times; the search stops at ten.
    EXPECT_EQ(CandidateTimes(SearchRule(THUMB_FOR_CLIP, 60.0), 60.0).size(), 10u);
    // Without a length the resource thumbnail is chosen as the clip's.
    EXPECT_EQ(SearchRule(THUMB_FOR_RESOURCE, 0.0), THUMB_FOR_CLIP);
    EXPECT_EQ(CandidateTimes(THUMB_FOR_CLIP, 0.0).size(), 10u);
}

TEST(FrameChoice, SpreadTellsBlankFromBusy) {
    std::vector<BYTE> plane(100 * 80, 16);
    // Only the luma plane is filled in, as the spread is measured on brightness alone.
    PlanarFrame frame{};
    frame.y = plane.data();
    frame.width = 100;
    frame.height = 80;
    frame.yStride = 100;
    EXPECT_EQ(BrightnessSpread(frame), 0.0);
    for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = (i / 100 + i % 100) % 2 ? 235 : 16;
    // Half the pixels are 16 and half 235, so the mean is 125.5 and each pixel lies 109.5 away
    // from it. The tolerance leaves room for an uneven sample.
    EXPECT_NEAR(BrightnessSpread(frame), 109.5, 1.0);
    // -1.0 is the value Prepare starts from, so even a blank first frame is kept as a fallback.
    EXPECT_TRUE(IsBetterCandidate(THUMB_FOR_CLIP, 0.0, -1.0));
    EXPECT_FALSE(IsBetterCandidate(THUMB_FOR_CLIP, 50.0, 20.0));  // the first good frame stays
    EXPECT_TRUE(IsBetterCandidate(THUMB_FOR_CLIP, 50.0, 2.0));
    EXPECT_TRUE(IsBetterCandidate(THUMB_FOR_RESOURCE, 50.0, 20.0));
    EXPECT_FALSE(IsBetterCandidate(THUMB_FOR_RESOURCE, 20.0, 20.0));  // the earliest on a tie
}

}  // namespace
