/*
 * Writes diagnostics to stderr as UTF-8, but only while QUELLARY_DEBUG_OUTPUT holds a non-empty
 * value; the variable is looked up on each call.
 */
#include "win/debugoutput.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "win/codepage.h"
#include "win/guard.h"

extern "C" void OutputDebugStringW(const char16_t* text) {
    const char* enabled = std::getenv("QUELLARY_DEBUG_OUTPUT");
    if (!text || !enabled || !*enabled) return;
    // Diagnostics never fail their caller.
    win::GuardedCall([&] {
        const std::string bytes = win::Utf16ToUtf8(text);
        std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    });
}
