/*
 * Gathers what a media file tells of itself into plain records and hands them over in a new
 * CMediaInfo. ProbeMediaFile opens the input, measures the stream lengths, describes the container
 * and the streams, and links the arrays into the program record last. The records, and the arrays
 * they point to, live in one local ProbedMedia that lasts until the function returns.
 */
#include "MediaProbe.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <new>
#include <vector>

#include "MediaInput.h"
#include "StreamDescription.h"
#include "base/com/FixedText.h"
#include "base/media/MediaInfo.h"
#include "win/codepage.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

// A record and the arrays it points to.
struct ProbedMedia {
    MediaInfoRecord record{};
    ProgramInfoRecord program{};
    std::vector<StreamDesc> video;
    std::vector<StreamDesc> audio;
    std::vector<SubPicStreamRecord> subPictures;

    // Must run after the last stream was added: a vector that grows moves its elements and would
    // leave these pointers dangling. The record also points at `program` in this same object, so a
    // linked ProbedMedia must not be copied or moved.
    void Link() {
        program.VideoStreamCount = static_cast<INT>(video.size());
        program.VideoStreams = video.empty() ? nullptr : video.data();
        program.AudioStreamCount = static_cast<INT>(audio.size());
        program.AudioStreams = audio.empty() ? nullptr : audio.data();
        program.SubPicStreamCount = static_cast<INT>(subPictures.size());
        program.SubPicStreams = subPictures.empty() ? nullptr : subPictures.data();
        record.ProgramCount = 1;
        record.ProgramInfos = &program;
    }
};

// The first four letters of the demuxer's name, padded with spaces ("mov ", "mp3 ", "wav ").
UINT ContainerFourCC(const AVInputFormat* format) {
    char code[4] = {' ', ' ', ' ', ' '};
    // FFmpeg joins alternative names with commas, so "mov,mp4,m4a" stops after three letters and
    // gives "mov ", while "matroska,webm" is cut to "matr".
    for (int index = 0; index < 4 && format->name[index] && format->name[index] != ','; ++index)
        code[index] = format->name[index];
    return MKTAG(code[0], code[1], code[2], code[3]);
}

INT ScanType(const AVCodecParameters* video) {
    // The field named first decides: TB counts as top field first, BT as bottom field first.
    switch (video->field_order) {
        case AV_FIELD_PROGRESSIVE:
            return SCAN_TYPE_PROGRESSIVE;
        case AV_FIELD_TT:
        case AV_FIELD_TB:
            return SCAN_TYPE_TOP_FIELD_FIRST;
        case AV_FIELD_BB:
        case AV_FIELD_BT:
            return SCAN_TYPE_BOTTOM_FIELD_FIRST;
        default:
            return SCAN_TYPE_UNKNOWN;
    }
}

SubPicStreamRecord DescribeSubPicStream(const AVStream* stream, int streamIndex) {
    SubPicStreamRecord subPicture{};
    const AVCodecDescriptor* codec = avcodec_descriptor_get(stream->codecpar->codec_id);
    // A codec without a descriptor counts as a bitmap, and its description below stays empty.
    subPicture.SPType =
        codec && (codec->props & AV_CODEC_PROP_TEXT_SUB) ? SUBPIC_TYPE_TEXT : SUBPIC_TYPE_BITMAP;
    subPicture.StreamID = streamIndex;
    subPicture.FourCC = StreamFourCC(stream);
    const AVDictionaryEntry* language = av_dict_get(stream->metadata, "language", nullptr, 0);
    StoreFixedText(win::Utf8ToUtf16(language ? language->value : ""), subPicture.szLang,
                   std::size(subPicture.szLang));
    StoreFixedText(win::Utf8ToUtf16(codec && codec->long_name ? codec->long_name : ""),
                   subPicture.Description, std::size(subPicture.Description));
    return subPicture;
}

void DescribeStreams(const CMediaInput& input, const std::vector<double>& lengths,
                     ProbedMedia& media) {
    const AVFormatContext* format = input.Format();
    for (unsigned index = 0; index < format->nb_streams; ++index) {
        const int streamIndex = static_cast<int>(index);
        const AVStream* stream = format->streams[index];
        // Of the video streams only the chosen one is listed, so cover pictures and further videos
        // are left out. Sound streams are listed whenever they have a sample rate, even if no
        // decoder exists for them.
        if (streamIndex == input.VideoStreamIndex())
            media.video.push_back(DescribeVideoStream(input, streamIndex, lengths[index]));
        else if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO &&
                 stream->codecpar->sample_rate > 0)
            media.audio.push_back(DescribeAudioStream(input, streamIndex, lengths[index]));
        else if (stream->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE)
            media.subPictures.push_back(DescribeSubPicStream(stream, streamIndex));
    }
    // The stream FFmpeg would decode first leads its kind's list.
    const auto leadWith = [](std::vector<StreamDesc>& list, int streamIndex) {
        const auto chosen = std::find_if(list.begin(), list.end(), [&](const StreamDesc& desc) {
            return desc.StreamID == streamIndex;
        });
        // Rotating brings the chosen entry to the front and keeps the others in order: streams 1,
        // 2, 3 with 3 chosen become 3, 1, 2. Swapping would give 3, 2, 1.
        if (chosen != list.end()) std::rotate(list.begin(), chosen, chosen + 1);
    };
    leadWith(media.audio, input.AudioStreamIndex());
}

void DescribeContainer(const CMediaInput& input, const std::vector<double>& lengths,
                       ProbedMedia& media) {
    const AVFormatContext* format = input.Format();
    MediaInfoRecord& record = media.record;
    record.FourCC = ContainerFourCC(format->iformat);
    StoreFixedText(win::Utf8ToUtf16(input.Path()), record.FileName, std::size(record.FileName));
    StoreFixedText(win::Utf8ToUtf16(format->iformat->long_name ? format->iformat->long_name : ""),
                   record.Description, std::size(record.Description));
    record.MediaLength = MeasureMediaLength(input, lengths);
    // The 64-bit rate is limited before the cast: 3000000000 is stored as 2147483647 instead of
    // turning negative, and a negative rate becomes 0.
    record.Bitrate =
        static_cast<INT>(std::clamp<int64_t>(format->bit_rate, 0, std::numeric_limits<INT>::max()));
    // Without a video stream AVScanType keeps the zero it got from the record's initialization.
    if (input.VideoStreamIndex() >= 0)
        record.AVScanType = ScanType(format->streams[input.VideoStreamIndex()]->codecpar);

    ProgramInfoRecord& program = media.program;
    program.Number = 1;
    // The record always describes one program, so only the container's first program lends its ID;
    // containers without programs get 0.
    program.ID = format->nb_programs > 0 ? format->programs[0]->id : 0;
    program.MediaLength = record.MediaLength;
    program.Bitrate = record.Bitrate;
    // One of the two indexes is valid here, because CMediaInput::Open fails when both are -1.
    program.TimeStampReferenceStreamID =
        input.VideoStreamIndex() >= 0 ? input.VideoStreamIndex() : input.AudioStreamIndex();
}

}  // namespace

HRESULT ProbeMediaFile(const std::string& path, IMediaInfo** info) {
    *info = nullptr;
    CMediaInput input;
    HRESULT hr = input.Open(path);
    if (FAILED(hr)) return hr;
    // Holds one length for each stream of the container, under the stream's index, which is how
    // DescribeStreams looks them up.
    const std::vector<double> lengths = MeasureStreamLengths(input);
    ProbedMedia media;
    DescribeContainer(input, lengths, media);
    DescribeStreams(input, lengths, media);
    media.Link();

    auto* object = new (std::nothrow) CMediaInfo;
    if (!object) return E_OUTOFMEMORY;
    // This reference keeps the object alive through SetRecord and the query. The release below
    // gives it back, so on success the caller holds the only reference, and on failure none is
    // left.
    object->NonDelegatingAddRef();
    hr = object->SetRecord(&media.record);
    if (SUCCEEDED(hr))
        hr = object->NonDelegatingQueryInterface(IID_IMediaInfo, reinterpret_cast<void**>(info));
    object->NonDelegatingRelease();
    return hr;
}
