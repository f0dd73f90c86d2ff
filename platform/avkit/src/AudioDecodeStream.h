// CAudioDecodeStream: the decoding stream of a media file's sound (IMediaStream). Each sample is
// one decoded buffer as interleaved 16-bit PCM at the file's own rate and channel count, stamped
// in 100-ns units on the file's time line. Position is the time of the current buffer in seconds;
// Seek is exact to the sample (the first buffer after a seek starts at the time asked). The
// sample belongs to the stream and changes with its next call. One thread at a time.
#pragma once

#include <string>
#include <vector>

#include "DecodeStream.h"
#include "base/media/StreamRecords.h"

struct SwrContext;

class CAudioDecodeStream : public CDecodeStream {
public:
    CAudioDecodeStream() = default;
    ~CAudioDecodeStream() override;

    // Opens the file's sound. S_FALSE when the file has none.
    HRESULT Open(const std::string& path);

    double Seek(double seconds, INT flag) override;
    MediaSample* GetSample() override;
    INT Next() override;
    double Position() override;

protected:
    StreamDesc Describe() const override;

private:
    bool EnsureStarted();
    // Decodes the next buffer, leaving out every sample before `from` (a sample number on the
    // file's time line; -1 keeps all). False (and at the end) when no sound is left.
    bool DecodeNext(int64_t from = -1);
    bool Convert(const AVFrame* frame, int skipped);
    bool PrepareResampler(const AVFrame* frame);
    int64_t SampleNumberOf(int64_t timestamp) const;

    AVFrame* m_frame = nullptr;
    SwrContext* m_resampler = nullptr;
    AVSampleFormat m_resamplerFormat = AV_SAMPLE_FMT_NONE;
    int m_rate = 0;
    int m_channels = 0;
    int64_t m_position = 0;      // first sample of the current buffer
    int64_t m_nextPosition = 0;  // first sample after it
    bool m_positionKnown = false;
    bool m_started = false;
    bool m_atEnd = false;
    std::vector<uint8_t> m_buffer;
    MediaSample m_sample{};
};
