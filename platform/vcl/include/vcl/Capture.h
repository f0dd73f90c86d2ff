// Mouse capture by window handle: the window that gets every mouse message until it releases
// the capture, whether it is a control or a hidden receiver (AllocateHWnd). A hidden receiver
// that holds the capture gets the mouse messages of every window of the program, with the
// point in screen coordinates (its client origin).
//
// The window that loses the capture (to another window, by ReleaseCapture, or because the
// program lost it: another application window became active, a modal form or a pop-up menu
// started) gets WM_CAPTURECHANGED with the new holder's handle in LParam (0 for none).
#pragma once

#include "vcl/Handles.h"

HWND GetCapture();
// Answers the previous holder.
HWND SetCapture(HWND window);
bool ReleaseCapture();
// Takes the capture away from whoever holds it (WM_CANCELMODE first, then WM_CAPTURECHANGED).
void CancelCapture();
// Starts watching for the program losing the mouse (the application does this when it starts).
void WatchCaptureLoss();
