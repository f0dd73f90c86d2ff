// CStreamDecoder: one stream of a media file read through its own input and decoded with FFmpeg
// (frame threads for video). The decoding streams pull frames from it, and reposition it at the
// key frame before a time to decode forward from there.
#pragma once

#include <string>

#include "MediaInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

class CStreamDecoder {
public:
    CStreamDecoder() = default;
    ~CStreamDecoder();
    CStreamDecoder(const CStreamDecoder&) = delete;
    CStreamDecoder& operator=(const CStreamDecoder&) = delete;

    // Opens `path` and the decoder of its chosen stream of `type` (video or audio). S_FALSE when
    // the file has no such stream.
    HRESULT Open(const std::string& path, AVMediaType type);

    const CMediaInput& Input() const { return m_input; }
    AVStream* Stream() const { return m_input.Format()->streams[m_streamIndex]; }
    int StreamIndex() const { return m_streamIndex; }
    AVCodecContext* Codec() const { return m_codec; }

    // The next decoded frame into `frame`: 0, AVERROR_EOF after the last one, or another error
    // when reading fails or too many packets in a row cannot be decoded.
    int ReceiveFrame(AVFrame* frame);

    // Repositions at the key frame at or before `timestamp` (in the stream's time base) and
    // forgets what the decoder held. False when the file cannot be positioned.
    bool SeekBefore(int64_t timestamp);

    // The time stamp of the key frame at or before `timestamp` from the file's index, or
    // AV_NOPTS_VALUE when the index does not tell.
    int64_t KeyFrameBefore(int64_t timestamp) const;

private:
    CMediaInput m_input;
    int m_streamIndex = -1;
    AVCodecContext* m_codec = nullptr;
    AVPacket* m_packet = nullptr;
    bool m_draining = false;
};
