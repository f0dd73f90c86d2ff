// The messages the main window's pages send to the main window: show a page (the theme, make or
// output page) and cover or uncover the window with its dimming overlay while a page's editor
// runs. The pages reach the window by these numbers only, never by its class.
#pragma once

#include "vcl/Handles.h"

inline constexpr UINT WM_SHOWTHEMEPAGE = 1745;
inline constexpr UINT WM_SHOWMAKEPAGE = 1746;
inline constexpr UINT WM_SHOWOUTPUTPAGE = 1747;
inline constexpr UINT WM_SHOWMASK = 1748;
inline constexpr UINT WM_HIDEMASK = 1749;
