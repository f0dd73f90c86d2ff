// CMediaInput: one media file opened with FFmpeg's demuxer, for the probe and for each decoding
// stream (every stream reads through its own input, so video and sound can be pulled apart).
// Opening refuses what would make the stand-in allocate without bound or misbehave: pictures
// larger than kMaxPictureSide or kMaxPicturePixels, files without a decodable video or audio
// stream. Every refusal writes one trace line.
#pragma once

#include <string>

#include "win/comlite.h"

extern "C" {
#include <libavformat/avformat.h>
}

inline constexpr int kMaxPictureSide = 16384;
inline constexpr long long kMaxPicturePixels = 8192LL * 8192LL;

class CMediaInput {
public:
    CMediaInput() = default;
    ~CMediaInput();
    CMediaInput(const CMediaInput&) = delete;
    CMediaInput& operator=(const CMediaInput&) = delete;

    // Opens `path` (UTF-8) and reads its stream parameters.
    HRESULT Open(const std::string& path);

    AVFormatContext* Format() const { return m_format; }
    const std::string& Path() const { return m_path; }

    // The decodable video stream the file is shown by (cover pictures of sound files do not
    // count), or -1; the same for sound.
    int VideoStreamIndex() const { return m_videoIndex; }
    int AudioStreamIndex() const { return m_audioIndex; }

    // The zero of the file's time line, in AV_TIME_BASE units: the container's start time, so that
    // the times of its video and sound streams stay in step.
    int64_t Zero() const { return m_zero; }
    // A stream time stamp as seconds on the file's time line.
    double SecondsOf(int streamIndex, int64_t timestamp) const;
    // Seconds on the file's time line as a time stamp of a stream.
    int64_t TimestampOf(int streamIndex, double seconds) const;

    // Whether the file can be positioned at will (a plain file, not a pipe).
    bool CanSeek() const;

private:
    std::string m_path;
    AVFormatContext* m_format = nullptr;
    int m_videoIndex = -1;
    int m_audioIndex = -1;
    int64_t m_zero = 0;
};

// FFmpeg's error text for a result code.
std::string DescribeAvError(int code);
