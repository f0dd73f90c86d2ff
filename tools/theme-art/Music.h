// The themes' music, synthesised: a chord progression played by a soft pad and a bass, a melody
// made from the chords (two phrases, the second answering the first and ending on the tonic),
// for the lively styles an arpeggio and light percussion; soft envelopes, a little echo, a
// gentle fade-in and a clean fade-out. The same style gives the same samples on every run.
#pragma once

#include <array>
#include <vector>

namespace themeart {

inline constexpr int kMusicRate = 44100;

struct Sound {
    std::vector<float> left, right;  // -1..1 at kMusicRate
    double Seconds() const { return double(left.size()) / kMusicRate; }
};

enum class Lead { Flute, Bell, Pluck };

struct MusicStyle {
    double tempo;                    // beats per minute, four beats to the bar
    int tonic;                       // MIDI note of the key's tonic (major key)
    std::array<int, 8> progression;  // one chord per bar, as degrees of the scale (0 = I)
    int bars;                        // the piece's length without its closing chord
    Lead lead;
    bool lively;    // arpeggio, percussion and quicker melody rhythms
    unsigned seed;  // the melody's choices
};

Sound Compose(const MusicStyle& style);

}  // namespace themeart
