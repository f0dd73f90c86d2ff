// Framelog's diagnostics: "<function>(<line>) - ", the message and a line break, each piece sent
// to the debugger output.
#pragma once

void DebugTrace(const char16_t* function, unsigned line, const char16_t* format, ...);
