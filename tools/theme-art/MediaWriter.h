// Writes the themes' media files through FFmpeg's libraries: music as MP3 and the animated
// background as WMV (Windows Media Video 8, no sound). Every file is written bit-exact (no version
// or time stamps), so the same input gives the same bytes.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "Canvas.h"
#include "Music.h"

namespace themeart {

// Each answers an empty text on success, else what failed.
std::string WriteMp3(const std::filesystem::path& path, const Sound& sound);

struct VideoSpec {
    int width, height;
    int framesPerSecond;
    int frames;
    std::function<Canvas(int frame)> paint;  // each frame at width x height
};
std::string WriteWmv(const std::filesystem::path& path, const VideoSpec& spec);

}  // namespace themeart
