// The main window's own messages that its pages send it (family mfWindow). The pages know the
// window only by its handle (Application's main form), never by its class.
#pragma once

#include "vcl/Handles.h"

// A new project after the save question; result 1 means the user kept the open one.
inline constexpr UINT WM_NEWPROJECT = 1730;
// Shows the theme, make or output page.
inline constexpr UINT WM_SHOWTHEMEPAGE = 1745;
inline constexpr UINT WM_SHOWMAKEPAGE = 1746;
inline constexpr UINT WM_SHOWOUTPUTPAGE = 1747;
