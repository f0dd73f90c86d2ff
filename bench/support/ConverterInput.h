// What the benchmarks of the object factory's converter share: encoder parameter records as the
// parameter check leaves them, camera-like photos as the converter's video input, and a wait for
// the end of a run.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>

#include "TestStream.h"
#include "base/com/ComPtr.h"
#include "factorion/ConverterInterfaces.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace bench {

// A four-character code ("H264", "AVC ") as the record holds it.
DWORD FourCC(const char* text);

// `params` corrected by the object factory's parameter check, as the converter gets it.
TEncParams CheckedRecord(TEncParams params);

// Four camera-like photos as planar 4:2:0 frames of width x height at `rate`, presented cycled as
// `frames` frames.
ComPtr<CTestStream> PhotoFrames(INT width, INT height, double rate, INT frames);

// A converter's end: give Callback and the object to SetCallback, then Wait.
struct ConverterEnd {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    bool failed = false;

    static INT Callback(void* user, INT kind, INT code, void* data);
    // Blocks until the run finished or failed; true when it finished.
    bool Wait();
};

// The object factory's converter set up as the program's wrapper sets it up, without its
// stages: the container and the video part of `record`, its audio part when `audio` is given,
// the output file, the inputs, and `end` as its callback. Null when it cannot be made.
ComPtr<IMediaConverter> BareConverter(const TEncParams& record, const std::filesystem::path& output,
                                      IMediaStream* video, IMediaStream* audio, ConverterEnd& end);

// The encoder alone, the anchor the converter is measured against: libavcodec's `encoder` opened
// with the settings the converter's writer gives `record`, at rateNumerator/rateDenominator frames
// a second, fed planar 4:2:0 frames; its packets are dropped.
class BareEncoder {
public:
    BareEncoder(const TEncParams& record, const char* encoder, int rateNumerator,
                int rateDenominator);
    ~BareEncoder();
    BareEncoder(const BareEncoder&) = delete;
    BareEncoder& operator=(const BareEncoder&) = delete;

    bool Opened() const { return m_opened; }
    // Encodes `planes` as the next frame; null drains the encoder.
    void Encode(const PlanarFrame* planes);

private:
    AVCodecContext* m_context = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    std::int64_t m_next = 0;
    bool m_opened = false;
};

}  // namespace bench
