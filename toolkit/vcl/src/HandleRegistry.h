// The registry side of window handles that only the windowed controls use: a control takes a
// new number when its handle is made and gives it back when the handle is destroyed.
#pragma once

#include "vcl/Handles.h"

HWND RegisterWindowHandle(TWinControl* control);
// Forgets the number (and stops the window's timers); undelivered posts to it are dropped.
void UnregisterWindowHandle(HWND window);
