// Debugger output: diagnostics meant only for a developer watching the program. The text goes to
// standard error when the environment variable QUELLARY_DEBUG_OUTPUT is set (to anything but an
// empty value), and nowhere otherwise.
#pragma once

#include "win/comlite.h"

extern "C" WIN_API void OutputDebugStringW(const char16_t* text);
