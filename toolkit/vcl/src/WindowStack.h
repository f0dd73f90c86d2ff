// The registry side of the window relations (see Handles.h): the handle registry tells the
// z-order bookkeeping about windowed controls as they get and lose their handles, and
// SetWindowPos moves top-level windows in it.
#pragma once

#include "vcl/Handles.h"

class TWinControl;

// Starts following the control's showing and activation; a top-level window goes on top.
void TrackWindow(HWND window, TWinControl* control);
// Forgets the window's place, owner and activation.
void ForgetWindow(HWND window);
// Places a top-level window at the top (HWND_TOP), the bottom (HWND_BOTTOM) or just below
// `insertAfter`, its owned windows staying above it. False for a window that is not top-level.
bool RestackTopLevelWindow(HWND window, HWND insertAfter);
