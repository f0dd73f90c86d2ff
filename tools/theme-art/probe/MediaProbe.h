// Small readers of media files over FFmpeg's libraries, for the tests of what the build and the
// renderer make: a video's streams, its decoded luma frames, a sound's samples.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace themetest {

namespace fs = std::filesystem;

// A gtest parameter name from a folder name: letters and digits only.
std::string TestName(const std::string& folder);

// A sound file decoded to interleaved stereo floats; rate 0 when it cannot be read.
struct DecodedSound {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;
};
DecodedSound DecodeSound(const fs::path& path);

// A video file's streams; empty codec names when it cannot be read.
struct VideoFacts {
    std::string videoCodec, audioCodec;
    int width = 0, height = 0;
    int frames = 0;  // decoded frames
    double seconds = 0;
};
VideoFacts ProbeVideo(const fs::path& path);

// The luma plane of a decoded frame (rows of `width` bytes); empty when there is no such frame.
struct LumaFrame {
    int width = 0, height = 0;
    std::vector<std::uint8_t> luma;
    int At(double x, double y) const {
        return luma[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
    }
};
LumaFrame DecodeLumaFrame(const fs::path& path, int frame);
// The frames at the indexes `frames`, in one pass over the file.
std::vector<LumaFrame> DecodeLumaFrames(const fs::path& path, const std::vector<int>& frames);

}  // namespace themetest
