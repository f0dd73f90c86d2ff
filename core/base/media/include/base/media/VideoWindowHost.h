// The window seam between the media libraries and the program's window system. The player engine
// and the transition preview stay free of any toolkit: they draw each frame into memory that a
// frame source hands out, and the window host, installed by the program, makes the windows that
// show it, repaints them and runs timers and calls on the thread that owns them.
//
// The host outlives every window it made: the program installs it before the first player or
// preview exists and removes it after the last is gone.
#pragma once

#include <cstdint>

#include "win/comlite.h"
#include "win/rect.h"

struct HWND__;
using HWND = HWND__*;

// One frame as a window shows it: 32-bit pixels in the byte order blue, green, red, alpha
// (alpha 255), top-down rows of `stride` bytes. The window paints it unscaled at its top-left
// corner and black where it does not reach.
struct VideoFrameView {
    const uint8_t* pixels;
    int32_t width;
    int32_t height;
    int32_t stride;
};

// What a frame window shows, implemented by the library that renders into it. The window calls
// it on the window thread; the source guards its frames itself (the renderer writes from its
// own thread).
struct IVideoFrameSource {
    // The window's client size, at creation and after every resize (either may be 0).
    virtual void SetViewSize(int32_t width, int32_t height) = 0;
    // The newest frame, held still until UnlockFrame; false (and no UnlockFrame) when there is
    // none yet, and the window is painted black.
    virtual bool LockFrame(VideoFrameView* frame) = 0;
    virtual void UnlockFrame() = 0;

protected:
    ~IVideoFrameSource() = default;
};

using VideoWindowProc = void (*)(void* context);

// The program's window system as the libraries use it.
struct IVideoWindowHost {
    // A child window of `parent` at `bounds` (parent client coordinates), shown, painting from
    // `source`, which must stay valid until DestroyFrameWindow. E_INVALIDARG for a parent that is
    // not a window or a null argument. Window thread only.
    virtual HRESULT CreateFrameWindow(HWND parent, const RECT* bounds, IVideoFrameSource* source,
                                      HWND* window) = 0;
    // Stops its timer and destroys the window; the source is not called afterwards. Nothing for
    // an unknown window. Window thread only.
    virtual void DestroyFrameWindow(HWND window) = 0;
    // Asks for a repaint from the source's newest frame. Any thread; repaints asked for before
    // the window thread gets to them are joined into one. Nothing for an unknown window.
    virtual void Invalidate(HWND window) = 0;
    // Whether `window` is a live window of the program (any window, not only frame windows).
    // Window thread only.
    virtual bool IsWindow(HWND window) = 0;
    // The client size of any live window; E_INVALIDARG for an unknown one. Window thread only.
    virtual HRESULT GetClientSize(HWND window, int32_t* width, int32_t* height) = 0;
    // Moves and sizes a frame window (parent client coordinates). Window thread only.
    virtual HRESULT SetBounds(HWND window, const RECT* bounds) = 0;
    // Calls `proc(context)` on the window thread every `periodMs` (at least 1) until StopTimer or
    // the window's end; a window has one timer, and starting it again replaces it. Window thread
    // only.
    virtual HRESULT StartTimer(HWND window, uint32_t periodMs, VideoWindowProc proc,
                               void* context) = 0;
    virtual void StopTimer(HWND window) = 0;
    // Runs `proc(context)` on the window thread and waits for it to return; on the window thread
    // itself it runs at once. S_OK when it ran; when it has not started within `timeoutMs` it is
    // withdrawn, never runs, and the answer is HRESULT_TIMEOUT. Any thread.
    virtual HRESULT CallOnWindowThread(VideoWindowProc proc, void* context, uint32_t timeoutMs) = 0;

protected:
    ~IVideoWindowHost() = default;
};

// CallOnWindowThread's answer when the call did not start in time (HRESULT_FROM_WIN32 of
// WAIT_TIMEOUT).
inline constexpr HRESULT HRESULT_TIMEOUT = static_cast<HRESULT>(0x80070102);
