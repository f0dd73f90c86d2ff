/*
 * Opens a file with FFmpeg's demuxer, refuses oversized pictures, chooses one video and one sound
 * stream, and converts between stream time stamps and seconds. Open has to succeed before the
 * conversions or CanSeek are called, since they use m_format unchecked. Both conversions shift by
 * the same m_zero, which keeps the file's streams in step.
 */
#include "MediaInput.h"

#include <cmath>

#include "base/com/Trace.h"
#include "win/codepage.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

bool HasSanePictureSize(const AVCodecParameters* parameters) {
    // Widened so that the product below cannot overflow an int. A 16384 x 4096 picture has exactly
    // the 67108864 pixels allowed and passes, 16384 x 4097 does not. A size of zero passes as
    // well, because sound streams have none.
    const long long width = parameters->width;
    const long long height = parameters->height;
    if (width < 0 || height < 0) return false;
    return width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

bool AllPictureSizesSane(const AVFormatContext* format) {
    for (unsigned index = 0; index < format->nb_streams; ++index)
        if (!HasSanePictureSize(format->streams[index]->codecpar)) return false;
    return true;
}

bool IsDecodable(const AVStream* stream) {
    return avcodec_find_decoder(stream->codecpar->codec_id) != nullptr;
}

// FFmpeg presents cover art as a video stream too, so the disposition flag is what keeps it from
// being chosen.
bool IsMovingVideo(const AVStream* stream) {
    return stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
           !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) && stream->codecpar->width > 0 &&
           stream->codecpar->height > 0 && IsDecodable(stream);
}

bool IsSound(const AVStream* stream) {
    return stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO &&
           stream->codecpar->sample_rate > 0 && stream->codecpar->ch_layout.nb_channels > 0 &&
           IsDecodable(stream);
}

// FFmpeg's own choice among the streams that pass `accept`, else the first that passes, else -1.
int ChooseStream(AVFormatContext* format, AVMediaType type, bool (*accept)(const AVStream*)) {
    // FFmpeg's pick can still fail `accept`, for example when it is a cover picture; the scan in
    // file order then decides. A negative result is an error code, not an index.
    const int best = av_find_best_stream(format, type, -1, -1, nullptr, 0);
    if (best >= 0 && accept(format->streams[best])) return best;
    for (unsigned index = 0; index < format->nb_streams; ++index)
        if (accept(format->streams[index])) return static_cast<int>(index);
    return -1;
}

std::u16string Wide(const std::string& text) {
    return win::Utf8ToUtf16(text);
}

}  // namespace

std::string DescribeAvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

CMediaInput::~CMediaInput() {
    // Accepts a null context, which is what m_format holds when Open was never called or could not
    // open the file.
    avformat_close_input(&m_format);
}

HRESULT CMediaInput::Open(const std::string& path) {
    m_path = path;
    int result = avformat_open_input(&m_format, path.c_str(), nullptr, nullptr);
    if (result < 0) {
        TRACE_LINE(u"Cannot open media file [%s]: %s", Wide(path).c_str(),
                   Wide(DescribeAvError(result)).c_str());
        return E_FAIL;
    }
    // Checked before and after reading stream data: the container's header must not make the
    // stream analysis allocate pictures of any size it claims.
    if (!AllPictureSizesSane(m_format)) {
        TRACE_LINE(u"Media file [%s] claims an impossible picture size", Wide(path).c_str());
        return E_INVALIDARG;
    }
    result = avformat_find_stream_info(m_format, nullptr);
    if (result < 0) {
        TRACE_LINE(u"Cannot read the streams of media file [%s]: %s", Wide(path).c_str(),
                   Wide(DescribeAvError(result)).c_str());
        return E_FAIL;
    }
    if (!AllPictureSizesSane(m_format)) {
        TRACE_LINE(u"Media file [%s] claims an impossible picture size", Wide(path).c_str());
        return E_INVALIDARG;
    }
    m_videoIndex = ChooseStream(m_format, AVMEDIA_TYPE_VIDEO, IsMovingVideo);
    m_audioIndex = ChooseStream(m_format, AVMEDIA_TYPE_AUDIO, IsSound);
    if (m_videoIndex < 0 && m_audioIndex < 0) {
        TRACE_LINE(u"Media file [%s] has no video or sound that can be decoded",
                   Wide(path).c_str());
        return E_FAIL;
    }
    // Some containers give no start time; their time line then begins at time stamp 0.
    m_zero = m_format->start_time != AV_NOPTS_VALUE ? m_format->start_time : 0;
    return S_OK;
}

double CMediaInput::SecondsOf(int streamIndex, int64_t timestamp) const {
    const AVStream* stream = m_format->streams[streamIndex];
    // With a time base of 1/90000 and m_zero at 1000000 (one second), zero is 90000, so time stamp
    // 180000 gives 1.0 second.
    const int64_t zero = av_rescale_q(m_zero, AV_TIME_BASE_Q, stream->time_base);
    return static_cast<double>(timestamp - zero) * av_q2d(stream->time_base);
}

int64_t CMediaInput::TimestampOf(int streamIndex, double seconds) const {
    const AVStream* stream = m_format->streams[streamIndex];
    const int64_t zero = av_rescale_q(m_zero, AV_TIME_BASE_Q, stream->time_base);
    // Rounds to the nearest tick, undoing SecondsOf: in a 1/90000 time base with zero at 90000,
    // 1.0 second gives 180000 again.
    return zero + std::llround(seconds / av_q2d(stream->time_base));
}

bool CMediaInput::CanSeek() const {
    return m_format->pb && (m_format->pb->seekable & AVIO_SEEKABLE_NORMAL);
}
