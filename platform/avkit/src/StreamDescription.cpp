/*
 * Turns what libavformat knows about an opened file into lengths, shown picture sizes and
 * StreamDesc records. Lengths are measured first, for the whole set of streams, and the caller
 * passes the right one to the Describe functions. Those fill a common part, then the video or
 * audio part, so both kinds share names, bit rate and start time. No state is kept between calls.
 */
#include "StreamDescription.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "base/com/FixedText.h"
#include "base/media/MediaInfoRecords.h"
#include "win/codepage.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/display.h>
}

namespace {

constexpr int kSampleBits = 16;  // the decoding streams give 16-bit sound

// Negative values become 0 and values too large for an INT become the largest INT, so a bit rate
// or frame count cannot wrap round to a negative number.
INT ClampToInt(int64_t value) {
    return static_cast<INT>(std::clamp<int64_t>(value, 0, std::numeric_limits<INT>::max()));
}

// True also when there is no length at all. MeasureStreamLengths then scans packets where it can,
// and MeasureMediaLength ignores the container's figure.
bool LengthIsEstimated(const AVFormatContext* format) {
    return format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE ||
           format->duration == AV_NOPTS_VALUE;
}

// Lengths from the time stamps of every packet of the file, read through a second input so that
// the caller's reading position is kept.
std::vector<double> LengthsFromPackets(const CMediaInput& input) {
    const unsigned count = input.Format()->nb_streams;
    std::vector<double> lengths(count, 0.0);
    CMediaInput scan;
    // On failure the zeros are returned as they are, and a length of 0 later becomes
    // CAPS_LENGTH_UNKNOWN. The stream counts must agree because results are matched by index.
    if (FAILED(scan.Open(input.Path())) || scan.Format()->nb_streams != count) return lengths;
    std::vector<int64_t> first(count, AV_NOPTS_VALUE);
    std::vector<int64_t> end(count, AV_NOPTS_VALUE);
    AVPacket* packet = av_packet_alloc();
    // A read error ends the loop just as the end of the file does, so a damaged file is measured
    // up to the damage.
    while (packet && av_read_frame(scan.Format(), packet) >= 0) {
        const auto index = static_cast<unsigned>(packet->stream_index);
        const int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        // Some demuxers add streams while reading, so an index can lie past the vectors sized at
        // the start.
        if (index < count && time != AV_NOPTS_VALUE) {
            // Packets come in decoding order, so the smallest start and largest end are kept, not
            // the first and last seen. Stamps 0, 3, 1, 2 with duration 1 give 0 and 4.
            if (first[index] == AV_NOPTS_VALUE || time < first[index]) first[index] = time;
            const int64_t packetEnd = time + std::max<int64_t>(packet->duration, 0);
            if (end[index] == AV_NOPTS_VALUE || packetEnd > end[index]) end[index] = packetEnd;
        }
        // av_read_frame hands over a new reference each time; without this the packet data would
        // leak.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    for (unsigned index = 0; index < count; ++index) {
        // A stream without a single stamped packet keeps length 0. For the others `end` was set
        // together with `first`.
        if (first[index] == AV_NOPTS_VALUE) continue;
        const AVRational base = scan.Format()->streams[index]->time_base;
        lengths[index] = static_cast<double>(end[index] - first[index]) * av_q2d(base);
    }
    return lengths;
}

void StoreUtf8(const char* text, WCHAR* field, std::size_t capacity) {
    StoreFixedText(win::Utf8ToUtf16(text ? text : ""), field, capacity);
}

void NameAfterCodec(const AVStream* stream, StreamDesc& desc) {
    const AVCodecDescriptor* codec = avcodec_descriptor_get(stream->codecpar->codec_id);
    StoreUtf8(codec ? codec->name : "", desc.Name, std::size(desc.Name));
    StoreUtf8(codec ? codec->long_name : "", desc.Description, std::size(desc.Description));
}

INT CapabilityFlags(const CMediaInput& input, double length) {
    INT flags = 0;
    if (!input.CanSeek()) flags |= CAPS_CANNOT_SEEK;
    // Written as a negation so that NaN counts as unknown too.
    if (!(length > 0.0)) flags |= CAPS_LENGTH_UNKNOWN;
    return flags;
}

StreamDesc CommonDescription(const CMediaInput& input, int streamIndex, INT type, double length) {
    const AVStream* stream = input.Format()->streams[streamIndex];
    StreamDesc desc{};
    desc.StreamType = type;
    desc.StreamID = streamIndex;
    desc.FourCC = StreamFourCC(stream);
    NameAfterCodec(stream, desc);
    desc.StreamLength = length;
    desc.Bitrate = ClampToInt(stream->codecpar->bit_rate);
    // ptsStart is in 100-ns units: a start at 0.5 s gives 5000000.
    if (stream->start_time != AV_NOPTS_VALUE)
        desc.ptsStart = llround(input.SecondsOf(streamIndex, stream->start_time) * 1e7);
    return desc;
}

}  // namespace

std::vector<double> MeasureStreamLengths(const CMediaInput& input) {
    const AVFormatContext* format = input.Format();
    // The scan opens the path a second time, which a pipe cannot serve. Such input goes on below
    // and may get the estimated length.
    if (LengthIsEstimated(format) && input.CanSeek()) return LengthsFromPackets(input);
    std::vector<double> lengths;
    for (unsigned index = 0; index < format->nb_streams; ++index) {
        const AVStream* stream = format->streams[index];
        double length = 0.0;
        // The stream's own length comes first: 270000 ticks of 1/90000 s are 3.0 s. Failing that
        // the whole file's length stands in, and 0 when neither is known.
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            length = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
        else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
            length = static_cast<double>(format->duration) / AV_TIME_BASE;
        lengths.push_back(length);
    }
    return lengths;
}

double MeasureMediaLength(const CMediaInput& input, const std::vector<double>& streamLengths) {
    const AVFormatContext* format = input.Format();
    if (!LengthIsEstimated(format) && format->duration > 0)
        return static_cast<double>(format->duration) / AV_TIME_BASE;
    double longest = 0.0;
    for (double length : streamLengths) longest = std::max(longest, length);
    return longest;
}

int DisplayQuarterTurns(const AVStream* stream) {
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (!matrix) return 0;
    const double counterClockwise =
        av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    // A matrix that cannot be inverted gives NaN, which lround could not turn into a meaningful
    // number.
    if (std::isnan(counterClockwise)) return 0;
    // FFmpeg's angle is counter-clockwise, hence the minus sign: -90 degrees becomes 1 turn and 90
    // becomes -1.
    const long turns = std::lround(-counterClockwise / 90.0);
    // The remainder of a negative number is negative in C++, so 4 is added: -1 becomes 3.
    return static_cast<int>(((turns % 4) + 4) % 4);
}

void ShownPictureSize(const AVStream* stream, int* width, int* height) {
    const bool sideways = DisplayQuarterTurns(stream) % 2 == 1;
    *width = sideways ? stream->codecpar->height : stream->codecpar->width;
    *height = sideways ? stream->codecpar->width : stream->codecpar->height;
}

INT StreamFourCC(const AVStream* stream) {
    const AVCodecParameters* parameters = stream->codecpar;
    if (parameters->codec_tag != 0) return static_cast<INT>(parameters->codec_tag);
    // Searched in order, video tags before audio tags; the null entry ends the list.
    const AVCodecTag* const tables[] = {avformat_get_riff_video_tags(),
                                        avformat_get_riff_audio_tags(), nullptr};
    return static_cast<INT>(av_codec_get_tag(tables, parameters->codec_id));
}

StreamDesc DescribeVideoStream(const CMediaInput& input, int streamIndex, double length) {
    AVStream* stream = input.Format()->streams[streamIndex];
    StreamDesc desc = CommonDescription(input, streamIndex, STREAM_TYPE_VIDEO, length);
    VideoInfo& video = desc.VideoInfo;
    ShownPictureSize(stream, &video.Width, &video.Height);
    const AVRational rate = av_guess_frame_rate(input.Format(), stream, nullptr);
    video.FrameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
    // The container's count is preferred. Otherwise 3.0 s at 25 frames a second gives 75, and an
    // unknown rate or length gives 0.
    video.TotalFrame = stream->nb_frames > 0 ? ClampToInt(stream->nb_frames)
                                             : ClampToInt(llround(length * video.FrameRate));
    const AVRational pixelAspect = stream->codecpar->sample_aspect_ratio;
    if (pixelAspect.num > 0 && pixelAspect.den > 0 && video.Width > 0 && video.Height > 0) {
        const bool sideways = DisplayQuarterTurns(stream) % 2 == 1;
        // Width and Height are already the shown ones, so for a sideways picture the pixel shape
        // must be swapped too. A 720x576 picture with 16:15 pixels gives 11520:8640, reduced to
        // 4:3; turned sideways it is 8640:11520, or 3:4. The products are 64-bit to avoid
        // overflow.
        int64_t across = int64_t{video.Width} * (sideways ? pixelAspect.den : pixelAspect.num);
        int64_t down = int64_t{video.Height} * (sideways ? pixelAspect.num : pixelAspect.den);
        av_reduce(&video.xratio, &video.yratio, across, down, 1 << 16);
    }
    video.Compression = MKTAG('Y', 'V', '1', '2');
    // Describes the decoded samples, not the stored codec: 8 bits of luma per pixel plus two
    // quarter-size chroma planes, 8 + 2 + 2.
    video.BitsDepth = 12;
    video.CapsFlag = CapabilityFlags(input, length);
    return desc;
}

StreamDesc DescribeAudioStream(const CMediaInput& input, int streamIndex, double length) {
    const AVStream* stream = input.Format()->streams[streamIndex];
    StreamDesc desc = CommonDescription(input, streamIndex, STREAM_TYPE_AUDIO, length);
    AudioInfo& audio = desc.AudioInfo;
    audio.SampleRate = stream->codecpar->sample_rate;
    audio.Channels = stream->codecpar->ch_layout.nb_channels;
    audio.Bitspersample = kSampleBits;
    // Multiplied in 64 bits and then clamped: 48000 * 2 * 16 / 8 is 192000.
    audio.Bytespersecond = ClampToInt(int64_t{audio.SampleRate} * audio.Channels * kSampleBits / 8);
    audio.Length = length;
    audio.CapsFlag = CapabilityFlags(input, length);
    return desc;
}
