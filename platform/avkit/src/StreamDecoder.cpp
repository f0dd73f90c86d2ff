/*
 * Feeds one stream's packets from the file to its FFmpeg decoder and hands out the frames.
 * ReceiveFrame sets m_draining when the input ends, after which no more packets are read;
 * SeekBefore clears it when it flushes the decoder. Open must have returned S_OK before either is
 * called.
 */
#include "StreamDecoder.h"

#include "base/com/Trace.h"
#include "win/codepage.h"

namespace {

// Packets that fail to decode are skipped; this many in a row end the stream.
constexpr int kMaxBadPacketsInARow = 64;

}  // namespace

CStreamDecoder::~CStreamDecoder() {
    // Both calls accept a null pointer inside, as left by an Open that stopped early.
    av_packet_free(&m_packet);
    avcodec_free_context(&m_codec);
}

HRESULT CStreamDecoder::Open(const std::string& path, AVMediaType type) {
    HRESULT hr = m_input.Open(path);
    if (FAILED(hr)) return hr;
    m_streamIndex =
        type == AVMEDIA_TYPE_VIDEO ? m_input.VideoStreamIndex() : m_input.AudioStreamIndex();
    if (m_streamIndex < 0) return S_FALSE;
    // Only the chosen stream's packets are wanted.
    for (unsigned index = 0; index < m_input.Format()->nb_streams; ++index)
        if (static_cast<int>(index) != m_streamIndex)
            m_input.Format()->streams[index]->discard = AVDISCARD_ALL;

    const AVCodecParameters* parameters = Stream()->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    m_codec = avcodec_alloc_context3(codec);
    m_packet = av_packet_alloc();
    if (!m_codec || !m_packet) return E_OUTOFMEMORY;
    int result = avcodec_parameters_to_context(m_codec, parameters);
    if (result >= 0) {
        // Tells the decoder the unit of the packets' time stamps; it has to be set before the
        // decoder is opened.
        m_codec->pkt_timebase = Stream()->time_base;
        if (type == AVMEDIA_TYPE_VIDEO) {
            m_codec->thread_count = 0;  // one per core
            m_codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        }
        result = avcodec_open2(m_codec, codec, nullptr);
    }
    if (result < 0) {
        TRACE_LINE(u"Cannot open the decoder of [%s]: %s", win::Utf8ToUtf16(path).c_str(),
                   win::Utf8ToUtf16(DescribeAvError(result)).c_str());
        return E_FAIL;
    }
    return S_OK;
}

int CStreamDecoder::ReceiveFrame(AVFrame* frame) {
    int badPackets = 0;
    for (;;) {
        int result = avcodec_receive_frame(m_codec, frame);
        // EAGAIN means the decoder needs another packet. A frame, the end or a decoding error goes
        // straight to the caller.
        if (result != AVERROR(EAGAIN)) return result;
        if (m_draining) return AVERROR_EOF;
        result = av_read_frame(m_input.Format(), m_packet);
        if (result < 0) {
            // End of the file, or a read error: hand out what the decoder still holds.
            avcodec_send_packet(m_codec, nullptr);
            m_draining = true;
            continue;
        }
        // A demuxer may still deliver packets of streams marked as discarded.
        if (m_packet->stream_index != m_streamIndex) {
            av_packet_unref(m_packet);
            continue;
        }
        result = avcodec_send_packet(m_codec, m_packet);
        av_packet_unref(m_packet);
        if (result < 0 && result != AVERROR(EAGAIN)) {
            // One accepted packet resets the count: 63 bad packets and then a good one go on,
            // while the 64th in a row returns its error.
            if (++badPackets >= kMaxBadPacketsInARow) return result;
        } else {
            badPackets = 0;
        }
    }
}

bool CStreamDecoder::SeekBefore(int64_t timestamp) {
    const int result =
        av_seek_frame(m_input.Format(), m_streamIndex, timestamp, AVSEEK_FLAG_BACKWARD);
    // Before the first key frame the backward search finds nothing: take the nearest one.
    if (result < 0 &&
        avformat_seek_file(m_input.Format(), m_streamIndex, INT64_MIN, timestamp, INT64_MAX, 0) < 0)
        return false;
    // Drops frames from the old position and lets a drained decoder accept packets again. A failed
    // seek returns earlier and leaves the decoder and m_draining as they were.
    avcodec_flush_buffers(m_codec);
    m_draining = false;
    return true;
}

int64_t CStreamDecoder::KeyFrameBefore(int64_t timestamp) const {
    // Only looks into the index, so neither the reading position nor the decoder changes.
    const AVIndexEntry* entry =
        avformat_index_get_entry_from_timestamp(Stream(), timestamp, AVSEEK_FLAG_BACKWARD);
    return entry ? entry->timestamp : AV_NOPTS_VALUE;
}
