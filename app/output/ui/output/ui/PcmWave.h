// TPcmWave: the samples of a 16-bit PCM WAVE file, as the finish chime is stored: read from the
// file's bytes, checking every chunk size against the data that is really there.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <vector>

struct TPcmWave {
    int SampleRate = 0;
    int Channels = 0;
    // Interleaved samples, whole frames only.
    std::vector<std::int16_t> Samples;

    std::size_t Frames() const { return Channels > 0 ? Samples.size() / Channels : 0; }
};

// Reads a RIFF/WAVE file of 16-bit PCM (1 or 2 channels, 8000 to 192000 frames a second); false
// for anything else, a truncated file or more than kMaxPcmWaveBytes of samples.
bool ReadPcmWave(const QByteArray& bytes, TPcmWave& wave);
inline constexpr std::size_t kMaxPcmWaveBytes = 16u << 20;
