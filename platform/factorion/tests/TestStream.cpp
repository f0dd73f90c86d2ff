/*
 * Builds video and sound streams in memory and plays them back through IMediaStream. The three
 * factories fill the description first, then generate each sample's bytes and pass them to Add,
 * which keeps the bytes, points the sample at them and stamps its time. Playback is a single index
 * that Seek and Next move and that GetSample and Position read. The index counts frames for video
 * and whole buffers for sound, and UnitsPerSecond converts between it and time.
 */
#include "TestStream.h"

#include <cmath>

#include "base/com/Guid.h"
#include "base/media/StreamInfo.h"

namespace {

// Sample times count units of 100 nanoseconds.
constexpr double kTicksPerSecond = 10000000.0;

// The time is computed from the index, not by adding up durations, so rounding errors don't
// accumulate: at 30 frames per second each duration is 333333, yet frame 3 starts at exactly
// 1000000.
void Stamp(MediaSample& sample, std::size_t index, double unitsPerSecond) {
    sample.time = static_cast<LONGLONG>(std::llround(index * kTicksPerSecond / unitsPerSecond));
    sample.time2 = sample.time;
    sample.duration = static_cast<INT>(std::llround(kTicksPerSecond / unitsPerSecond));
}

}  // namespace

ComPtr<CTestStream> CTestStream::Planar(INT width, INT height, INT count, double frameRate,
                                        const std::function<Yuv(INT, INT, INT)>& paint) {
    ComPtr<CTestStream> stream(new CTestStream());
    StreamDesc& desc = stream->m_desc;
    desc.StreamType = STREAM_TYPE_VIDEO;
    desc.VideoInfo = {width, height, frameRate, count, 0, 0, 0, 12, 0};
    desc.StreamLength = count / frameRate;
    // Rounded up so that an odd last column or row still has chroma: a 5 x 3 frame has 3 x 2
    // chroma planes and takes 15 + 6 + 6 bytes.
    const INT chromaWidth = (width + 1) / 2;
    const INT chromaHeight = (height + 1) / 2;
    const std::size_t lumaBytes = static_cast<std::size_t>(width) * height;
    const std::size_t chromaBytes = static_cast<std::size_t>(chromaWidth) * chromaHeight;
    for (INT frame = 0; frame < count; ++frame) {
        std::vector<BYTE> data(lumaBytes + 2 * chromaBytes);
        BYTE* u = data.data() + lumaBytes;
        BYTE* v = u + chromaBytes;
        for (INT y = 0; y < height; ++y)
            for (INT x = 0; x < width; ++x) {
                const Yuv pixel = paint(frame, x, y);
                data[static_cast<std::size_t>(y) * width + x] = pixel.y;
                // Only pixels with even x and y supply chroma, though paint is called for every
                // pixel. In a row 5 wide, x = 4 fills the third chroma value.
                if (x % 2 || y % 2) continue;
                u[y / 2 * chromaWidth + x / 2] = pixel.u;
                v[y / 2 * chromaWidth + x / 2] = pixel.v;
            }
        MediaSample sample{};
        sample.kind = SAMPLE_KIND_VIDEO;
        // The plane pointers stay null here because Add sets them once the bytes are in their
        // final place.
        sample.planar = {SAMPLE_LAYOUT_PLANAR,
                         SAMPLE_PLANAR_FORMAT,
                         nullptr,
                         nullptr,
                         nullptr,
                         nullptr,
                         width,
                         height,
                         width,
                         chromaWidth,
                         chromaWidth,
                         0};
        stream->Add(std::move(data), sample);
    }
    return stream;
}

ComPtr<CTestStream> CTestStream::Bitmap(INT width, INT height, INT count, double frameRate,
                                        const std::function<std::uint32_t(INT, INT, INT)>& paint) {
    ComPtr<CTestStream> stream(new CTestStream());
    StreamDesc& desc = stream->m_desc;
    desc.StreamType = STREAM_TYPE_VIDEO;
    desc.VideoInfo = {width, height, frameRate, count, 0, 0, 0, 32, 0};
    for (INT frame = 0; frame < count; ++frame) {
        std::vector<BYTE> data(static_cast<std::size_t>(width) * height * 4);
        for (INT y = 0; y < height; ++y)
            for (INT x = 0; x < width; ++x) {
                const std::uint32_t pixel = paint(frame, x, y);
                // Rows are stored bottom-up, so y = 0 lands in the last row of the buffer. Four
                // bytes a pixel keep rows aligned without padding.
                BYTE* at = data.data() + (static_cast<std::size_t>(height - 1 - y) * width + x) * 4;
                // The lowest byte goes first whatever the machine's byte order, so 0xAARRGGBB is
                // stored as B, G, R, A.
                for (int byte = 0; byte < 4; ++byte) at[byte] = BYTE(pixel >> (8 * byte));
            }
        MediaSample sample{};
        sample.kind = SAMPLE_KIND_VIDEO;
        sample.bitmap.layout = SAMPLE_LAYOUT_BITMAP;
        sample.bitmap.header.biSize = sizeof(BITMAPINFOHEADER);
        sample.bitmap.header.biWidth = width;
        // A positive height marks the rows as bottom-up, matching the order they were written in.
        sample.bitmap.header.biHeight = height;
        sample.bitmap.header.biPlanes = 1;
        sample.bitmap.header.biBitCount = 32;
        stream->Add(std::move(data), sample);
    }
    return stream;
}

ComPtr<CTestStream> CTestStream::Sound(INT sampleRate, INT channels, INT frames, INT count,
                                       const std::function<std::int16_t(INT, INT)>& value) {
    ComPtr<CTestStream> stream(new CTestStream());
    StreamDesc& desc = stream->m_desc;
    desc.StreamType = STREAM_TYPE_AUDIO;
    // Must be set before AudioInfo, which copies it on the next line.
    desc.StreamLength = static_cast<double>(frames) * count / sampleRate;
    desc.AudioInfo = {sampleRate, channels, 16, sampleRate * channels * 2, desc.StreamLength, 0, 0};
    for (INT buffer = 0; buffer < count; ++buffer) {
        std::vector<BYTE> data(static_cast<std::size_t>(frames) * channels * 2);
        auto* values = reinterpret_cast<std::int16_t*>(data.data());
        // Values are interleaved by channel, and the frame number runs on across buffers: with 480
        // frames each, buffer 2 starts at frame 960, so a generated wave has no break between
        // buffers.
        for (INT frame = 0; frame < frames; ++frame)
            for (INT channel = 0; channel < channels; ++channel)
                values[frame * channels + channel] = value(buffer * frames + frame, channel);
        MediaSample sample{};
        sample.kind = SAMPLE_KIND_AUDIO;
        sample.sound = {sampleRate,
                        channels,
                        16,
                        nullptr,
                        static_cast<INT>(data.size()),
                        static_cast<INT>(data.size())};
        stream->Add(std::move(data), sample);
    }
    return stream;
}

CTestStream::~CTestStream() = default;

// The bytes are stored before the pointers are taken, and the sample before Stamp runs, because
// UnitsPerSecond reads the first stored sample's length for sound.
void CTestStream::Add(std::vector<BYTE> data, const MediaSample& sample) {
    m_data.push_back(std::move(data));
    m_samples.push_back(sample);
    MediaSample& added = m_samples.back();
    BYTE* bytes = m_data.back().data();
    if (added.kind == SAMPLE_KIND_AUDIO) {
        added.sound.data = bytes;
    } else if (added.planar.layout == SAMPLE_LAYOUT_PLANAR) {
        added.planar.y = bytes;
        added.planar.u = bytes + static_cast<std::size_t>(added.planar.width) * added.planar.height;
        added.planar.v = added.planar.u + static_cast<std::size_t>(added.planar.uStride) *
                                              ((added.planar.height + 1) / 2);
    } else {
        added.bitmap.pixels = bytes;
    }
    // Every vector was moved, not copied: the earlier samples' pointers still hold.
    Stamp(added, m_samples.size() - 1, UnitsPerSecond());
}

// Makes no new samples: GetSample wraps the index over the stored ones. With 3 frames made at 25
// per second, RepeatTo(100) describes a 4 second stream in which index 7 shows frame 1.
void CTestStream::RepeatTo(std::size_t count) {
    m_length = count;
    m_desc.VideoInfo.TotalFrame = static_cast<INT>(count);
    m_desc.StreamLength = count / UnitsPerSecond();
}

// For sound this is buffers per second, taken from the first buffer's size: 1920 bytes of 16-bit
// stereo are 480 frames, so 48000 Hz gives 100. The other buffers are taken to be equally long.
double CTestStream::UnitsPerSecond() const {
    if (m_desc.StreamType == STREAM_TYPE_AUDIO && !m_samples.empty())
        return static_cast<double>(m_desc.AudioInfo.SampleRate) /
               (m_samples.front().sound.length / (2 * m_desc.AudioInfo.Channels));
    return m_desc.VideoInfo.FrameRate;
}

HRESULT CTestStream::QueryInterface(REFIID iid, void** out) {
    return AnswerQueryInterface(iid, out, {{IID_IMediaStream, static_cast<IMediaStream*>(this)}});
}

HRESULT CTestStream::GetStreamInfo(IStreamInfo** info) {
    // A null target is refused before anything is created.
    if (!info) return E_INVALIDARG;
    ComPtr<CStreamInfo> description(new CStreamInfo());
    description->SetStreamDesc(&m_desc);
    // The caller gets its own reference here, which keeps the description alive after the local
    // pointer lets go.
    return description->QueryInterface(IID_IStreamInfo, reinterpret_cast<void**>(info));
}

HRESULT CTestStream::SetFormat(INT format) {
    // Recorded before the answer, so a test can also see an offer that was refused.
    m_offeredFormat = format;
    return m_acceptsFormats ? S_OK : E_NOTIMPL;
}

// Rounds to the nearest index: at 25 frames per second, 0.05 s is 1.25 and gives frame 1. Success
// returns the time asked for, not the frame's own start.
double CTestStream::Seek(double seconds, INT) {
    const auto index = static_cast<std::size_t>(std::llround(seconds * UnitsPerSecond()));
    // The sign is tested on seconds because a slightly negative time would round to index 0. A
    // failed seek leaves the position unchanged.
    if (seconds < 0.0 || index >= Size()) return -1.0;
    m_index = index;
    return seconds;
}

MediaSample* CTestStream::GetSample() {
    if (m_index >= Size()) return nullptr;
    MediaSample& sample = m_samples[m_index % m_samples.size()];
    // One stored sample stands for several indexes when repeating, so it is stamped again on each
    // request. This changes the stored sample itself: with 3 made, asking for index 4 overwrites
    // the time given for index 1.
    if (m_length) Stamp(sample, m_index, UnitsPerSecond());
    if (!m_oneBuffer || sample.planar.layout != SAMPLE_LAYOUT_PLANAR) return &sample;
    const std::vector<BYTE>& data = m_data[m_index % m_samples.size()];
    m_served.assign(data.begin(), data.end());  // the buffer stays where it is: same size
    m_servedSample = sample;
    PlanarFrame& planar = m_servedSample.planar;
    // The copied sample still points into the stored bytes, so each plane is moved to the same
    // offset in the served buffer. This needs the stored plane pointers to lie within that
    // sample's own data.
    for (BYTE** plane : {&planar.y, &planar.u, &planar.v})
        *plane = m_served.data() + (*plane - data.data());
    return &m_servedSample;
}

// The index stops at Size, where GetSample returns null, and further calls keep returning 0.
// Reading starts at index 0, so the first sample is fetched before the first Next; three samples
// give 1, 1, 0.
INT CTestStream::Next() {
    if (m_index < Size()) ++m_index;
    return m_index < Size() ? 1 : 0;
}

// Sound reports seconds and video reports the frame index: at 100 buffers per second, buffer 50 is
// 0.5, while video frame 50 is 50.
double CTestStream::Position() {
    if (m_desc.StreamType == STREAM_TYPE_AUDIO)
        return static_cast<double>(m_index) / UnitsPerSecond();
    return static_cast<double>(m_index);
}
