// The stream of a still picture: one frame of planar YUV 4:2:0, sized to multiples of 4,
// flattened onto black, that every read gives again.
#include <algorithm>

#include "MediaryTestBase.h"

namespace mediarytest {
namespace {

class ImageStreamTest : public MediaryTest {
protected:
    // A file that cannot be opened gives an empty stream, which the tests assert on before using
    // it. The check inside is an EXPECT because GoogleTest's ASSERT macros work only in functions
    // returning void.
    ComPtr<IMediaStream> StreamOf(const fs::path& file) {
        ComPtr<IAVFileResource> resource = Open(file);
        ComPtr<IMediaStream> stream;
        if (resource) {
            EXPECT_EQ(resource->CreateMediaStream(stream.Put(), nullptr), S_OK);
        }
        return stream;
    }
};

bool AllBytesAre(const BYTE* bytes, std::size_t count, BYTE value) {
    return std::all_of(bytes, bytes + count, [value](BYTE byte) { return byte == value; });
}

// Sides are rounded up, each by itself: 1001 x 750 becomes 1004 x 752 and 5 x 3 becomes 8 x 4,
// while 1024 x 768 already fits and stays.
TEST_F(ImageStreamTest, PictureIsStretchedToSidesThatAreMultiplesOfFour) {
    const std::pair<std::pair<int, int>, std::pair<int, int>> cases[] = {
        {{1001, 750}, {1004, 752}},
        {{1024, 768}, {1024, 768}},
        {{5, 3}, {8, 4}},
    };
    for (const auto& [size, frameSize] : cases) {
        // The width alone names the file, so the widths of the cases have to differ.
        const fs::path file = m_scratch / (std::to_string(size.first) + ".png");
        WriteSolidPicture(file, size.first, size.second, {255, 255, 255, 255});
        ComPtr<IMediaStream> stream = StreamOf(file);
        ASSERT_TRUE(stream);
        const MediaSample* sample = stream->GetSample();
        ASSERT_NE(sample, nullptr);
        const PlanarFrame& frame = sample->planar;
        const int width = frameSize.first, height = frameSize.second;
        EXPECT_EQ(frame.width, width);
        EXPECT_EQ(frame.height, height);
        EXPECT_EQ(frame.yStride, width);
        EXPECT_EQ(frame.uStride, (width + 1) / 2);
        EXPECT_EQ(frame.vStride, (width + 1) / 2);
        const std::size_t luma = std::size_t(width) * height;
        // For 1004 x 752 the luma plane has 755008 bytes and each chroma plane 502 x 376 = 188752.
        // The three planes lie in one block in the order Y, V, U, which the pointer checks below
        // pin down.
        const std::size_t chroma = std::size_t((width + 1) / 2) * ((height + 1) / 2);
        EXPECT_EQ(frame.v, frame.y + luma) << "V follows Y";
        EXPECT_EQ(frame.u, frame.v + chroma) << "U follows V";
        EXPECT_EQ(frame.alpha, nullptr);
        // White is 235 in video range, not 255. Any black border left by padding instead of
        // stretching would show up as another value.
        EXPECT_TRUE(AllBytesAre(frame.y, luma, 235)) << "white, stretched to the edges";
        EXPECT_EQ(sample->kind, SAMPLE_KIND_VIDEO);
        EXPECT_EQ(frame.layout, SAMPLE_LAYOUT_PLANAR);
        EXPECT_EQ(frame.format, SAMPLE_PLANAR_FORMAT);
        EXPECT_EQ(sample->time, 0);
        EXPECT_EQ(sample->time2, 0);
        // Counted in units of 100 ns this is 40 ms, one frame at 25 frames a second.
        EXPECT_EQ(sample->duration, 400000);
    }
}

TEST_F(ImageStreamTest, FullyTransparentPictureGivesABlackFrame) {
    // The colour under the zero alpha is far from black, so a conversion that ignored alpha would
    // be noticed. Black in video range is 16 for luma and 128, the neutral value, for both chroma
    // planes.
    WriteSolidPicture(m_scratch / "clear.png", 64, 48, {10, 200, 30, 0});
    ComPtr<IMediaStream> stream = StreamOf(m_scratch / "clear.png");
    ASSERT_TRUE(stream);
    const PlanarFrame& frame = stream->GetSample()->planar;
    EXPECT_TRUE(AllBytesAre(frame.y, 64 * 48, 16));
    EXPECT_TRUE(AllBytesAre(frame.u, 32 * 24, 128));
    EXPECT_TRUE(AllBytesAre(frame.v, 32 * 24, 128));
}

TEST_F(ImageStreamTest, SeekAndNextNeverMoveTheOneFrame) {
    WriteSolidPicture(m_scratch / "p.png", 16, 16, {0, 0, 0, 255});
    ComPtr<IMediaStream> stream = StreamOf(m_scratch / "p.png");
    ASSERT_TRUE(stream);
    // The samples are compared by address: after a seek past the end or a step forward the stream
    // must hand out the very same sample, and its position stays 0.
    const MediaSample* first = stream->GetSample();
    EXPECT_EQ(stream->Seek(12.5, 0), 0.0);
    EXPECT_EQ(stream->GetSample(), first);
    EXPECT_EQ(stream->Next(), 0);
    EXPECT_EQ(stream->GetSample(), first);
    EXPECT_EQ(stream->Position(), 0.0);
    EXPECT_EQ(stream->SetFormat(1), E_NOTIMPL);
}

TEST_F(ImageStreamTest, StreamDescribesOneFrameAtTwentyFiveFramesASecond) {
    WriteSolidPicture(m_scratch / "p.png", 1001, 750, {0, 0, 0, 255});
    ComPtr<IMediaStream> stream = StreamOf(m_scratch / "p.png");
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->GetStreamInfo(nullptr), E_INVALIDARG);
    ComPtr<IStreamInfo> info, again;
    ASSERT_EQ(stream->GetStreamInfo(info.Put()), S_OK);
    ASSERT_EQ(stream->GetStreamInfo(again.Put()), S_OK);
    EXPECT_EQ(info.Get(), again.Get());
    EXPECT_EQ(info->GetType(), STREAM_TYPE_STILL_VIDEO);
    // The length is a value of its own: TotalFrame / FrameRate would give 0.04. The size reported
    // above it is that of the stretched frame, not of the 1001 x 750 picture.
    EXPECT_DOUBLE_EQ(info->GetLength(), 0.05);
    const VideoInfo* video = info->GetVideoInfo();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->Width, 1004);
    EXPECT_EQ(video->Height, 752);
    EXPECT_DOUBLE_EQ(video->FrameRate, 25.0);
    EXPECT_EQ(video->TotalFrame, 1);
    EXPECT_EQ(video->BitsDepth, 24);
    EXPECT_EQ(video->Compression, 0);
    EXPECT_EQ(video->CapsFlag, 0);
    EXPECT_EQ(info->GetId(), 0);
    EXPECT_EQ(info->GetFourCC(), 0);
    EXPECT_EQ(stream->QueryInterface(IID_IMediaStream, nullptr), E_FAIL);
}

}  // namespace
}  // namespace mediarytest
