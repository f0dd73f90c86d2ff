// The window a player or a preview shows its frames in: a windowed control that paints the frame
// source's newest frame unscaled at its top-left corner and black where the frame does not reach.
// TVideoWindowHost makes these for the media libraries; the program may place one itself too.
//
// Two ways to a painted window:
// - ShowNewFrame (what the host's Invalidate runs on the main thread) draws the frame into the
//   control's picture and shows it, without painting the control: no WM_ERASEBKGND or WM_PAINT
//   passes WindowProc. A WindowProc hook that asks for a new frame on WM_PAINT cannot loop.
// - Every other paint (an expose, Invalidate, a resize) is a paint like any control's: WM_PAINT
//   passes WindowProc and Paint draws the newest frame.
// The source hears the client size through SetViewSize when it is attached and after each
// WM_SIZE. Mouse, key and double-click messages reach WindowProc as for any windowed control.
// Main thread only.
#pragma once

#include "base/media/VideoWindowHost.h"
#include "vcl/Controls.h"

class TVideoWindow : public TCustomControl {
    Q_OBJECT
public:
    explicit TVideoWindow(TComponent* owner);
    ~TVideoWindow() override;

    IVideoFrameSource* FrameSource() const { return m_source; }
    // Paints from `source` from now on (null: black) and tells it the client size.
    void SetFrameSource(IVideoFrameSource* source);
    // Draws the source's newest frame and shows it without painting the control; nothing while
    // the control is not showing (the paint that shows it draws the frame).
    void ShowNewFrame();

protected:
    void Paint() override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_SIZE, mfWindow, WMSize)
    MESSAGE_HANDLER(WM_ERASEBKGND, mfWindow, WMEraseBkgnd)
    END_MESSAGE_MAP(TCustomControl)

private:
    void WMSize(TMessage& message);
    // Paint covers every pixel: nothing to erase.
    void WMEraseBkgnd(TMessage& message) { message.Result = 1; }
    // The newest frame at (0, 0) of `dc`, black over the rest of the client area.
    void DrawFrame(HDC dc);

    IVideoFrameSource* m_source = nullptr;
};
