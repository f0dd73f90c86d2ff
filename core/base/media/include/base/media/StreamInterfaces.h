// The pull-model stream interfaces: a consumer asks a stream for its description, seeks, takes
// the sample of the current position and steps on. Stages take their input stream through
// IVideoInput or IAudioInput and hand out their own output through IVideoOutput or IAudioOutput.
//
// Streams are made by the resources (IMoxResource::CreateMediaStream), by the outside stream
// factory and by the filter stages; they are consumed by the outside player, converter and
// editing engine, by the thumbnail extractor and by filters that read another stream. A stream
// is used by one thread at a time. Interface out-parameters receive a new reference that the
// caller releases; BSTRs are new and the caller frees them with SysFreeString.
#pragma once

#include "base/media/StreamRecords.h"
#include "win/comlite.h"

inline constexpr IID IID_IMediaStream = MakeGuid("E6C172B0-6D74-438F-81E0-433D92B2A627");
inline constexpr IID IID_IVideoInput = MakeGuid("8F310739-7304-4FB9-B4C4-FF7B3B48D98E");
inline constexpr IID IID_IAudioInput = MakeGuid("89314327-F161-4483-A0EE-AFA455E825EA");
inline constexpr IID IID_IVideoOutput = MakeGuid("30D4D994-A15B-4C2E-8277-66D0A8AA1B4F");
inline constexpr IID IID_IAudioOutput = MakeGuid("29B857F5-9C9F-4586-85EA-BDE2F1F178F1");
inline constexpr IID IID_IStreamInfo = MakeGuid("58FE100C-DCD4-49DB-9930-326174CC0ECC");
inline constexpr IID IID_IStreamInfoSrc = MakeGuid("A9AF814A-6F97-4A81-9453-4070EEC761BB");

// Read access to a StreamDesc; every getter answers a fixed value when no description is held.
// CStreamInfo is the one implementation: streams describe themselves with it, and the stream
// lists of the media information hold one per stream. Only its maker changes the description
// (the audio tempo filter does when its tempo or source changes), without a lock; the count is
// interlocked, so any thread may hold and release the object.
struct IStreamInfo : IUnknown {
    virtual INT GetType() = 0;                              // StreamType; 0
    virtual INT GetId() = 0;                                // StreamID; 0
    virtual INT GetFourCC() = 0;                            // FourCC; 0
    virtual INT GetState() = 0;                             // State; -1
    virtual HRESULT GetName(BSTR* name) = 0;                // E_POINTER, E_FAIL without one
    virtual HRESULT GetDescription(BSTR* description) = 0;  // as GetName
    virtual double GetLength() = 0;                         // StreamLength in seconds; 0.0
    virtual INT GetBitrate() = 0;                           // Bitrate; 0
    // Valid until the maker replaces the description.
    virtual AudioInfo* GetAudioInfo() = 0;  // inside the held description; null
    virtual VideoInfo* GetVideoInfo() = 0;  // inside the held description; null
    virtual LONGLONG GetPtsStart() = 0;     // 100-ns units; 0
    virtual LONGLONG GetPtsOffset() = 0;    // 100-ns units; 0
};

// The producer's side of the same object (query an IStreamInfo for it): the format block of the
// stream's source, for consumers that need it.
struct IStreamInfoSrc : IUnknown {
    // The separate video format block: a copy of SourceVideoInfo when one was installed, else of
    // VideoInfo; null when none is held. Owned by the object, valid until the maker replaces it.
    virtual VideoInfo* GetSourceVideoInfo() = 0;
    virtual INT GetExtraValue1() = 0;  // handed out as the description gives it; 2 without one
    virtual INT GetExtraValue2() = 0;  // handed out as the description gives it; 2 without one
};

// A pull-model stream of video frames or sound buffers.
struct IMediaStream : IUnknown {
    // The stream's description object, made on first use. E_INVALIDARG for a null out-pointer,
    // E_FAIL when the stream cannot describe itself (a filter without a source).
    virtual HRESULT GetStreamInfo(IStreamInfo** info) = 0;
    virtual HRESULT SetFormat(INT format) = 0;  // E_NOTIMPL in every stream of the system
    // Moves to `seconds` (the flag is not interpreted); returns the position reached in seconds
    // (some streams answer the position asked for; a still picture's stream stays at 0.0), or
    // -1.0 when refused: a position past the stream's length or one it cannot reach.
    virtual double Seek(double seconds, INT flag) = 0;
    // The sample at the current position, owned by the stream and valid until the stream's next
    // call or its release; the caller never frees it. Null when there is none (past the end, or
    // the frame could not be made).
    virtual MediaSample* GetSample() = 0;
    // Steps to the next frame or buffer; 0 when the stream has ended (a still picture's stream
    // always answers 0, the motion preview stream always 1). Whatever it answers, GetSample tells
    // whether there is a sample.
    virtual INT Next() = 0;
    // Video streams: the current frame number; sound streams: the time in seconds.
    virtual double Position() = 0;
};

// The input of a video stage: the stage reads the stream given. Implemented by the video stages
// of the outside object factory; whoever builds a chain of stages calls it.
struct IVideoInput : IUnknown {
    virtual HRESULT SetInput(IMediaStream* stream) = 0;  // keeps its own reference; null detaches
};

// The input of a sound stage (the audio tempo filter, the object factory's sound stages), as
// IVideoInput. A stage may refuse a stream whose format it cannot read (E_INVALIDARG, nothing
// changed).
struct IAudioInput : IUnknown {
    virtual HRESULT SetInput(IMediaStream* stream) = 0;  // keeps its own reference; null detaches
};

// The output of a video stage: its own stream, which the consumer pulls instead of the input.
// Implemented by the video stages of the outside object factory.
struct IVideoOutput : IUnknown {
    virtual HRESULT GetOutput(IMediaStream** stream) = 0;  // E_INVALIDARG for a null out-pointer
};

// The output of a sound stage: its own stream, which the consumer pulls instead of the input.
struct IAudioOutput : IUnknown {
    virtual HRESULT GetOutput(IMediaStream** stream) = 0;  // E_INVALIDARG for a null out-pointer
};
