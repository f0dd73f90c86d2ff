// The converter's interfaces: IMediaConverter encodes a video input and an audio input into one
// file, IMediaEncParam takes its encoder parameters, ICheckEncParams corrects a TEncParams record
// before use. The program's converter wrapper makes the converter and the check through
// JQCreateInstance, takes the encoder parameters from the converter and gives the converter its
// inputs through the IVideoInput and IAudioInput the converter also answers.
//
// Slots the callers never use are kept so the used ones stay at their numbers; they answer
// E_NOTIMPL.
#pragma once

#include "base/media/StreamRecords.h"
#include "factorion/EncParams.h"
#include "win/comlite.h"

inline constexpr IID IID_IMediaConverter = MakeGuid("9684898A-3297-4DA3-9264-6AAA5ED56600");
inline constexpr IID IID_IMediaEncParam = MakeGuid("635AF5AC-3D40-4CA6-83B2-392E316345E0");
// One digit away from IID_IStreamInfo ({...-326174CC0ECC}): a different interface.
inline constexpr IID IID_ICheckEncParams = MakeGuid("58FE100C-DCD4-49DB-9930-336174CC0ECC");

// The converter's report, made on the converter's own thread (a failing Start reports on the
// caller's). Its answer is not used.
using ConverterCallback = INT (*)(void* user, INT kind, INT code, void* data);

// Callback kinds and codes.
inline constexpr INT CONVERT_KIND_PROGRESS = 0;  // code 0..10000, data -> ConverterFrameRecord
inline constexpr INT CONVERT_KIND_EVENT = 1;
inline constexpr INT CONVERT_EVENT_FINISHED = 0;  // only at the natural end; data null
inline constexpr INT CONVERT_EVENT_STATE = 1;     // data -> INT: a CONVERT_STATE_* value
inline constexpr INT CONVERT_EVENT_FAILED = 2;    // data -> ConverterFailure; never followed by
                                                  // "finished"
inline constexpr INT CONVERT_PROGRESS_END = 10000;

// IMediaConverter::GetState
inline constexpr INT CONVERT_STATE_IDLE = 0;  // never started, or stopped
inline constexpr INT CONVERT_STATE_RUNNING = 1;
inline constexpr INT CONVERT_STATE_PAUSED = 2;
inline constexpr INT CONVERT_STATE_FINISHED = 3;
inline constexpr INT CONVERT_STATE_FAILED = 4;

// What a failed run reports, valid until the converter is released.
struct ConverterFailure {
    INT size;            // sizeof(ConverterFailure)
    HRESULT hr;          // E_DISK_FULL (win/filecontents.h) when the output's disk has no room left
    char16_t text[256];  // what failed, with the file or code it concerns; zero-terminated
};

// The frame being encoded, for a preview: one record per converter, alive until its release. The
// converter rewrites it only when no reader holds it (LockFrameRecord), so a busy record skips a
// preview and encoding never waits.
struct ConverterFrameRecord {
    INT size;       // sizeof(ConverterFrameRecord)
    INT sequence;   // counts rewrites
    LONGLONG time;  // the frame's time in the output, 100-ns units
    INT frame;      // the frame's index in the output
    INT pad;
    // A planar 4:2:0 copy of the frame scaled to fit 352 x 198; null before the first frame and
    // in output without video.
    MediaSample* sample;
};
static_assert(offsetof(ConverterFrameRecord, sample) == 24);

inline constexpr INT CONVERT_PREVIEW_WIDTH = 352;
inline constexpr INT CONVERT_PREVIEW_HEIGHT = 198;

// Encodes its inputs into one file. Start opens the file, the muxer and the encoders at once and
// answers their failure; then a reader thread pulls the video input while an encoding thread
// encodes, pulls the audio input and makes the callbacks. A file is written in place: a run that
// is stopped or fails leaves what it wrote for its caller to delete. Releasing the converter
// stops it.
struct IMediaConverter : IUnknown {
    // The output path (UTF-16); E_POINTER for null. Takes effect at the next Start.
    virtual HRESULT SetOutputFile(const WCHAR* path) = 0;
    // The converter's encoder parameters, with a reference; E_POINTER for null.
    virtual HRESULT GetEncParam(struct IMediaEncParam** params) = 0;
    // Encodes [start, stop) of the inputs, in seconds; 0 <= start < stop, else E_INVALIDARG.
    // Without a range the inputs are encoded from 0 to the video input's length (the audio
    // input's when there is no video).
    virtual HRESULT SetRange(double start, double stop) = 0;
    virtual HRESULT GetState(INT* state) = 0;  // a CONVERT_STATE_* value; E_POINTER for null
    // The function the converter reports through and the pointer it hands back; null stops the
    // reports. Set before Start.
    virtual HRESULT SetCallback(ConverterCallback callback, void* user) = 0;
    // Holds (lock non-zero) or lets go of (zero) the frame record a progress report handed out,
    // so a reader on another thread can copy its sample; E_INVALIDARG for another record,
    // E_FAIL to let go of a record that is not held.
    virtual HRESULT LockFrameRecord(void* record, INT lock) = 0;
    // Opens the output and starts the run. A failure is answered here and reported once as a
    // CONVERT_EVENT_FAILED callback; E_FAIL while a run is going (nothing reported).
    virtual HRESULT Start() = 0;
    virtual HRESULT Pause() = 0;   // both threads park at the next frame; S_FALSE when not running
    virtual HRESULT Resume() = 0;  // wakes them; S_FALSE when not paused
    // Ends the run: joins the threads, writes the trailer and closes the file. No callback is made
    // after it returns. S_FALSE when no run was going.
    virtual HRESULT Stop() = 0;
};

// The converter's encoder parameters: the container and one TEncStreamDesc per stream kind,
// copied in; read at the next Start.
struct IMediaEncParam : IUnknown {
    virtual HRESULT SetContainer(DWORD code) = 0;  // any code; Start refuses an unknown one
    virtual HRESULT Unused4() = 0;                 // E_NOTIMPL
    virtual HRESULT Unused5() = 0;                 // E_NOTIMPL
    virtual HRESULT Unused6() = 0;                 // E_NOTIMPL
    virtual HRESULT Unused7() = 0;                 // E_NOTIMPL
    virtual HRESULT Unused8() = 0;                 // E_NOTIMPL
    // `kind` SAMPLE_KIND_VIDEO with the video part (ENC_VIDEO_PART_SIZE bytes) or
    // SAMPLE_KIND_AUDIO with the audio part (ENC_AUDIO_PART_SIZE bytes); the bytes are copied.
    // E_POINTER for a null descriptor or data, E_INVALIDARG for another kind or size.
    virtual HRESULT SetStreamParams(INT kind, const TEncStreamDesc* desc) = 0;
};

// Corrects a TEncParams record to what the encoders and the container accept. It never changes
// a codec or the container. S_OK when the record was already right, S_FALSE when it changed
// something, E_POINTER for null.
struct ICheckEncParams : IUnknown {
    virtual HRESULT Check(TEncParams* params) = 0;
};
