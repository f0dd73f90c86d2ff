// The box a clip's source picture is decoded into: the frame's size, enlarged by what a crop
// leaves out so that the crop keeps its detail, and held to a bound however small the crop of
// however large a photo.
#include <array>

#include "SourceShaping.h"

namespace enginortest {
namespace {

TEST(SourceShapingTest, TheDecodeBoxEnlargesForACropWithinItsBound) {
    struct Case {
        const char* name;
        PictureSize source;
        std::array<INT, 4> crop;
        INT angle;
        PictureSize expected;
    } const cases[] = {
        {"no crop", {6000, 4000}, {}, 0, {1280, 720}},
        {"no crop, turned", {6000, 4000}, {}, 90, {720, 1280}},
        {"half of each side", {6000, 4000}, {0, 0, 3000, 2000}, 0, {2560, 1440}},
        {"half of each side, turned", {6000, 4000}, {0, 0, 3000, 2000}, 270, {1440, 2560}},
        // A tenth of a 16000 x 16000 photo asks for a 12800 x 7200 box: the bound keeps its shape.
        {"a tenth of a huge photo", {16000, 16000}, {8000, 8000, 9600, 9600}, 0, {5461, 3072}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoSettings video;
        video.crop = c.crop;
        video.angle = c.angle;
        const PictureSize box = DecodeBoxFor(c.source, video, {1280, 720});
        EXPECT_EQ(box.width, c.expected.width);
        EXPECT_EQ(box.height, c.expected.height);
        EXPECT_LE(double(box.width) * box.height, kMaxDecodeBoxPixels + box.width + box.height);
    }
}

}  // namespace
}  // namespace enginortest
