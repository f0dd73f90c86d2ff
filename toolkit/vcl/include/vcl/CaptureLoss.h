// The program losing the mouse capture: the holder is told (WM_CANCELMODE, then
// WM_CAPTURECHANGED with no new holder) when another application window becomes active, a modal
// form starts or a pop-up menu opens.
#pragma once

#include "vcl/Handles.h"

// Takes the capture away from whoever holds it (WM_CANCELMODE first, then the release).
void CancelCapture();
// Starts watching for the program losing the mouse (the application does this when it starts).
void WatchCaptureLoss();
