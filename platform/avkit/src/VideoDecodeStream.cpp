#include "VideoDecodeStream.h"

#include <cmath>
#include <cstdint>

#include "PlaneRotation.h"
#include "StreamDescription.h"
#include "base/com/Trace.h"
#include "base/media/PlanarFrameBuffer.h"
#include "win/codepage.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr AVRational kHundredNanoseconds{1, 10000000};
// After a reposition, frames before the first key frame are dropped, up to this many.
constexpr int kMaxFramesBeforeKeyFrame = 600;
// Repositions tried, each further back, when a container lands after the time asked.
constexpr int kMaxRepositions = 6;

bool IsFullRange(const AVFrame* frame) {
    return frame->color_range == AVCOL_RANGE_JPEG || frame->format == AV_PIX_FMT_YUVJ420P ||
           frame->format == AV_PIX_FMT_YUVJ422P || frame->format == AV_PIX_FMT_YUVJ444P;
}

int Half(int size) {
    return (size + 1) / 2;
}

// Whether at least the spare bytes a frame's consumer may read past a plane follow `end` inside
// one of the frame's buffers.
bool HasSpareBytesAfter(const AVFrame* frame, const uint8_t* end) {
    const auto address = reinterpret_cast<std::uintptr_t>(end);
    for (const AVBufferRef* buffer : frame->buf) {
        if (!buffer) continue;
        const auto first = reinterpret_cast<std::uintptr_t>(buffer->data);
        const std::uintptr_t last = first + buffer->size;
        if (address < first || address > last) continue;
        return last - address >= SAMPLE_SPARE_BYTES;
    }
    return false;
}

// Whether the decoder's own planes can be handed out as they are: studio-range 4:2:0 at the
// sample's size, rows exactly as wide as the picture, and spare bytes after every plane.
bool CanLendPlanes(const AVFrame* frame, int width, int height) {
    if (frame->format != AV_PIX_FMT_YUV420P || IsFullRange(frame) || frame->width != width ||
        frame->height != height)
        return false;
    if (frame->linesize[0] != width || frame->linesize[1] != Half(width) ||
        frame->linesize[2] != Half(width))
        return false;
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? height : Half(height);
        if (!HasSpareBytesAfter(frame,
                                frame->data[plane] + std::ptrdiff_t(frame->linesize[plane]) * rows))
            return false;
    }
    return true;
}

}  // namespace

CVideoDecodeStream::~CVideoDecodeStream() {
    sws_freeContext(m_scaler);
    av_frame_free(&m_frame);
    av_frame_free(&m_next);
}

HRESULT CVideoDecodeStream::Open(const std::string& path) {
    const HRESULT hr = OpenDecoder(path, AVMEDIA_TYPE_VIDEO);
    if (hr != S_OK) return hr;
    AVStream* stream = m_decoder.Stream();
    m_quarterTurns = DisplayQuarterTurns(stream);
    ShownPictureSize(stream, &m_width, &m_height);
    const AVRational rate = av_guess_frame_rate(m_decoder.Input().Format(), stream, nullptr);
    m_frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
    if (stream->start_time != AV_NOPTS_VALUE)
        m_startSeconds = m_decoder.Input().SecondsOf(m_decoder.StreamIndex(), stream->start_time);
    m_frame = av_frame_alloc();
    m_next = av_frame_alloc();
    if (!m_frame || !m_next) return E_OUTOFMEMORY;

    LayOutBlackPlanarFrame(m_width, m_height, m_buffer, m_sample);
    m_sample.time = m_sample.time2 = SAMPLE_TIME_UNSET;
    return S_OK;
}

StreamDesc CVideoDecodeStream::Describe() const {
    return DescribeVideoStream(m_decoder.Input(), m_decoder.StreamIndex(), m_length);
}

bool CVideoDecodeStream::EnsureStarted() {
    if (!m_started) DecodeNext();
    return !m_atEnd;
}

bool CVideoDecodeStream::DecodeNext() {
    const int64_t previousEnd = m_started ? m_framePts + FrameDuration(m_frame) : AV_NOPTS_VALUE;
    m_started = true;
    const int result = m_decoder.ReceiveFrame(m_next);
    if (result < 0) {
        if (result != AVERROR_EOF)
            TRACE_LINE(u"Decoding [%s] stopped: %s",
                       win::Utf8ToUtf16(m_decoder.Input().Path()).c_str(),
                       win::Utf8ToUtf16(DescribeAvError(result)).c_str());
        m_atEnd = true;
        return false;
    }
    av_frame_unref(m_frame);
    av_frame_move_ref(m_frame, m_next);
    const int64_t pts = m_frame->best_effort_timestamp;
    if (pts != AV_NOPTS_VALUE)
        m_framePts = pts;
    else if (previousEnd != AV_NOPTS_VALUE)
        m_framePts = previousEnd;
    m_atEnd = false;
    m_sampleReady = false;
    return true;
}

int64_t CVideoDecodeStream::FrameDuration(const AVFrame* frame) const {
    if (frame && frame->pkt_duration > 0) return frame->pkt_duration;
    const AVRational base = m_decoder.Stream()->time_base;
    return std::max<int64_t>(1, std::llround(1.0 / (m_frameRate * av_q2d(base))));
}

bool CVideoDecodeStream::DecodeForwardTo(int64_t target) {
    // The frame nearest the target is the first whose middle lies past it.
    while (m_framePts + FrameDuration(m_frame) / 2 <= target) {
        if (DecodeNext()) continue;
        // Past the last frame: the last one still counts while the target lies inside it.
        if (target >= m_framePts + FrameDuration(m_frame)) return false;
        m_atEnd = false;
        return true;
    }
    return true;
}

bool CVideoDecodeStream::DecodeToKeyFrame() {
    for (int skipped = 0;; ++skipped) {
        if (!DecodeNext()) return false;
        if (m_frame->key_frame || skipped >= kMaxFramesBeforeKeyFrame) return true;
    }
}

bool CVideoDecodeStream::RestartBefore(int64_t target) {
    // Containers without a key-frame index (MPEG program streams) may land after the target or
    // between key frames: step further back until a key frame at or before the target decodes.
    const double second = 1.0 / av_q2d(m_decoder.Stream()->time_base);
    int64_t from = target;
    int64_t previousLanding = AV_NOPTS_VALUE;
    for (int attempt = 0; attempt < kMaxRepositions; ++attempt) {
        if (!m_decoder.SeekBefore(from)) return false;
        m_started = false;
        m_atEnd = false;
        // No key frame between the landing point and the end also means: further back.
        if (DecodeToKeyFrame()) {
            if (m_framePts <= target || m_framePts == previousLanding) return true;
            previousLanding = m_framePts;
        }
        from = target - static_cast<int64_t>(second * (1 << attempt));
    }
    return m_started && !m_atEnd;
}

double CVideoDecodeStream::Seek(double seconds, INT) {
    if (!(seconds >= 0.0)) seconds = 0.0;
    if (m_length > 0.0 && seconds >= m_length) return -1.0;
    const int index = m_decoder.StreamIndex();
    const int64_t target = m_decoder.Input().TimestampOf(index, seconds);

    // Decoding on from the current frame is enough when no key frame lies between it and the
    // target; otherwise start again from the key frame before the target.
    const int64_t keyFrame = m_decoder.KeyFrameBefore(target);
    const bool onward = m_started && !m_atEnd && m_framePts <= target &&
                        keyFrame != AV_NOPTS_VALUE && keyFrame <= m_framePts;
    if (!onward && !RestartBefore(target)) {
        m_atEnd = true;
        return -1.0;
    }
    if (!DecodeForwardTo(target)) {
        m_atEnd = true;
        return -1.0;
    }
    return m_decoder.Input().SecondsOf(index, m_framePts);
}

MediaSample* CVideoDecodeStream::GetSample() {
    if (!EnsureStarted()) return nullptr;
    if (!m_sampleReady && !FillSample()) return nullptr;
    return &m_sample;
}

INT CVideoDecodeStream::Next() {
    if (!EnsureStarted()) return 0;
    return DecodeNext() ? 1 : 0;
}

double CVideoDecodeStream::Position() {
    if (!m_started) return 0.0;
    const double seconds = m_decoder.Input().SecondsOf(m_decoder.StreamIndex(), m_framePts);
    return std::round((seconds - m_startSeconds) * m_frameRate) + (m_atEnd ? 1.0 : 0.0);
}

bool CVideoDecodeStream::FillSample() {
    PlanarFrame& planar = m_sample.planar;
    const std::size_t lumaSize = std::size_t(m_width) * m_height;
    const std::size_t chromaSize = std::size_t(Half(m_width)) * Half(m_height);
    uint8_t* const planes[3] = {m_buffer.data(), m_buffer.data() + lumaSize + chromaSize,
                                m_buffer.data() + lumaSize};
    const int strides[3] = {planar.yStride, planar.uStride, planar.vStride};
    planar.y = planes[0];
    planar.u = planes[1];
    planar.v = planes[2];
    if (m_quarterTurns == 0 && CanLendPlanes(m_frame, m_width, m_height)) {
        // Saves copying every frame; the frame stays referenced until the next call.
        planar.y = m_frame->data[0];
        planar.u = m_frame->data[1];
        planar.v = m_frame->data[2];
    } else if (m_quarterTurns == 0) {
        if (!ConvertInto(planes, strides, m_width, m_height)) return false;
    } else {
        // Converted at the stored size first, then turned into the sample's planes.
        const bool sideways = m_quarterTurns % 2 == 1;
        const int width = sideways ? m_height : m_width;
        const int height = sideways ? m_width : m_height;
        const std::size_t lumaSize = std::size_t(width) * height;
        const std::size_t chromaSize = std::size_t(Half(width)) * Half(height);
        m_upright.resize(lumaSize + 2 * chromaSize);
        uint8_t* const stored[3] = {m_upright.data(), m_upright.data() + lumaSize,
                                    m_upright.data() + lumaSize + chromaSize};
        const int storedStrides[3] = {width, Half(width), Half(width)};
        if (!ConvertInto(stored, storedStrides, width, height)) return false;
        RotatePlane(stored[0], storedStrides[0], width, height, planes[0], strides[0],
                    m_quarterTurns);
        for (int plane = 1; plane < 3; ++plane)
            RotatePlane(stored[plane], storedStrides[plane], Half(width), Half(height),
                        planes[plane], strides[plane], m_quarterTurns);
    }
    const AVRational base = m_decoder.Stream()->time_base;
    const int64_t zero = av_rescale_q(m_decoder.Input().Zero(), AV_TIME_BASE_Q, base);
    m_sample.time = av_rescale_q(m_framePts - zero, base, kHundredNanoseconds);
    m_sample.time2 = m_sample.time;
    m_sample.duration =
        static_cast<INT>(av_rescale_q(FrameDuration(m_frame), base, kHundredNanoseconds));
    m_sampleReady = true;
    return true;
}

bool CVideoDecodeStream::ConvertInto(uint8_t* const planes[3], const int strides[3], int width,
                                     int height) {
    const AVFrame* frame = m_frame;
    const bool plain = frame->format == AV_PIX_FMT_YUV420P && !IsFullRange(frame) &&
                       frame->width == width && frame->height == height;
    if (plain) {
        av_image_copy_plane(planes[0], strides[0], frame->data[0], frame->linesize[0], width,
                            height);
        for (int plane = 1; plane < 3; ++plane)
            av_image_copy_plane(planes[plane], strides[plane], frame->data[plane],
                                frame->linesize[plane], Half(width), Half(height));
        return true;
    }
    m_scaler = sws_getCachedContext(m_scaler, frame->width, frame->height,
                                    static_cast<AVPixelFormat>(frame->format), width, height,
                                    AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_scaler) return false;
    // Full-range sources (phone and camera JPEG-style video) are brought into studio range.
    int* inverseTable = nullptr;
    int* table = nullptr;
    int sourceRange = 0, targetRange = 0, brightness = 0, contrast = 0, saturation = 0;
    if (sws_getColorspaceDetails(m_scaler, &inverseTable, &sourceRange, &table, &targetRange,
                                 &brightness, &contrast, &saturation) >= 0)
        sws_setColorspaceDetails(m_scaler, inverseTable, IsFullRange(frame) ? 1 : 0, table, 0,
                                 brightness, contrast, saturation);
    uint8_t* targets[4] = {planes[0], planes[1], planes[2], nullptr};
    int targetStrides[4] = {strides[0], strides[1], strides[2], 0};
    return sws_scale(m_scaler, frame->data, frame->linesize, 0, frame->height, targets,
                     targetStrides) > 0;
}
