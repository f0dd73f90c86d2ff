// Video for the benchmarks that decode: a camera-like scene to encode, and FFmpeg's own decoding
// loop as the anchor beside them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

struct AVFrame;

namespace bench {

// What a camera films: a detailed scene `width` x `height` panning slowly by `panPerFrame` pixels a
// frame over `frames` frames, with fresh sensor noise in every frame (its detail and noise decide
// the decoder's work). Paint has the shape of testmedia::Painter.
class PanningScene {
public:
    PanningScene(int width, int height, int frames, int panPerFrame);
    void Paint(int index, std::uint8_t* luma, int stride, int width, int height) const;

private:
    int m_width;
    int m_panPerFrame;
    std::vector<std::uint8_t> m_luma;
    std::vector<std::int8_t> m_noise;
};

// The decoding loop of FFmpeg's own examples over the file's best video stream: read packets, send
// those of the video stream, receive every frame, then drain the decoder, with one decoding thread
// per core. Answers the frames decoded, or -1 when the file does not open.
std::int64_t DecodeEveryFrame(const std::filesystem::path& file);
// The same loop, handing each decoded frame to `take` in order.
std::int64_t DecodeEveryFrame(const std::filesystem::path& file,
                              const std::function<void(const AVFrame&)>& take);

}  // namespace bench
