/*
 * Turns a media file's 16-bit sound into 44100 Hz stereo floats through a buffer of converted
 * frames that Read empties and Pull refills. A read that does not continue at m_next goes through
 * Jump, which drops the buffer and the converter, seeks, and then skips or pads until the first
 * pending frame is the one asked for. Pull takes one source sample, has PrepareConverter fit the
 * converter to its rate and channels, and appends the result with Convert. Once m_ended is set and
 * the buffer is empty, Read fills the rest with silence.
 */
#include "SoundClipReader.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "SoundFormat.h"
#include "base/com/ModuleLoader.h"
#include "base/com/Trace.h"
#include "win/codepage.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace {

// libswresample's calls, from the library loaded at the first converter (with libavutil, which it
// needs), so that a process that converts no sound never maps FFmpeg's utility library and what
// that pulls in. All null when the library cannot be loaded.
struct SwresampleCalls {
    decltype(&swr_alloc_set_opts2) allocSetOpts2 = nullptr;
    decltype(&swr_set_matrix) setMatrix = nullptr;
    decltype(&swr_init) init = nullptr;
    decltype(&swr_get_out_samples) getOutSamples = nullptr;
    decltype(&swr_convert) convert = nullptr;
    decltype(&swr_free) free = nullptr;
    decltype(&av_channel_layout_default) layoutDefault = nullptr;
    decltype(&av_channel_layout_uninit) layoutUninit = nullptr;

    // A table with only some calls bound is never handed out, so this one pointer answers for all
    // of them.
    bool Loaded() const { return free != nullptr; }
};

SwresampleCalls LoadSwresample() {
    std::string error;
    const std::string path = std::string(ENGINOR_SWRESAMPLE_FOLDER) + "/libswresample.so." +
                             std::to_string(LIBSWRESAMPLE_VERSION_MAJOR);
    void* module = LoadModule(path, error);
    SwresampleCalls calls;
    // av_channel_layout_* are found in libavutil, which the library's handle reaches.
    const bool found = BindExport(module, "swr_alloc_set_opts2", calls.allocSetOpts2) &&
                       BindExport(module, "swr_set_matrix", calls.setMatrix) &&
                       BindExport(module, "swr_init", calls.init) &&
                       BindExport(module, "swr_get_out_samples", calls.getOutSamples) &&
                       BindExport(module, "swr_convert", calls.convert) &&
                       BindExport(module, "av_channel_layout_default", calls.layoutDefault) &&
                       BindExport(module, "av_channel_layout_uninit", calls.layoutUninit) &&
                       BindExport(module, "swr_free", calls.free);
    if (found) return calls;
    if (module) error = path + " lacks a call the sound conversion needs";
    TRACE_LINE(u"No sound conversion: %s", win::Utf8ToUtf16(error).c_str());
    return {};
}

// Loads on the first call; a load that failed is kept as the empty table and not tried again.
const SwresampleCalls& Swresample() {
    static const SwresampleCalls calls = LoadSwresample();
    return calls;
}

constexpr INT kLargestSourceRate = 768000;
constexpr INT kLargestSourceChannels = 64;

// Whether a sample of the source can be converted: 16-bit sound of a sane format whose filled
// size fits its buffer.
bool IsUsableSound(const MediaSample& sample) {
    const SoundBuffer& sound = sample.sound;
    return sample.kind == SAMPLE_KIND_AUDIO && sound.bits == 16 && sound.sampleRate > 0 &&
           sound.sampleRate <= kLargestSourceRate && sound.channels > 0 &&
           sound.channels <= kLargestSourceChannels && sound.length >= 0 &&
           sound.length <= sound.capacity && (sound.data || sound.length == 0);
}

// The sound stream of a media file; null when it has none or it cannot be opened.
ComPtr<IMediaStream> OpenSound(IAVFileResource* media) {
    ComPtr<IMediaStream> pictures, sound;
    if (!media || FAILED(media->CreateMediaStream(pictures.Put(), sound.Put())) || !sound)
        TRACE_LINE(u"No sound to read from the clip's file");
    return sound;
}

}  // namespace

// A reader without a sound stream starts as ended, so Read never reaches Pull, which uses m_source
// unchecked.
CSoundClipReader::CSoundClipReader(IAVFileResource* media) : m_source(OpenSound(media)) {
    m_ended = !m_source;
}

CSoundClipReader::~CSoundClipReader() {
    FreeConverter();
}

void CSoundClipReader::FreeConverter() {
    // Testing the pointer first keeps a reader that never converted from loading the library.
    // swr_free also nulls m_converter, so calling this again does nothing.
    if (m_converter) Swresample().free(&m_converter);
}

std::int64_t CSoundClipReader::PendingFrames() const {
    // Both terms count floats, not frames: 3528 floats with a start of 1764 leave 882 frames.
    return static_cast<std::int64_t>((m_pending.size() - m_pendingStart) / kSoundChannels);
}

void CSoundClipReader::Read(std::int64_t from, int frames, float* out) {
    if (from != m_next) Jump(from);
    int written = 0;
    while (written < frames) {
        // Pending frames are used up before m_ended is looked at, because the Pull that marks the
        // end may also add the converter's last frames. A Pull may add nothing while the converter
        // fills, hence the loop.
        if (PendingFrames() == 0) {
            if (m_ended) break;
            Pull();
            continue;
        }
        const int taken =
            static_cast<int>(std::min<std::int64_t>(PendingFrames(), frames - written));
        std::memcpy(out + std::size_t(written) * kSoundChannels, m_pending.data() + m_pendingStart,
                    std::size_t(taken) * kSoundChannels * sizeof(float));
        m_pendingStart += std::size_t(taken) * kSoundChannels;
        written += taken;
    }
    std::fill(out + std::size_t(written) * kSoundChannels,
              out + std::size_t(frames) * kSoundChannels, 0.0f);
    // Frames of silence count too, so reads that go on past the end stay continuous and do not
    // seek each time.
    m_next = from + frames;
}

void CSoundClipReader::Jump(std::int64_t from) {
    m_pending.clear();
    m_pendingStart = 0;
    FreeConverter();  // what it held belongs to the old place
    m_next = from;
    // Set before the early returns, so that a missing source or a failed seek leaves the reader
    // giving silence.
    m_ended = true;
    if (!m_source) return;
    const double reached = m_source->Seek(static_cast<double>(from) / kSoundRate, 0);
    // Written as a negation so that a NaN counts as a failed seek too.
    if (!(reached >= 0.0)) return;  // past the end of the source
    m_ended = false;
    const std::int64_t at = std::llround(reached * kSoundRate);
    // For frame 44100, a seek that lands at 0.98 s (frame 43218) has 882 frames dropped; one that
    // lands at 1.01 s (frame 44541) gets 441 frames of silence in front, so the sound keeps its
    // place in time.
    if (at < from)
        Skip(from - at);
    else
        m_pending.assign(std::size_t(at - from) * kSoundChannels, 0.0f);
}

void CSoundClipReader::Skip(std::int64_t frames) {
    while (frames > 0) {
        if (PendingFrames() == 0) {
            // When the source ends first, the rest of the skip is given up and the reads that
            // follow are silent.
            if (m_ended) return;
            Pull();
            continue;
        }
        const std::int64_t dropped = std::min(PendingFrames(), frames);
        m_pendingStart += std::size_t(dropped) * kSoundChannels;
        frames -= dropped;
    }
}

void CSoundClipReader::Pull() {
    const MediaSample* sample = m_source->GetSample();
    if (!sample || !IsUsableSound(*sample) ||
        !PrepareConverter(sample->sound.sampleRate, sample->sound.channels)) {
        if (sample) TRACE_LINE(u"The clip's sound stream gave a sample that cannot be converted");
        if (m_converter) Convert(nullptr, 0);  // the converter's last frames
        m_ended = true;
        return;
    }
    const SoundBuffer& sound = sample->sound;
    // Two bytes per channel: 4096 bytes of stereo are 1024 frames. Bytes short of a whole frame
    // are left out.
    const int frames = sound.length / (sound.channels * 2);
    const std::uint8_t* input = sound.data;
    Convert(&input, frames);
    m_source->Next();  // the next GetSample tells whether the source goes on
}

bool CSoundClipReader::PrepareConverter(INT rate, INT channels) {
    // The converter is kept while the format stays the same, since it carries samples over from
    // one buffer to the next.
    if (m_converter && rate == m_sourceRate && channels == m_sourceChannels) return true;
    FreeConverter();
    const SwresampleCalls& swr = Swresample();
    if (!swr.Loaded()) return false;
    AVChannelLayout input{};
    swr.layoutDefault(&input, channels);
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    bool made = swr.allocSetOpts2(&m_converter, &stereo, AV_SAMPLE_FMT_FLT, kSoundRate, &input,
                                  AV_SAMPLE_FMT_S16, rate, 0, nullptr) >= 0;
    swr.layoutUninit(&input);
    // A mono source plays at full level on both sides (the default mix would lower it by 3 dB).
    static const double kMonoToBoth[] = {1.0, 1.0};
    // The matrix has to be set before swr_init. With a single input and a stride of 1, its two
    // entries are the shares of the left and right outputs.
    if (made && channels == 1) made = swr.setMatrix(m_converter, kMonoToBoth, 1) >= 0;
    if (!made || swr.init(m_converter) < 0) {
        FreeConverter();
        return false;
    }
    m_sourceRate = rate;
    m_sourceChannels = channels;
    return true;
}

void CSoundClipReader::Convert(const std::uint8_t* const* input, int frames) {
    const SwresampleCalls& swr = Swresample();
    // An upper bound that includes what the converter still holds; the buffer grows by it and is
    // cut back to the real count below.
    const int capacity = swr.getOutSamples(m_converter, frames);
    if (capacity <= 0) return;
    if (m_pendingStart > 0) {  // the frames read leave the buffer before it grows
        m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(m_pendingStart));
        m_pendingStart = 0;
    }
    const std::size_t kept = m_pending.size();
    m_pending.resize(kept + std::size_t(capacity) * kSoundChannels);
    // Taken after the resize, which may move the vector's storage.
    auto* output = reinterpret_cast<std::uint8_t*>(m_pending.data() + kept);
    const int converted = swr.convert(m_converter, &output, capacity,
                                      const_cast<const std::uint8_t**>(input), frames);
    // A negative result is an error and counts as no frames, which leaves the pending sound as it
    // was.
    m_pending.resize(kept + std::size_t(std::max(converted, 0)) * kSoundChannels);
}
