// The messages any window of the program sends to the main window to dim it under a modal
// window and to light it again (the main window's overlay answers them).
#pragma once

#include "vcl/Handles.h"

// The overlay covers the main window (wParam 0, lParam 0).
inline constexpr UINT WM_SHOWMASK = 1748;
// The overlay hides (wParam 0, lParam 0).
inline constexpr UINT WM_HIDEMASK = 1749;
