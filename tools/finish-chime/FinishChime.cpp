// finish-chime: writes the chime the program plays when an output is finished, a 16-bit mono PCM
// WAVE file of two bell-like notes (a rising fourth), each a struck tone with two overtones that
// fades out. Run by the build: finish-chime <file>.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "sonivar/WaveFile.h"

namespace {

constexpr std::uint32_t kRate = 44100;
constexpr double kNoteGap = 0.22;  // seconds between the two strikes
constexpr double kLength = 1.1;    // seconds in all

struct Note {
    double start;
    double frequency;
};

// One struck note at time t (seconds after its strike): a short attack, then an exponential
// decay; the overtones fade faster than the fundamental.
double Bell(double t, double frequency) {
    if (t < 0) return 0;
    const double attack = std::min(1.0, t / 0.004);
    const double phase = 2 * std::numbers::pi * frequency * t;
    return attack * (std::exp(-t * 4.5) * std::sin(phase) +
                     0.35 * std::exp(-t * 9.0) * std::sin(2.0 * phase) +
                     0.12 * std::exp(-t * 14.0) * std::sin(3.0 * phase));
}

std::vector<std::int16_t> Chime() {
    const Note notes[] = {{0.0, 880.0}, {kNoteGap, 1174.66}};
    const auto frames = static_cast<std::size_t>(kLength * kRate);
    std::vector<std::int16_t> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double value = 0;
        for (const Note& note : notes) value += Bell(t - note.start, note.frequency);
        // A short fade at the end so the file ends in silence.
        const double fade = std::min(1.0, (kLength - t) / 0.05);
        samples[i] = static_cast<std::int16_t>(std::lround(value * fade * 0.3 * 32767));
    }
    return samples;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: finish-chime <file.wav>\n");
        return 2;
    }
    const std::vector<std::int16_t> samples = Chime();
    std::string bytes =
        sonivar::PcmWaveHeader(static_cast<std::uint32_t>(samples.size() * 2), kRate, 1, 16);
    for (const std::int16_t sample : samples) {
        bytes.push_back(static_cast<char>(sample & 0xFF));
        bytes.push_back(static_cast<char>((sample >> 8) & 0xFF));
    }
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "finish-chime: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
