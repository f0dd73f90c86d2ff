// Media files for tests and benchmarks, encoded at run time with FFmpeg: short videos whose frames
// carry their own number (drawn as a row of bright and dark cells, readable back from a decoded
// frame), and sound files of a known length.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace testmedia {

// Paints frame `index` into its luma plane (chroma stays neutral).
using Painter = std::function<void(int index, uint8_t* luma, int stride, int width, int height)>;

struct VideoSpec {
    std::string container = "mp4";  // FFmpeg muxer name: "mp4", "mpeg", "mov", ...
    std::string codec = "libx264";  // FFmpeg encoder name
    int width = 160;
    int height = 120;
    int framesPerSecond = 25;
    int frames = 75;
    int keyFrameInterval = 25;
    std::string preset = "veryfast";  // libx264's speed preset
    bool withSound = false;           // AAC (mp4, mov) or MP2 (mpeg), 48 kHz stereo, as long
    int displayRotation = 0;          // clockwise degrees a player turns the pictures by
    std::string subtitleLanguage;     // when set: a SubRip stream with one line, in this language
    bool indexFirst = false;          // MP4: the index before the media data, as for streaming
    Painter paint;                    // default: PaintNumberedFrame
};

struct SoundSpec {
    std::string container = "wav";
    std::string codec = "pcm_s16le";
    int rate = 44100;
    int channels = 2;
    int samples = 44100;
    bool variableBitRate = false;  // MP3: quality-based VBR, quiet first half and noisy second
    bool lengthHeader = true;      // MP3: the Xing header that gives the exact length
    bool coverPicture = false;     // MP3: a small PNG cover picture in the tags
};

// Both answer an empty text on success, else what failed.
std::string WriteVideo(const std::string& path, const VideoSpec& spec);
std::string WriteSound(const std::string& path, const SoundSpec& spec);

// The default painter: a moving gradient with the frame number in the top rows.
void PaintNumberedFrame(int index, uint8_t* luma, int stride, int width, int height);

// The frame number painted by PaintNumberedFrame, read from a decoded luma plane; -1 when the
// cells do not read clearly.
int ReadFrameNumber(const uint8_t* luma, int stride, int width, int height);

}  // namespace testmedia
