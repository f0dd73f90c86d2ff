// The main window's own messages that other windows and the pages send it (family mfWindow):
// they know the window only by its handle (Application's main form), never by its class.
#pragma once

#include "vcl/Handles.h"

// A new project after the save question; result 1 means the user kept the open one.
inline constexpr UINT WM_NEWPROJECT = 1730;
// Shows the theme, make or output page.
inline constexpr UINT WM_SHOWTHEMEPAGE = 1745;
inline constexpr UINT WM_SHOWMAKEPAGE = 1746;
inline constexpr UINT WM_SHOWOUTPUTPAGE = 1747;
// The overlay covers the main window (wParam 0, lParam 0).
inline constexpr UINT WM_SHOWMASK = 1748;
// The overlay hides (wParam 0, lParam 0).
inline constexpr UINT WM_HIDEMASK = 1749;
