// CAudioMixer: makes the sound buffers of the engine's streams. For a span of frames of a stream's
// time line it reads each sound clip that plays there through a reader of its own, scales it by
// the clip's volume and fades at each frame, sums the clips in float and saturates the sum to
// 16-bit PCM (the sound library's conversion: rounded to the nearest, clipped). Where no clip
// plays the buffer is silent.
//
// Readers stay open while their clip goes on playing, so the file is read forward; a reader whose
// clip has not played for 2 s of the stream is closed. One stream owns a mixer and uses it on one
// thread at a time; it calls the media libraries, so never under the edit service's lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ClipSettings.h"
#include "SoundClipReader.h"
#include "base/media/StreamRecords.h"

// One sound clip as a stream plays it, copied from the clip for the buffer being made.
struct SoundVoice {
    ComPtr<IClip> clip;  // which clip: its reader is kept for the next buffer
    // The clip's media file, borrowed: a clip keeps its file for its life. (The file's count is
    // not interlocked, so the streams of other threads never count on it.)
    IAVFileResource* media = nullptr;
    LONGLONG position = 0;  // ms on the stream's time line
    LONGLONG trimIn = 0;
    LONGLONG trimOut = 0;
    AudioSettings audio;

    LONGLONG Length() const { return trimOut - trimIn; }
};

// Adds `frames` stereo frames of `source` to `sum`, each scaled by the voice's gain at its frame
// (`first` is the stream frame of the first one): volume / 100 x min(1, (t - p) / fade-in,
// (p + L - t) / fade-out), t the frame's time and p the voice's position, a fade of 0 none.
void AddWithGain(const float* source, int frames, std::int64_t first, const SoundVoice& voice,
                 float* sum);

class CAudioMixer {
public:
    CAudioMixer();

    // The sound of `voices` over stream frames [first, first + frames), frames at most one
    // buffer; a sample owned by the mixer, valid until its next call.
    MediaSample* Mix(const std::vector<SoundVoice>& voices, std::int64_t first, int frames);

private:
    struct OpenReader {
        ComPtr<IClip> clip;
        std::unique_ptr<CSoundClipReader> reader;
        std::int64_t idleFrames = 0;
        bool played = false;
    };

    void AddVoice(const SoundVoice& voice, std::int64_t first, int frames);
    CSoundClipReader& ReaderFor(const SoundVoice& voice);
    // Readers idle for 2 s of the stream are closed.
    void CloseIdleReaders(int frames);

    std::vector<OpenReader> m_readers;
    std::vector<float> m_sum;
    std::vector<float> m_voice;
    std::vector<std::int16_t> m_pcm;
    MediaSample m_sample{};
};
