// Sonivar, the audio tempo and pitch filter: a pull-model stage between a 16-bit PCM source
// stream and its consumer, over the SoundTouch library.
//
// CreateSonivar gives a new filter. The caller hands it a source through IAudioInput::SetInput,
// takes the filter's own output stream through IAudioOutput::GetOutput, sets tempo, rate and
// pitch here, and pulls samples from the output: each GetSample feeds up to three source samples
// to the processor and hands out what it gives back. The output keeps the source's sample rate
// and channel count (1 to 16 channels, 16-bit interleaved) and lasts the source's length divided
// by tempo and rate (its description states the length divided by the tempo alone); the last
// samples of the source are flushed out of the processor when the source runs dry. Seek empties
// the processor, so no audio from before a seek is played after it.
//
// Where the filter answers the stream interfaces in its own way: SetInput refuses (E_INVALIDARG,
// nothing changed) a source whose description gives a format the output cannot keep or a rate
// above 768000 Hz, takes a source without a description as 2 channels at 44100 Hz, and starts
// the output afresh at 0 for a new source. The output's GetStreamInfo answers E_FAIL without a
// source; its Seek answers the position asked for, or -1.0 without a source or when the source
// refuses. The filter answers IAudioInput, IAudioOutput and ISonivar, not IMediaStream: the
// output stream comes from GetOutput. No library of the system links it; the host that plays
// sound uses a filter on one thread at a time.
#pragma once

#include "base/media/StreamInterfaces.h"
#include "win/comlite.h"

inline constexpr IID IID_ISonivar = MakeGuid("409B00A7-21ED-49A6-95B9-8CE25F946472");

// The settings take effect for the samples pulled next. A value outside its range gives
// E_INVALIDARG and changes nothing; a value within it gives S_OK.
struct ISonivar : IUnknown {
    // Playback rate, 0.5 to 2.0: changes speed and pitch together; the stated length stays.
    virtual HRESULT SetRate(float rate) = 0;
    // Tempo, 0.5 to 2.0: changes speed without pitch; the output length becomes source / tempo
    // (the description is made anew: pointers into the old one are no longer valid).
    // E_OUTOFMEMORY when the new description cannot be made.
    virtual HRESULT SetTempo(float tempo) = 0;
    virtual HRESULT GetTempo(float* tempo) = 0;  // E_INVALIDARG for a null out-pointer
    // Pitch in semitones, -12 to +12, without changing speed.
    virtual HRESULT SetPitchSemiTones(double semitones) = 0;
    virtual HRESULT GetPitchSemiTones(double* semitones) = 0;  // E_INVALIDARG for null
};

extern "C" {
// A new filter without a source, at tempo and rate 1.0 and pitch 0; `out` receives its ISonivar
// with one reference for the caller. E_POINTER for a null out-pointer, E_OUTOFMEMORY when it
// cannot be made.
__attribute__((visibility("default"))) HRESULT CreateSonivar(void** out);
}
