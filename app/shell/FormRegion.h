// The rounded window shape of the program's borderless windows and dialogs.
#pragma once

#include "vcl/Handles.h"

// A rounded rectangle from (inset, inset) to (width - inset + 1, height - inset + 1), window
// coordinates, with corner x corner corners. The caller owns it (SetWindowRgn takes it over).
HRGN RoundedFormRegion(int width, int height, int corner, int inset);
