// The sub-picture's preview stream: frame counts, ranges, positions, samples and time stamps.
#include <gtest/gtest.h>

#include "OverletFixtures.h"
#include "SubPicResStreamObj.h"
#include "SubPicResourceObj.h"
#include "TestMedia.h"
#include "base/com/Bstr.h"
#include "testsupport/QueryAs.h"

using namespace overlettest;
using testsupport::QueryAs;

namespace {

// Drives a sub-picture's preview stream and compares its frame counts, positions and sample times
// with worked values. Ranges are in milliseconds and the stream runs at 25 frames a second, so a
// frame lasts 40 ms; sample times count 100-nanosecond units, 400000 to a frame. StillWithRange
// builds a still with a chosen range, StreamOf opens its stream, and Frames reads the count from
// the concrete stream class. The range has to be set before the stream is opened, because the
// count is taken from it.
class StreamTest : public ::testing::Test {
protected:
    // A still sub-picture whose time range is read from its text form as given.
    ComPtr<CSubPicResourceObj> StillWithRange(LONGLONG begin, LONGLONG end) {
        // Saves a freshly made still, edits the two times in the text and loads the result into a
        // second object. SetTimeRange would not do, since on a still it moves the range to begin
        // at 0, and a begin of 2000 would be lost.
        ComPtr<CSubPicResourceObj> made(new CSubPicResourceObj(80, 60));
        EXPECT_EQ(made->InitFromResource(m_folder.StillPicture("p.png", 32, 24, 0xFFFFFFFF).Get()),
                  S_OK);
        auto serialize =
            QueryAs<ISerialize>(static_cast<ISubPicResource*>(made.Get()), IID_ISerialize);
        Bstr text;
        serialize->Save(text.Put(), 0);
        std::u16string edited = text.Text();
        // The counts 13 and 14 are the lengths of the searched strings, and both rely on a new
        // still having the range 0 to 4000. If that default changes, find returns npos and replace
        // throws std::out_of_range.
        edited.replace(edited.find(u"<BeginTime>0<"), 13, u"<BeginTime>" + Number(begin) + u"<");
        edited.replace(edited.find(u"<EndTime>4000<"), 14, u"<EndTime>" + Number(end) + u"<");
        ComPtr<CSubPicResourceObj> subPicture(new CSubPicResourceObj(80, 60));
        EXPECT_EQ(
            QueryAs<ISerialize>(static_cast<ISubPicResource*>(subPicture.Get()), IID_ISerialize)
                ->Load(edited.data(), 0),
            S_OK);
        return subPicture;
    }
    // Widening char by char is enough because the digits and a minus sign are plain ASCII.
    static std::u16string Number(LONGLONG value) {
        const std::string digits = std::to_string(value);
        return std::u16string(digits.begin(), digits.end());
    }
    static ComPtr<IMediaStream> StreamOf(ISubPicResource* subPicture) {
        ComPtr<IMediaStream> stream;
        IMediaStream* audio = reinterpret_cast<IMediaStream*>(&stream);  // anything but null
        EXPECT_EQ(subPicture->CreateMediaStream(stream.Put(), &audio), S_OK);
        // The slot went in non-null, so null here proves that the call wrote it: a sub-picture has
        // no sound stream to hand out.
        EXPECT_EQ(audio, nullptr);
        return stream;
    }
    static LONGLONG Frames(IMediaStream* stream) {
        // The cast holds because the streams passed in were made by a sub-picture; another kind of
        // IMediaStream must not be given here.
        return static_cast<CSubPicResStreamObj*>(stream)->FrameCount();
    }

    SubPicFolder m_folder;
};

}  // namespace

TEST_F(StreamTest, FourSecondsOfStillGiveOneHundredFrames) {
    auto subPicture = StillWithRange(0, 4000);
    auto stream = StreamOf(subPicture.Get());
    EXPECT_EQ(Frames(stream.Get()), 100);
    // Next returns 1 for the steps to positions 1 to 100, and 0 for the one after. That refused
    // step still moves the position, to 101.
    for (int counter = 1; counter <= 100; ++counter) ASSERT_EQ(stream->Next(), 1) << counter;
    EXPECT_EQ(stream->Position(), 100.0);
    EXPECT_EQ(stream->Next(), 0);
    EXPECT_EQ(stream->Position(), 101.0);
    // Seek takes and returns seconds while Position counts frames: 2.0 s x 25 = 50. A negative
    // time is held at 0.
    EXPECT_EQ(stream->Seek(2.0, 0), 2.0);
    EXPECT_EQ(stream->Position(), 50.0);
    EXPECT_EQ(stream->Seek(-3.0, 0), 0.0);
    EXPECT_EQ(stream->Position(), 0.0);

    ComPtr<IStreamInfo> info;
    ASSERT_EQ(stream->GetStreamInfo(info.Put()), S_OK);
    EXPECT_EQ(info->GetType(), STREAM_TYPE_STILL_VIDEO);
    EXPECT_EQ(info->GetVideoInfo()->TotalFrame, 100);
    EXPECT_EQ(info->GetVideoInfo()->FrameRate, 25.0);
    EXPECT_EQ(info->GetLength(), 4.0);
    EXPECT_EQ(stream->GetStreamInfo(nullptr), E_FAIL);
}

TEST_F(StreamTest, LaterRangeIsStreamedFromZeroWithoutChangingTheSubPicture) {
    auto subPicture = StillWithRange(2000, 5000);
    auto stream = StreamOf(subPicture.Get());
    // 5000 - 2000 = 3000 ms, and 3000 / 40 = 75 frames.
    EXPECT_EQ(Frames(stream.Get()), 75);
    LONGLONG begin = 0, end = 0;
    subPicture->GetTimeRange(&begin, &end);
    EXPECT_EQ(begin, 2000);
    EXPECT_EQ(end, 5000);
}

TEST_F(StreamTest, ShortRangeIsStreamedForOneSecondButCountsItsOwnFrames) {
    auto subPicture = StillWithRange(0, 600);
    auto stream = StreamOf(subPicture.Get());
    // 600 / 40 = 15 frames, counted from the range as loaded. The sub-picture's own range is then
    // found lengthened to 1000 ms, unlike the longer range in the test above, which stays as it
    // was.
    EXPECT_EQ(Frames(stream.Get()), 15);
    LONGLONG begin = -1, end = -1;
    subPicture->GetTimeRange(&begin, &end);
    EXPECT_EQ(begin, 0);
    EXPECT_EQ(end, 1000);
}

TEST_F(StreamTest, SampleShowsTheSubPictureOnTheCanvasWithItsTime) {
    auto subPicture = StillWithRange(0, 4000);
    subPicture->SetCanvasSize(64, 48);
    auto stream = StreamOf(subPicture.Get());
    stream->Seek(1.0, 0);
    const MediaSample* sample = stream->GetSample();
    ASSERT_NE(sample, nullptr);
    ASSERT_EQ(sample->planar.layout, SAMPLE_LAYOUT_PLANAR);
    const INT width = sample->planar.width, height = sample->planar.height;
    // Position 25 x 400000 = 10,000,000 units, which is the one second sought.
    EXPECT_EQ(sample->time, 25 * 400000);
    EXPECT_EQ(sample->duration, 400000);
    // The white picture at half the canvas size lies in the middle of the (dark) canvas.
    const BYTE* y = sample->planar.y;
    // Rows are stepped by the stride, which may be larger than the width, so a point is y[row *
    // stride + column].
    const INT stride = sample->planar.yStride;
    EXPECT_GT(y[(height / 2) * stride + width / 2], 200);
    EXPECT_LT(y[1 * stride + 1], 100);
    // At half size the picture covers the canvas from one quarter to three quarters of its width,
    // so a column at one eighth is still background.
    EXPECT_LT(y[(height / 2) * stride + width / 8], 100);
}

TEST_F(StreamTest, VideoIsResizedAndTimedAtItsOwnRate) {
    testmedia::VideoSpec spec;
    spec.frames = 50;
    spec.width = 64;
    spec.height = 48;
    const fs::path path = m_folder.Scratch() / "clip.mp4";
    ASSERT_EQ(testmedia::WriteVideo(path.string(), spec), "");
    ComPtr<CSubPicResourceObj> subPicture(new CSubPicResourceObj(80, 60));
    ASSERT_EQ(subPicture->InitFromResource(m_folder.MediaFile(path).Get()), S_OK);
    auto stream = StreamOf(subPicture.Get());
    EXPECT_EQ(Frames(stream.Get()), 50);
    int samples = 0;
    // The sample is taken before Next, so position 0 is checked too. The cap of 100 ends the loop
    // if Next should keep returning 1.
    do {
        const MediaSample* sample = stream->GetSample();
        if (!sample) break;
        // Position 3, for example, gives 3 / 25 x 10,000,000 = 1,200,000.
        EXPECT_EQ(sample->time, static_cast<LONGLONG>(stream->Position() / 25.0 * 10000000.0))
            << samples;
        ++samples;
    } while (stream->Next() == 1 && samples < 100);
    EXPECT_GE(samples, 50);
    ComPtr<IStreamInfo> info;
    ASSERT_EQ(stream->GetStreamInfo(info.Put()), S_OK);
    EXPECT_EQ(info->GetType(), STREAM_TYPE_VIDEO);
    EXPECT_EQ(info->GetVideoInfo()->FrameRate, 25.0);
}
