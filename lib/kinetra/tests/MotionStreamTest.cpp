// The preview stream of a motion: 126 samples (frames 0 to 125) of the program folder's
// Path/Motion.jpg moved by the motion at 25 frames per second, seeking, stamps and the end.
// The build places the picture beside the test programs.
#include <gtest/gtest.h>

#include <cstring>

#include "MotionFixtures.h"
#include "MotionResStreamObj.h"
#include "PreviewSample.h"
#include "journa/Journa.h"

using namespace motiontest;

namespace {

MotionRecipe PanRecipe() {
    return TwoKeyFrames({0.4f, 0.45f}, {0.6f, 0.55f}, KeyFrame(0, 1.1f), KeyFrame(1, 1.3f));
}

void Open(CMotionResourceObj& motion, ComPtr<IMediaStream>& out) {
    IMediaStream* audio = reinterpret_cast<IMediaStream*>(&out);  // any non-null value
    ASSERT_EQ(motion.CreateMediaStream(out.Put(), &audio), S_OK);
    EXPECT_EQ(audio, nullptr);
}

// The planes a frame of the motion gives when drawn directly.
std::vector<BYTE> ExpectedLuma(CMotionResourceObj& motion, INT frame) {
    OwnedPicture picture(PixCreate());
    char16_t folder[1024];
    GetAppFolder(folder, 1024);
    EXPECT_TRUE(PixLoad(picture.get(), (std::u16string(folder) + u"/Path/Motion.jpg").c_str()));
    const INT width = PixWidth(picture.get()), height = PixHeight(picture.get());
    OwnedPicture target = SolidImage(width, height, 0xFF000000);
    EXPECT_EQ(motion.DoMotion(target.get(), picture.get(), frame, 126), S_OK);
    std::vector<BYTE> y(std::size_t(width) * height), u(std::size_t(width) * height), v(u.size());
    PixToYuv420(y.data(), width, u.data(), (width + 1) / 2, v.data(), (width + 1) / 2,
                target.get());
    return y;
}

}  // namespace

TEST(MotionStream, DescribesFiveSecondsOfTheSamplePicture) {
    ComPtr<CMotionResourceObj> motion = NewMotion(PanRecipe());
    ComPtr<IMediaStream> stream;
    Open(*motion.Get(), stream);
    ComPtr<IStreamInfo> info;
    ASSERT_EQ(stream->GetStreamInfo(info.Put()), S_OK);
    EXPECT_EQ(stream->GetStreamInfo(nullptr), E_INVALIDARG);
    const VideoInfo* video = info->GetVideoInfo();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->Width, 320);
    EXPECT_EQ(video->Height, 240);
    EXPECT_EQ(video->FrameRate, 25.0);
    EXPECT_EQ(video->TotalFrame, 125);
    EXPECT_EQ(video->BitsDepth, 32);
    EXPECT_EQ(info->GetLength(), 5.0);
    EXPECT_EQ(info->GetType(), 0);
    EXPECT_EQ(stream->SetFormat(0), E_NOTIMPL);
    EXPECT_EQ(motion->CreateMediaStream(nullptr, nullptr), E_FAIL);
}

// Seek(2.0): frame 50, drawn as frame 50 of 126 and stamped 20000000.
TEST(MotionStream, SeekingToTwoSecondsGivesFrameFifty) {
    ComPtr<CMotionResourceObj> motion = NewMotion(PanRecipe());
    ComPtr<IMediaStream> stream;
    Open(*motion.Get(), stream);
    EXPECT_EQ(stream->Seek(2.0, 0), 2.0);
    EXPECT_EQ(stream->Position(), 50.0);
    MediaSample* sample = stream->GetSample();
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->time, 20000000);
    EXPECT_EQ(sample->time2, 20000000);
    const PlanarFrame& frame = sample->planar;
    ASSERT_EQ(frame.layout, SAMPLE_LAYOUT_PLANAR);
    const std::vector<BYTE> expected = ExpectedLuma(*motion.Get(), 50);
    EXPECT_EQ(std::memcmp(frame.y, expected.data(), expected.size()), 0);
    EXPECT_EQ(stream->Position(), 50.0);  // GetSample does not advance
}

TEST(MotionStream, PositionIsAFrameIndex) {
    ComPtr<CMotionResourceObj> motion = NewMotion(PanRecipe());
    ComPtr<IMediaStream> stream;
    Open(*motion.Get(), stream);
    EXPECT_EQ(stream->Position(), 0.0);
    stream->Seek(1.0, 0);
    EXPECT_EQ(stream->Position(), 25.0);
    stream->Seek(1.99, 0);  // (int64)(49.75 + 0.5)
    EXPECT_EQ(stream->Position(), 50.0);
    EXPECT_EQ(stream->Next(), 1);
    EXPECT_EQ(stream->Position(), 51.0);
    EXPECT_EQ(stream->Seek(-1.0, 0), -1.0);
    EXPECT_EQ(stream->Position(), 51.0);
}

// Frames 0 to 125 are served; after frame 125 Next gives 126 and GetSample null, Next still 1.
TEST(MotionStream, TheStreamEndsAfterFrame125) {
    ComPtr<CMotionResourceObj> motion = NewMotion(PanRecipe());
    ComPtr<IMediaStream> stream;
    Open(*motion.Get(), stream);
    stream->Seek(5.0, 0);
    MediaSample* last = stream->GetSample();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->time, 50000000);
    EXPECT_EQ(stream->Next(), 1);
    EXPECT_EQ(stream->Position(), 126.0);
    EXPECT_EQ(stream->GetSample(), nullptr);
    EXPECT_EQ(stream->Next(), 1);
    EXPECT_EQ(stream->GetSample(), nullptr);
}

// A frame that cannot be drawn keeps the planes it had, takes the new stamps and writes its line.
TEST(MotionStream, AFailedFrameKeepsThePreviousPlanes) {
    TraceCapture trace;
    ComPtr<CMotionResourceObj> motion = NewMotion(PanRecipe());
    ComPtr<IMediaStream> stream;
    Open(*motion.Get(), stream);
    const std::u16string noKeyFrames =
        u"<Motion><MotionThumbFullPath>t.jpg</MotionThumbFullPath><MotionAlians>a</MotionAlians>"
        u"<MotionGUID>{11111111-2222-3333-4444-555555555555}</MotionGUID><MotionPositionList>"
        u"<Point XPos=\"0.5\" YPos=\"0.5\"/></MotionPositionList></Motion>";
    ASSERT_EQ(motion->Load(const_cast<char16_t*>(noKeyFrames.c_str()), 0), S_OK);
    stream->Seek(0.4, 0);
    MediaSample* sample = stream->GetSample();
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->time, 4000000);
    EXPECT_EQ(sample->planar.y[0], 16);
    EXPECT_EQ(sample->planar.u[0], 128);
    EXPECT_EQ(trace.Count("MotionResStreamObj("), 1);
    EXPECT_EQ(trace.Count("_CMotionResStreamObj::GetSample()_do motion fail!cur frame :10"), 1);
}

// The stream holds the motion: it plays on after the caller released its own reference.
TEST(MotionStream, TheStreamKeepsItsMotion) {
    ComPtr<CMotionResourceObj> motion = NewMotion(PanRecipe());
    ComPtr<IMediaStream> stream;
    Open(*motion.Get(), stream);
    motion.Reset();
    ASSERT_NE(stream->GetSample(), nullptr);
}

// A picture of odd size: chroma planes of ((w + 1) / 2) x ((h + 1) / 2), planes in the order Y,
// V, U, alpha in one buffer.
TEST(MotionStream, TheSampleOfAnOddSizedPicture) {
    PreviewSample preview;
    EXPECT_FALSE(preview.Make(0, 10));
    ASSERT_TRUE(preview.Make(101, 51));
    const MediaSample& sample = *preview.Sample();
    const PlanarFrame& frame = sample.planar;
    EXPECT_EQ(sample.kind, SAMPLE_KIND_VIDEO);
    EXPECT_EQ(frame.format, SAMPLE_PLANAR_FORMAT);
    EXPECT_EQ(frame.width, 101);
    EXPECT_EQ(frame.height, 51);
    EXPECT_EQ(frame.yStride, 101);
    EXPECT_EQ(frame.uStride, 51);
    EXPECT_EQ(frame.vStride, 51);
    EXPECT_EQ(frame.v, frame.y + 101 * 51);
    EXPECT_EQ(frame.u, frame.v + 51 * 26);
    EXPECT_EQ(frame.alpha, frame.u + 51 * 26);
    EXPECT_EQ(frame.y[101 * 51 - 1], 16);
    EXPECT_EQ(frame.v[0], 128);
    EXPECT_EQ(frame.u[51 * 26 - 1], 128);
    EXPECT_EQ(frame.alpha[101 * 51 - 1], 255);
    EXPECT_EQ(sample.time, SAMPLE_TIME_UNSET);
}
