/*
 * Turns a requested time into a converted picture: the stream is opened on first use, a sample is
 * found by stepping or by a seek, and it is converted only if its stamp differs from the current
 * picture's. That stamp, m_time, ties the steps together, as it both chooses between stepping and
 * seeking and shows when the picture can be reused.
 */
#include "VideoFrameReader.h"

#include <algorithm>

namespace {

constexpr LONGLONG kReadForwardSpan = 20'000'000;  // 2 s in 100-ns units

}  // namespace

bool VideoFrameReader::Open() {
    if (m_stream) return true;
    if (m_failed || !m_media) return false;
    ComPtr<IMediaStream> stream;
    if (FAILED(m_media->CreateMediaStream(stream.Put(), nullptr)) || !stream) {
        // A failed open is remembered, so later calls return at once without trying the file
        // again.
        m_failed = true;
        return false;
    }
    ComPtr<IStreamInfo> info;
    if (SUCCEEDED(stream->GetStreamInfo(info.Put())) && info) {
        m_lengthSeconds = info->GetLength();
        if (const VideoInfo* video = info->GetVideoInfo()) m_rate = video->FrameRate;
    }
    m_stream = stream;
    return true;
}

double VideoFrameReader::FrameRate() {
    Open();
    return m_rate;
}

PixImage* VideoFrameReader::FrameAt(LONGLONG ms) {
    if (!Open()) return nullptr;
    const LONGLONG target = std::max<LONGLONG>(0, ms) * 10'000;
    // From a frame at 1 s, a request for 3 s is read forward, while 3.001 s or 0.999 s seeks.
    const bool onward = m_time >= 0 && target >= m_time && target - m_time <= kReadForwardSpan;
    MediaSample* sample = onward ? ReadForwardTo(target) : SeekTo(target);
    if (sample && sample->time != m_time && !TakeSample(sample)) return nullptr;
    return m_picture ? m_picture.get() : nullptr;
}

MediaSample* VideoFrameReader::ReadForwardTo(LONGLONG target) {
    MediaSample* sample = m_stream->GetSample();
    // A sample is passed once the target reaches its midpoint: with time 0 and duration 400,000,
    // target 199,999 keeps it and 200,000 moves on.
    while (sample && sample->time + std::max(sample->duration, 1) / 2 <= target) {
        const LONGLONG before = sample->time;
        if (!m_stream->Next() || !(sample = m_stream->GetSample())) {
            // The end: the last frame is the one before.
            return before == m_time ? nullptr : SeekTo(before);
        }
    }
    return sample;
}

MediaSample* VideoFrameReader::SeekTo(LONGLONG target) {
    double seconds = static_cast<double>(target) / 1.0e7;
    if (m_lengthSeconds > 0.0 && seconds >= m_lengthSeconds) {
        const double lastFrame = m_rate > 0.0 ? 1.0 / m_rate : 0.04;
        seconds = std::max(0.0, m_lengthSeconds - lastFrame);
    }
    if (m_stream->Seek(seconds, 0) < 0.0) return nullptr;
    return m_stream->GetSample();
}

bool VideoFrameReader::TakeSample(const MediaSample* sample) {
    if (sample->kind != SAMPLE_KIND_VIDEO || sample->planar.layout != SAMPLE_LAYOUT_PLANAR)
        return false;
    const PlanarFrame& frame = sample->planar;
    if (!m_picture) m_picture.reset(PixCreate());
    const bool sized = m_picture && PixWidth(m_picture.get()) == frame.width &&
                       PixHeight(m_picture.get()) == frame.height;
    if (!m_picture || (!sized && !PixSetSize(m_picture.get(), frame.width, frame.height, 32)) ||
        !PixFromYuv420(m_picture.get(), frame.y, frame.yStride, frame.u, frame.uStride, frame.v,
                       frame.vStride)) {
        m_picture.reset();
        return false;
    }
    // Stamp and serial move only after the conversion has succeeded, so a refused sample does not
    // count as a new frame.
    m_time = sample->time;
    ++m_serial;
    return true;
}
