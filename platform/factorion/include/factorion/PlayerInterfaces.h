// The media player: the object factory's player engine, made through JQCreateInstance with
// CLSID_MediaPlayer. It pulls one video stream (given to a view) and one sound stream (given to
// its IAudioInput, which the player also answers), shows the frames at their times in its views
// and plays the sound on the sound device, or against a wall clock without one.
//
// An engine thread times the frames and makes every callback; a sound thread writes the device.
// The public calls queue a command for the engine and wait at most two seconds for it to be
// taken (E_FAIL when it was not). No callback runs once SetCallback(null) or the last Release
// has returned.
//
// Slots the callers never use are kept so the used ones stay at their numbers; they answer
// E_NOTIMPL.
#pragma once

#include <cstdint>

#include "base/media/StreamInterfaces.h"
#include "base/media/VideoWindowHost.h"
#include "win/comlite.h"

inline constexpr IID IID_IMediaPlayer = MakeGuid("05A20FDC-2032-4C70-9134-AE340D8FC36F");
inline constexpr IID IID_IPlayerViewMgr = MakeGuid("08E9EED2-63E7-4895-9C46-8577AD7745CC");
inline constexpr IID IID_IPlayerView = MakeGuid("8E7CE0D9-BF91-4E4F-AF9A-E25C6D9A2C12");

// The player's callback, called on the engine thread; the answer is not interpreted (0).
using PlayerCallback = INT (*)(void* user, INT code, intptr_t wParam, void* data);

// The one callback code: a report. wParam PLAYER_REPORT_POSITION with `data` pointing to the
// position in seconds (a double, valid during the call), one per shown frame and at most 25 a
// second; PLAYER_REPORT_END once when play reached the end of the range or of the streams, with
// `data` null.
inline constexpr INT PLAYER_NOTIFY = 3025;
inline constexpr intptr_t PLAYER_REPORT_POSITION = 1;
inline constexpr intptr_t PLAYER_REPORT_END = 2;

// IMediaPlayer::GetState
inline constexpr INT PLAYER_STATE_STOPPED = 0;
inline constexpr INT PLAYER_STATE_PLAYING = 1;
inline constexpr INT PLAYER_STATE_PAUSED = 2;

// IMediaPlayer::Redraw's argument: the current frame.
inline constexpr INT PLAYER_REDRAW_CURRENT = -1;
// Seek's flag for the seeks of a dragged position bar.
inline constexpr INT PLAYER_SEEK_SCRUB = 2;

// IMediaPlayer::SaveFrame's parameters: 24 bytes, zero but for the format.
struct SnapshotParams {
    uint32_t reserved[5];
    uint32_t format;  // SNAPSHOT_FORMAT_PNG
};
static_assert(sizeof(SnapshotParams) == 24);
inline constexpr uint32_t SNAPSHOT_FORMAT_PNG = 2;

struct IPlayerViewMgr;

struct IMediaPlayer : IUnknown {
    // The longest input's length in seconds, read at every call. E_POINTER for null.
    virtual HRESULT GetDuration(double* seconds) = 0;
    // Plays from `start` to `stop` seconds; stop <= start means the whole length.
    virtual HRESULT SetRange(double start, double stop) = 0;
    // Null removes the callback.
    virtual HRESULT SetCallback(PlayerCallback callback, void* user) = 0;
    virtual HRESULT GetViewManager(IPlayerViewMgr** manager) = 0;
    virtual HRESULT GetState(INT* state) = 0;  // PLAYER_STATE_*
    // Stops; the position and the shown frame stay.
    virtual HRESULT Stop() = 0;
    // Plays from the current position (after an end, from the range's start unless a seek came
    // between); S_FALSE without input.
    virtual HRESULT Play() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Resume() = 0;
    // Shows the frame at `seconds`, clamped to the range. Paused, it reports the position once;
    // stopped, it reports nothing; playing, play goes on from there. With PLAYER_SEEK_SCRUB it
    // returns at once and is dropped when the next seek comes before the engine began it (the
    // calls after it still see it done); any other flag waits for it.
    virtual HRESULT Seek(double seconds, INT flag) = 0;
    virtual HRESULT GetPosition(double* seconds) = 0;
    virtual HRESULT Unused14() = 0;  // E_NOTIMPL
    virtual HRESULT Unused15() = 0;  // E_NOTIMPL
    // Pulls the frame of the current position again and shows it; returns at once.
    virtual HRESULT Redraw(INT frame) = 0;  // PLAYER_REDRAW_CURRENT
    // Writes the current frame at its display size as a picture file (after the seeks and
    // redraws asked for before); E_FAIL before any frame was shown.
    virtual HRESULT SaveFrame(const SnapshotParams* params, const char16_t* fileName) = 0;
};

struct IPlayerView;

// The player's views, numbered 1..count in the order they were made.
struct IPlayerViewMgr : IUnknown {
    // A view in a frame window on `parent` at `bounds` (parent client coordinates) through the
    // installed window host; without a host the view has no window.
    virtual HRESULT CreateView(HWND parent, const RECT* bounds, IPlayerView** view) = 0;
    virtual HRESULT GetViewCount(INT* count) = 0;
    // Removes view `index` (1..count); later views move down by one. E_INVALIDARG otherwise.
    virtual HRESULT RemoveView(INT index) = 0;
};

// IPlayerView::SetInput's pin.
inline constexpr INT PLAYER_VIEW_VIDEO_PIN = 1;

struct IPlayerView : IUnknown {
    // The video stream the player shows (pin PLAYER_VIEW_VIDEO_PIN); null detaches it.
    virtual HRESULT SetInput(INT pin, IMediaStream* stream) = 0;
    virtual HRESULT GetIndex(INT* index) = 0;  // 1..count; 0 once removed
    virtual HRESULT Unused5() = 0;             // E_NOTIMPL
    virtual HRESULT Unused6() = 0;             // E_NOTIMPL
    virtual HRESULT Unused7() = 0;             // E_NOTIMPL
    virtual HRESULT Unused8() = 0;             // E_NOTIMPL
    // The view's frame window; S_FALSE and null when it has none.
    virtual HRESULT GetWindow(HWND* window) = 0;
};
