// The caption preview stream: its description, seeking, the frames and their time stamps, and a
// stream over a template that cannot be cloned.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CaptionFixtures.h"
#include "CaptionLibrary.h"
#include "CaptionResourceObj.h"
#include "pixara/Pixara.h"

using namespace captiontest;

namespace {

class CaptionStream : public ::testing::Test {
protected:
    // The manager is created before the template text is loaded, so the plug-ins' effects are
    // already in the shared table when the item names "Up Roll".
    void SetUp() override {
        m_manager = NewManager(m_folder);
        ComPtr<CCaptionResourceObj> caption(new CCaptionResourceObj(80, 60));
        ASSERT_EQ(caption->LoadText(TemplateXml(TemplateSpec{})), S_OK);
        m_caption = caption;
        // A deliberately bogus non-null pointer: finding null afterwards proves that
        // CreateMediaStream cleared the audio output. It is only compared, never dereferenced.
        IMediaStream* audio = reinterpret_cast<IMediaStream*>(this);
        ASSERT_EQ(m_caption->CreateMediaStream(m_stream.Put(), &audio), S_OK);
        EXPECT_EQ(audio, nullptr);
    }

    // Members are destroyed in reverse order, so the stream goes first, then the template and the
    // manager, and the scratch folder outlasts them all.
    CaptionFolder m_folder;
    ComPtr<IScrivel> m_manager;
    ComPtr<CCaptionResourceObj> m_caption;
    ComPtr<IMediaStream> m_stream;
};

}  // namespace

// The 125 frames are 5 seconds at 25 frames a second. The compression value is the characters YV12
// in little-endian order, and 12 bits a pixel are 8 of luma plus 4 for the two quarter-size chroma
// planes.
TEST_F(CaptionStream, DescribesFiveSecondsOfYv12AtTheRenderSize) {
    ComPtr<IStreamInfo> info;
    ASSERT_EQ(m_stream->GetStreamInfo(info.Put()), S_OK);
    EXPECT_EQ(info->GetType(), 2);
    EXPECT_DOUBLE_EQ(info->GetLength(), 5.0);
    EXPECT_EQ(info->GetBitrate(), 512000);
    const VideoInfo* video = info->GetVideoInfo();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->Width, 640);
    EXPECT_EQ(video->Height, 360);
    EXPECT_DOUBLE_EQ(video->FrameRate, 25.0);
    EXPECT_EQ(video->TotalFrame, 125);
    EXPECT_EQ(video->Compression, 0x32315659);
    EXPECT_EQ(video->BitsDepth, 12);
    EXPECT_EQ(m_stream->GetStreamInfo(nullptr), E_INVALIDARG);
    EXPECT_EQ(m_stream->SetFormat(0), E_NOTIMPL);
}

// The cases share one stream and their order matters, because a refused seek keeps the previous
// position: 5.01 leaves 125 from the case before it, and NaN and 1e300 leave the 0 set by -1.0,
// which is held at the start. Accepted times are rounded to a frame: 0.02 * 25 = 0.5 becomes frame
// 1.
TEST_F(CaptionStream, SeekingSetsTheFrameOrRefusesTimesPastTheEnd) {
    struct Case {
        double seconds;
        double answer;
        double position;
    } const cases[] = {{2.0, 2.0, 50.0},  {5.0, 5.0, 125.0}, {5.01, -1.0, 125.0},
                       {0.02, 0.02, 1.0}, {-1.0, 0.0, 0.0},  {std::nan(""), -1.0, 0.0},
                       {1e300, -1.0, 0.0}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(m_stream->Seek(c.seconds, 0), c.answer) << c.seconds;
        EXPECT_DOUBLE_EQ(m_stream->Position(), c.position) << c.seconds;
    }
}

// Sample times count units of 100 nanoseconds, so 5 seconds are 50,000,000. Seeking to the very
// end is allowed and still yields a picture; only the Next after it ends the stream.
TEST_F(CaptionStream, TheLastFrameIsStampedAtFiveSecondsAndNothingFollows) {
    ASSERT_DOUBLE_EQ(m_stream->Seek(5.0, 0), 5.0);
    MediaSample* sample = m_stream->GetSample();
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->time, 50000000);
    EXPECT_EQ(sample->time2, 50000000);
    EXPECT_EQ(sample->planar.width, 640);
    EXPECT_EQ(sample->planar.height, 360);
    EXPECT_EQ(m_stream->Next(), 0);
    EXPECT_EQ(m_stream->GetSample(), nullptr);
}

// Frames 0 to 125 are all delivered, one more than the TotalFrame of 125. The loop counts a sample
// before calling Next, so the last frame is included.
TEST_F(CaptionStream, ReadingFromTheStartGives126Frames) {
    int frames = 0;
    do {
        ASSERT_NE(m_stream->GetSample(), nullptr) << frames;
        ++frames;
    } while (m_stream->Next() == 1);
    EXPECT_EQ(frames, 126);
}

TEST_F(CaptionStream, TheSamplePictureShowsThroughAMissingBackground) {
    // Without Default.jpg a corner the titles leave alone stays black.
    MediaSample* black = m_stream->GetSample();
    ASSERT_NE(black, nullptr);
    // Luma 16 is black in video range, where white is 235. The bound of 230 further down leaves
    // room for losses from JPEG and colour conversion.
    EXPECT_EQ(black->planar.y[0], 16);
    // The picture has the 16:9 shape of the 640x360 frame at a tenth of its size, so it has to be
    // enlarged to reach the corner pixel.
    const OwnedPicture sample = NewPicture(64, 36);
    PixFill(sample.get(), 0xFFFFFFFF);
    ASSERT_TRUE(
        PixSave(sample.get(),
                testsupport::WidePath(m_folder.Caption() / "Titles" / "Default.jpg").c_str()));
    // A second stream is opened because the fixture's own was created before Default.jpg existed.
    ComPtr<IMediaStream> stream;
    ASSERT_EQ(m_caption->CreateMediaStream(stream.Put(), nullptr), S_OK);
    MediaSample* frame = stream->GetSample();
    ASSERT_NE(frame, nullptr);
    EXPECT_GE(frame->planar.y[0], 230);
}

// The template was never loaded, yet CreateMediaStream still succeeds; the failure shows only in
// the stream's answers. Seek gives -1, GetSample null and Next 0, so a reading loop ends at once.
TEST(CaptionStreamWithoutClone, AnswersFailuresWithoutTouchingAnything) {
    ComPtr<CCaptionResourceObj> empty(new CCaptionResourceObj(80, 60));
    ComPtr<IMediaStream> stream;
    ASSERT_EQ(empty->CreateMediaStream(stream.Put(), nullptr), S_OK);
    ComPtr<IStreamInfo> info;
    EXPECT_EQ(stream->GetStreamInfo(info.Put()), E_FAIL);
    EXPECT_DOUBLE_EQ(stream->Seek(1.0, 0), -1.0);
    EXPECT_EQ(stream->GetSample(), nullptr);
    EXPECT_EQ(stream->Next(), 0);
    EXPECT_DOUBLE_EQ(stream->Position(), 0.0);
    EXPECT_EQ(empty->CreateMediaStream(nullptr, nullptr), E_POINTER);
}
