#include "Music.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace themeart {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kMajorScale[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr double kBeatsPerBar = 4;
constexpr std::size_t kControlStep = 16;  // samples, about a third of a millisecond

// A small deterministic generator for the composer's choices.
class Choices {
public:
    explicit Choices(std::uint32_t seed) : m_state(seed * 2654435761u + 1013904223u) {}
    double Next() {
        m_state = m_state * 1664525u + 1013904223u;
        return (m_state >> 8) / double(1u << 24);
    }
    int Below(int n) { return std::min(n - 1, static_cast<int>(Next() * n)); }

private:
    std::uint32_t m_state;
};

// The MIDI note of a scale degree (any integer: 7 is the tonic an octave up).
int NoteOfDegree(int tonic, int degree) {
    const int octave = degree >= 0 ? degree / 7 : -((6 - degree) / 7);
    return tonic + 12 * octave + kMajorScale[degree - 7 * octave];
}

double Frequency(double note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12);
}

// One cycle of a waveform made of harmonics, peak 1, read with linear interpolation.
class Wavetable {
public:
    Wavetable(std::initializer_list<double> harmonics) : m_samples(kSize) {
        for (int i = 0; i < kSize; ++i) {
            double value = 0;
            int n = 1;
            for (double amplitude : harmonics)
                value += amplitude * std::sin(2 * kPi * n++ * i / kSize);
            m_samples[i] = value;
        }
        const double peak = std::max(1e-9, *std::max_element(m_samples.begin(), m_samples.end()));
        for (double& sample : m_samples) sample /= peak;
    }
    double At(double phase) const {
        const double position = (phase - std::floor(phase)) * kSize;
        const int index = static_cast<int>(position) % kSize;
        const double t = position - std::floor(position);
        return m_samples[index] + (m_samples[(index + 1) % kSize] - m_samples[index]) * t;
    }

private:
    static constexpr int kSize = 4096;
    std::vector<double> m_samples;
};

// Attack, decay to the sustain level, and release after the note's length, all in seconds; the
// attack follows a quarter sine so that no note starts with a click.
struct Envelope {
    double attack, decay, sustain, release;
    double At(double t, double length) const {
        const double held = std::min(t, length);
        double level = held < attack           ? std::sin(held / attack * kPi / 2)
                       : held < attack + decay ? 1 - (1 - sustain) * (held - attack) / decay
                                               : sustain;
        if (t > length) level *= std::max(0.0, 1 - (t - length) / release);
        return level;
    }
};

struct Instrument {
    const Wavetable& wave;
    Envelope envelope;
    double level;
    double vibrato = 0;  // depth as a fraction of the frequency
    double detune = 0;   // between the two channels, as a fraction of the frequency
};

struct Note {
    double start, length;  // seconds
    int pitch;             // MIDI note
    double velocity;       // 0..1
    double pan;            // -1 left .. 1 right
};

void Play(Sound& sound, const Instrument& instrument, const Note& note) {
    const auto first = static_cast<std::size_t>(note.start * kMusicRate);
    const auto count =
        static_cast<std::size_t>((note.length + instrument.envelope.release) * kMusicRate);
    const double frequency = Frequency(note.pitch);
    const double angle = (note.pan + 1) * kPi / 4;
    const double gain = instrument.level * note.velocity;
    const double leftGain = std::cos(angle) * gain, rightGain = std::sin(angle) * gain;
    double leftPhase = 0, rightPhase = 0.25;
    double level = 0, wobble = 1;
    for (std::size_t i = 0; i < count && first + i < sound.left.size(); ++i) {
        // The envelope and the vibrato move slowly: worked out every few samples.
        if (i % kControlStep == 0) {
            const double t = double(i) / kMusicRate;
            level = instrument.envelope.At(t, note.length);
            wobble = 1 + instrument.vibrato * std::sin(2 * kPi * 5.2 * t) * std::min(1.0, t / 0.4);
        }
        leftPhase += frequency * wobble * (1 + instrument.detune) / kMusicRate;
        rightPhase += frequency * wobble * (1 - instrument.detune) / kMusicRate;
        sound.left[first + i] +=
            static_cast<float>(instrument.wave.At(leftPhase) * level * leftGain);
        sound.right[first + i] +=
            static_cast<float>(instrument.wave.At(rightPhase) * level * rightGain);
    }
}

// A soft low drum: a sine falling in pitch, and a shaker: bright noise, both short.
void Kick(Sound& sound, double start, double level) {
    const auto first = static_cast<std::size_t>(start * kMusicRate);
    double phase = 0;
    for (std::size_t i = 0; i < kMusicRate / 4 && first + i < sound.left.size(); ++i) {
        const double t = double(i) / kMusicRate;
        phase += (45 + 70 * std::exp(-t / 0.03)) / kMusicRate;
        const auto value = static_cast<float>(std::sin(2 * kPi * phase) * std::exp(-t / 0.09) *
                                              std::min(1.0, t / 0.002) * level);
        sound.left[first + i] += value;
        sound.right[first + i] += value;
    }
}

void Shake(Sound& sound, double start, double level, Choices& noise) {
    const auto first = static_cast<std::size_t>(start * kMusicRate);
    double previous = 0;
    for (std::size_t i = 0; i < kMusicRate / 10 && first + i < sound.left.size(); ++i) {
        const double t = double(i) / kMusicRate;
        const double white = noise.Next() * 2 - 1;
        const double bright =
            white - previous;  // a first difference keeps the hiss, not the rumble
        previous = white;
        const double value = bright * std::exp(-t / 0.025) * std::min(1.0, t / 0.003) * level;
        sound.left[first + i] += static_cast<float>(value * 0.8);
        sound.right[first + i] += static_cast<float>(value);
    }
}

// The notes of a triad on a scale degree, each moved by octaves into tonic-7 .. tonic+4, so
// that the pad moves little from chord to chord.
std::array<int, 3> Voicing(int tonic, int degree) {
    std::array<int, 3> notes{};
    for (int i = 0; i < 3; ++i) {
        int note = NoteOfDegree(tonic, degree + 2 * i);
        while (note >= tonic + 5) note -= 12;
        while (note < tonic - 7) note += 12;
        notes[i] = note;
    }
    return notes;
}

struct Rhythm {
    int count;
    double onsets[6];
    double lengths[6];
};

constexpr Rhythm kCalmRhythms[] = {
    {2, {0, 2}, {2, 2}},
    {2, {0, 3}, {3, 1}},
    {3, {0, 1, 2}, {1, 1, 2}},
    {3, {0, 1.5, 2}, {1.5, 0.5, 2}},
};
constexpr Rhythm kLivelyRhythms[] = {
    {5, {0, 1, 1.5, 2, 3}, {1, 0.5, 0.5, 1, 1}},
    {5, {0, 0.5, 1, 2, 3.5}, {0.5, 0.5, 1, 1.5, 0.5}},
    {3, {0, 1.5, 2}, {1.5, 0.5, 2}},
    {4, {0, 1, 2, 3}, {1, 1, 1, 1}},
};
constexpr Rhythm kBreath = {1, {0}, {3}};

// The chord tone (any octave) nearest to `degree`, or the second nearest when `second`.
int NearChordTone(int degree, int chord, bool second) {
    std::vector<int> tones;
    for (int octave = -1; octave <= 3; ++octave)
        for (int step : {0, 2, 4}) tones.push_back(chord + step + 7 * octave);
    std::sort(tones.begin(), tones.end(),
              [degree](int a, int b) { return std::abs(a - degree) < std::abs(b - degree); });
    return tones[second ? 1 : 0];
}

// One bar of melody, its notes chosen as scale degrees from the tonic (7 is an octave up), going
// on from `degree` (the last note so far; a phrase starts from its first chord's root an octave
// up). Bars at the same place of the eight-bar phrase get the same choices, so phrases come back;
// every other phrase takes other choices to answer the first.
std::vector<Note> MelodyBar(const MusicStyle& style, int bar, double barStart, double beat,
                            int& degree) {
    const int place = (bar - 2) % 8, phrase = (bar - 2) / 8;
    Choices choices(style.seed + 97u * place + (phrase % 2) * 7919u);
    const int chord = style.progression[bar % 8];
    const Rhythm& rhythm = place == 7     ? kBreath
                           : style.lively ? kLivelyRhythms[choices.Below(4)]
                                          : kCalmRhythms[choices.Below(4)];
    if (place == 0) degree = chord + 7;
    std::vector<Note> notes;
    for (int i = 0; i < rhythm.count; ++i) {
        const bool strong = std::fmod(rhythm.onsets[i], 2.0) == 0;
        if (strong || i == 0) {
            degree = NearChordTone(degree, chord, choices.Next() < 0.3);
        } else {
            const int toward = degree > 9 ? -1 : degree < 6 ? 1 : (choices.Next() < 0.5 ? -1 : 1);
            degree += toward;
        }
        degree = std::clamp(degree, 3, 15);
        notes.push_back({barStart + rhythm.onsets[i] * beat, rhythm.lengths[i] * beat * 0.92,
                         NoteOfDegree(style.tonic, degree), strong ? 0.95 : 0.8, 0.0});
    }
    return notes;
}

void AddEcho(Sound& sound, double delaySeconds, double feedback, double wet) {
    const auto delay = static_cast<std::size_t>(delaySeconds * kMusicRate);
    std::vector<float> left(sound.left.size()), right(sound.right.size());
    for (std::size_t i = delay; i < sound.left.size(); ++i) {
        // The echo crosses from side to side.
        left[i] = static_cast<float>(sound.right[i - delay] * 0.5 + right[i - delay] * feedback);
        right[i] = static_cast<float>(sound.left[i - delay] * 0.5 + left[i - delay] * feedback);
    }
    for (std::size_t i = 0; i < sound.left.size(); ++i) {
        sound.left[i] += static_cast<float>(left[i] * wet);
        sound.right[i] += static_cast<float>(right[i] * wet);
    }
}

// A short fade-in, a cosine fade-out that ends a moment before the end (the piece ends in
// silence, not on a cut), and the peak set just below full scale.
void Finish(Sound& sound, double fadeOutSeconds) {
    const std::size_t total = sound.left.size();
    const auto fadeIn = static_cast<std::size_t>(0.05 * kMusicRate);
    const std::size_t fadeEnd = total - static_cast<std::size_t>(0.5 * kMusicRate);
    const std::size_t fadeStart = fadeEnd - static_cast<std::size_t>(fadeOutSeconds * kMusicRate);
    float peak = 1e-6f;
    for (std::size_t i = 0; i < total; ++i)
        peak = std::max({peak, std::abs(sound.left[i]), std::abs(sound.right[i])});
    for (std::size_t i = 0; i < total; ++i) {
        double gain = 0.89 / peak;
        if (i < fadeIn) gain *= double(i) / fadeIn;
        if (i >= fadeEnd)
            gain = 0;
        else if (i >= fadeStart)
            gain *= 0.5 + 0.5 * std::cos(kPi * double(i - fadeStart) / double(fadeEnd - fadeStart));
        sound.left[i] = static_cast<float>(sound.left[i] * gain);
        sound.right[i] = static_cast<float>(sound.right[i] * gain);
    }
}

}  // namespace

Sound Compose(const MusicStyle& style) {
    const double beat = 60.0 / style.tempo, bar = beat * kBeatsPerBar;
    const double tail = 3.0;
    Sound sound;
    const auto total = static_cast<std::size_t>(((style.bars + 1) * bar + tail) * kMusicRate);
    sound.left.assign(total, 0.0f);
    sound.right.assign(total, 0.0f);

    const Wavetable padWave{1, 0.4, 0.26, 0.16, 0.1, 0.06, 0.04, 0.02};
    const Wavetable bassWave{1, 0.35, 0.1};
    const Wavetable fluteWave{1, 0.25, 0.08, 0.03};
    const Wavetable bellWave{1, 0.5, 0.12, 0.06, 0.02};
    const Wavetable pluckWave{1, 0.6, 0.35, 0.2, 0.12, 0.06};
    const Instrument pad{padWave, {0.7, 0.5, 0.8, 1.4}, 0.05, 0.0, 0.0015};
    const Instrument bass{bassWave, {0.02, 0.4, 0.6, 0.3}, 0.20};
    const Instrument arpeggio{pluckWave, {0.004, 0.3, 0.0, 0.1}, 0.07};
    const Instrument lead =
        style.lead == Lead::Flute  ? Instrument{fluteWave, {0.06, 0.2, 0.8, 0.25}, 0.2, 0.004}
        : style.lead == Lead::Bell ? Instrument{bellWave, {0.005, 1.2, 0.25, 0.6}, 0.24}
                                   : Instrument{pluckWave, {0.004, 0.45, 0.1, 0.2}, 0.24};
    Choices noise(style.seed ^ 0x5EEDu);
    int melody = 0;  // the melody's last scale degree

    for (int b = 0; b <= style.bars; ++b) {
        const bool closing = b == style.bars;
        const int chord = closing ? 0 : style.progression[b % 8];
        const double start = b * bar;
        const double length = closing ? bar + tail * 0.5 : bar;
        for (int pitch : Voicing(style.tonic, chord))
            Play(sound, pad, {start, length, pitch, 0.9, 0.0});
        const int root = NoteOfDegree(style.tonic - 24, chord);
        if (style.lively && !closing) {
            for (double at : {0.0, 2.0})
                Play(sound, bass, {start + at * beat, 1.4 * beat, root, 1, 0});
            Play(sound, bass, {start + 1.5 * beat, 0.45 * beat, root + 7, 0.7, 0});
            Play(sound, bass, {start + 3.5 * beat, 0.45 * beat, root + 12, 0.7, 0});
        } else {
            Play(sound, bass, {start, length * 0.95, root, 1, 0});
        }
        if (closing) {
            Play(sound, lead, {start, bar, style.tonic + 12, 1, 0});
            break;
        }
        if (b >= 2)
            for (const Note& note : MelodyBar(style, b, start, beat, melody))
                Play(sound, lead, note);
        if (!style.lively) continue;
        const std::array<int, 3> triad = Voicing(style.tonic + 12, chord);
        constexpr int kPattern[8] = {0, 1, 2, 1, 0, 1, 2, 1};
        for (int step = 0; step < 8; ++step)
            Play(sound, arpeggio,
                 {start + step * beat / 2, beat / 2, triad[kPattern[step]], step % 2 ? 0.7 : 1,
                  step % 2 ? 0.5 : -0.5});
        if (b < 2) continue;
        for (double at : {0.0, 2.0}) Kick(sound, start + at * beat, 0.32);
        for (int step = 0; step < 8; ++step)
            Shake(sound, start + step * beat / 2, step % 2 ? 0.07 : 0.04, noise);
    }
    AddEcho(sound, beat * 0.75, 0.3, style.lively ? 0.15 : 0.22);
    Finish(sound, 3.5);
    return sound;
}

}  // namespace themeart
