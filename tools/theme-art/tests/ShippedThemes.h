// What the build ships in the program folder's Templates/: the four themes, as a person picks
// them, and small readers of their media files for the tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace themetest {

namespace fs = std::filesystem;

struct ShippedTheme {
    const char* folder;
    const char* guid;
    int type;
    const char* category;
    bool frameMetadata;
    std::vector<std::string> masks;  // the shipped masks its photos are cut in
    int photoFrames;                 // photo slots in a shipped photo frame
};

inline const ShippedTheme kShippedThemes[] = {
    {"Birthday", "{6E1F3A20-5B7C-4D2E-9A11-0C5E7B3D0004}", 3, "Celebrations", false, {}, 1},
    {"Simple", "{6E1F3A20-5B7C-4D2E-9A11-0C5E7B3D0001}", 1, "Everyday", false, {}, 0},
    {"Summer Holiday", "{6E1F3A20-5B7C-4D2E-9A11-0C5E7B3D0002}", 2, "Travel", true, {}, 0},
    {"Wedding",
     "{6E1F3A20-5B7C-4D2E-9A11-0C5E7B3D0003}",
     3,
     "Celebrations",
     false,
     {"Heart.png", "Oval.png"},
     0},
};

inline fs::path ShippedRoot() {
    return fs::path(QUELLARY_PROGRAM_FOLDER) / "Templates";
}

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
