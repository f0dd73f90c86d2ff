// The black planar frame the video streams lay out: plane sizes, order and strides.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/media/PlanarFrameBuffer.h"

namespace {

TEST(PlanarFrameBuffer, FreshFrameOfOddSizeIsBlackWithRoundedUpChroma) {
    std::vector<BYTE> buffer;
    MediaSample sample{};
    // A non-zero time set beforehand lets the last check notice a layout that resets it.
    sample.time = 77;
    LayOutBlackPlanarFrame(5, 3, buffer, sample);
    const PlanarFrame& frame = sample.planar;
    EXPECT_EQ(sample.kind, SAMPLE_KIND_VIDEO);
    EXPECT_EQ(frame.layout, SAMPLE_LAYOUT_PLANAR);
    EXPECT_EQ(frame.format, SAMPLE_PLANAR_FORMAT);
    EXPECT_EQ(frame.width, 5);
    EXPECT_EQ(frame.height, 3);
    EXPECT_EQ(frame.yStride, 5);
    EXPECT_EQ(frame.uStride, 3);
    EXPECT_EQ(frame.vStride, 3);
    EXPECT_EQ(frame.alpha, nullptr);
    // Chroma sides round up: 5 x 3 gives 3 x 2, so 15 luma bytes plus two planes of 6 make 27
    // before the spare bytes.
    EXPECT_EQ(buffer.size(), std::size_t{15 + 2 * 6 + SAMPLE_SPARE_BYTES});
    EXPECT_EQ(frame.y, buffer.data());
    EXPECT_EQ(frame.v, buffer.data() + 15);
    EXPECT_EQ(frame.u, buffer.data() + 21);
    EXPECT_TRUE(std::all_of(frame.y, frame.y + 15, [](BYTE b) { return b == 16; }));
    // V ends at 15 + 6 = 21, where U begins, so 12 bytes from V cover both chroma planes.
    EXPECT_TRUE(std::all_of(frame.v, frame.v + 12, [](BYTE b) { return b == 128; }));
    EXPECT_EQ(sample.time, 77) << "times are the stream's business";
}

}  // namespace
