// The settings interfaces of the object factory's audio and video stages. Each stage also answers
// its input pin (IVideoInput or IAudioInput) and its output pin (IVideoOutput or IAudioOutput),
// declared with the stream interfaces in base/media/StreamInterfaces.h.
//
// The callers are the output and preview paths of the program and the editing engine: they make
// a stage through JQCreateInstance, set it up, give it an input and pull its output instead of
// the input. A setting applies from the output's next GetSample. The objects' counts are
// interlocked: the converter and the player pull on their own threads.
//
// Slots the callers never use are kept so the used ones stay at their numbers; they answer
// E_NOTIMPL.
#pragma once

#include "base/media/StreamInterfaces.h"
#include "win/comlite.h"

inline constexpr IID IID_IVideoResizer = MakeGuid("D7F70D4F-AAD6-4D92-9CE4-B95641E2D865");
inline constexpr IID IID_IVideoSlider = MakeGuid("52752A39-9BD7-4333-BA14-6982882255FB");
inline constexpr IID IID_IAudioProcess = MakeGuid("CDC6C251-70B0-42D0-B800-978AC93428A7");
inline constexpr IID IID_IVolumeSetting = MakeGuid("742F6246-6D45-4D96-9032-463749B59F67");

// IVideoResizer::SetResizeStyle
inline constexpr INT RESIZE_STYLE_STRETCH = 0;  // the whole picture to the whole frame
inline constexpr INT RESIZE_STYLE_FIT = 1;      // the whole picture, black bars around it
inline constexpr INT RESIZE_STYLE_FILL = 2;     // the whole frame, the picture's centre cropped

// IVideoResizer::SetInterpolation
inline constexpr INT RESIZE_FILTER_AUTO = 0;      // box when reducing, bilinear when enlarging
inline constexpr INT RESIZE_FILTER_BILINEAR = 1;  // bilinear both ways

// Resizes frames to a set size as planar 4:2:0. An input already in that form and size passes
// through untouched.
struct IVideoResizer : IUnknown {
    // 1..8192 each, or 0 x 0 for the input's own size (the default); else E_INVALIDARG and
    // nothing changes.
    virtual HRESULT SetSize(INT width, INT height) = 0;
    virtual HRESULT Unused4() = 0;                     // E_NOTIMPL
    virtual HRESULT SetResizeStyle(INT style) = 0;     // RESIZE_STYLE_*, else E_INVALIDARG
    virtual HRESULT Unused6() = 0;                     // E_NOTIMPL
    virtual HRESULT SetInterpolation(INT filter) = 0;  // RESIZE_FILTER_*, else E_INVALIDARG
};

// Re-times frames to a set frame rate by repeating or dropping input frames.
struct IVideoSlider : IUnknown {
    // Frames per second, finite and 1..1000, else E_INVALIDARG and nothing changes.
    virtual HRESULT SetFrameRate(double framesPerSecond) = 0;
};

// Converts 16-bit interleaved sound to a set sample rate and channel count. What is not set is
// kept as the input has it.
struct IAudioProcess : IUnknown {
    virtual HRESULT SetSampleRate(INT samplesPerSecond) = 0;  // 8000..192000, else E_INVALIDARG
    virtual HRESULT Unused4() = 0;                            // E_NOTIMPL
    virtual HRESULT SetChannels(INT channels) = 0;            // 1..8, else E_INVALIDARG
};

// Scales 16-bit sound by a volume in percent.
struct IVolumeSetting : IUnknown {
    virtual HRESULT SetVolume(INT percent) = 0;   // clamped to 0..100; S_OK
    virtual HRESULT GetVolume(INT* percent) = 0;  // 100 until set; E_POINTER for null
};
