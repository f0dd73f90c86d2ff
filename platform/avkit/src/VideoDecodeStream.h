// CVideoDecodeStream: the decoding stream of a media file's video (IMediaStream). It gives each
// frame as a planar YUV 4:2:0 MediaSample at the picture's shown size (turned upright when the
// file says the camera was held sideways), in studio range, stamped in 100-ns units on the
// file's time line with the frame's duration. Position is the frame number at the stream's frame
// rate; Seek lands on the frame nearest the time asked, decoding forward from the key frame before
// it. The sample belongs to the stream and changes with its next call. Its planes are the
// decoder's own when they are laid out as a sample's planes must be (rows as wide as the picture,
// spare bytes after each plane), else a copy in one block (Y, V, U, spare bytes). One thread at a
// time.
#pragma once

#include <string>
#include <vector>

#include "DecodeStream.h"
#include "base/media/StreamRecords.h"

struct SwsContext;

class CVideoDecodeStream : public CDecodeStream {
public:
    CVideoDecodeStream() = default;
    ~CVideoDecodeStream() override;

    // Opens the file's video. S_FALSE when the file has none.
    HRESULT Open(const std::string& path);

    double Seek(double seconds, INT flag) override;
    MediaSample* GetSample() override;
    INT Next() override;
    double Position() override;

protected:
    StreamDesc Describe() const override;

private:
    bool EnsureStarted();
    // Decodes the following frame into the current one; false (and at the end) when none is left.
    bool DecodeNext();
    // Repositions at a key frame at or before `target` (stream time base) and decodes it.
    bool RestartBefore(int64_t target);
    bool DecodeToKeyFrame();
    // Decodes forward until the frame nearest `target` (stream time base).
    bool DecodeForwardTo(int64_t target);
    int64_t FrameDuration(const AVFrame* frame) const;  // stream time base
    bool FillSample();
    bool ConvertInto(uint8_t* const planes[3], const int strides[3], int width, int height);

    AVFrame* m_frame = nullptr;  // the current frame
    AVFrame* m_next = nullptr;   // decoding target, swapped in when a frame arrives
    int64_t m_framePts = 0;      // the current frame's time stamp
    bool m_started = false;
    bool m_atEnd = false;
    bool m_sampleReady = false;
    double m_frameRate = 0.0;
    double m_startSeconds = 0.0;  // the first frame's time: frame numbers count from it
    int m_quarterTurns = 0;
    int m_width = 0;  // shown size
    int m_height = 0;
    std::vector<uint8_t> m_buffer;   // the sample's planes
    std::vector<uint8_t> m_upright;  // converted planes before they are turned
    MediaSample m_sample{};
    SwsContext* m_scaler = nullptr;
};
