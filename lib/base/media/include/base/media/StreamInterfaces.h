// The pull-model stream interfaces: a consumer asks a stream for its description, seeks, takes
// the sample of the current position and steps on. Stages take their input stream through
// IVideoInput or IAudioInput and hand out their own output through IAudioOutput.
#pragma once

#include "base/media/StreamRecords.h"
#include "win/comlite.h"

inline constexpr IID IID_IMediaStream = MakeGuid("E6C172B0-6D74-438F-81E0-433D92B2A627");
inline constexpr IID IID_IVideoInput = MakeGuid("8F310739-7304-4FB9-B4C4-FF7B3B48D98E");
inline constexpr IID IID_IAudioInput = MakeGuid("89314327-F161-4483-A0EE-AFA455E825EA");
inline constexpr IID IID_IAudioOutput = MakeGuid("29B857F5-9C9F-4586-85EA-BDE2F1F178F1");
inline constexpr IID IID_IStreamInfo = MakeGuid("58FE100C-DCD4-49DB-9930-326174CC0ECC");
inline constexpr IID IID_IStreamInfoSrc = MakeGuid("A9AF814A-6F97-4A81-9453-4070EEC761BB");

// Read access to a StreamDesc; every getter answers a fixed value when no description is held.
struct IStreamInfo : IUnknown {
    virtual INT GetType() = 0;                              // StreamType; 0
    virtual INT GetId() = 0;                                // StreamID; 0
    virtual INT GetFourCC() = 0;                            // FourCC; 0
    virtual INT GetState() = 0;                             // State; -1
    virtual HRESULT GetName(BSTR* name) = 0;                // E_POINTER, E_FAIL without one
    virtual HRESULT GetDescription(BSTR* description) = 0;  // as GetName
    virtual double GetLength() = 0;                         // StreamLength in seconds; 0.0
    virtual INT GetBitrate() = 0;                           // Bitrate; 0
    virtual AudioInfo* GetAudioInfo() = 0;                  // inside the held description; null
    virtual VideoInfo* GetVideoInfo() = 0;                  // inside the held description; null
    virtual LONGLONG GetPtsStart() = 0;                     // 0
    virtual LONGLONG GetPtsOffset() = 0;                    // 0
};

// The producer's side of the same object.
struct IStreamInfoSrc : IUnknown {
    // The separate video format block: a copy of SourceVideoInfo when one was installed, else of
    // VideoInfo; null when none is held.
    virtual VideoInfo* GetSourceVideoInfo() = 0;
    virtual INT GetExtraValue1() = 0;  // 2 without a description
    virtual INT GetExtraValue2() = 0;  // 2 without a description
};

struct IMediaStream : IUnknown {
    // The stream's description object with a reference; E_INVALIDARG for a null out-pointer.
    virtual HRESULT GetStreamInfo(IStreamInfo** info) = 0;
    virtual HRESULT SetFormat(INT format) = 0;  // E_NOTIMPL in every stream of the system
    // Moves to `seconds`; returns the position reached in seconds, or -1.0 when refused.
    virtual double Seek(double seconds, INT flag) = 0;
    // The sample at the current position, owned by the stream; null when there is none.
    virtual MediaSample* GetSample() = 0;
    // Steps on; non-zero while the new position is still inside the stream.
    virtual INT Next() = 0;
    // Video streams: the current frame number; sound streams: the time in seconds.
    virtual double Position() = 0;
};

struct IVideoInput : IUnknown {
    virtual HRESULT SetInput(IMediaStream* stream) = 0;  // keeps its own reference; null detaches
};

struct IAudioInput : IUnknown {
    virtual HRESULT SetInput(IMediaStream* stream) = 0;  // keeps its own reference; null detaches
};

struct IAudioOutput : IUnknown {
    virtual HRESULT GetOutput(IMediaStream** stream) = 0;  // E_INVALIDARG for a null out-pointer
};
