/*
 * Sends one diagnostic to the debugger output as prefix, message and line break, using a single
 * buffer that is refilled for each formatted piece.
 */
#include "DebugTrace.h"

#include <cstdarg>
#include <vector>

#include "win/debugoutput.h"
#include "win/guard.h"
#include "win/wideformat.h"

namespace {
constexpr std::size_t kPieceCapacity = 65536;
}

void DebugTrace(const char16_t* function, unsigned line, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    // Diagnostics never fail their caller.
    win::GuardedCall([&] {
        // Allocated inside the guard, so running out of memory loses only the message.
        std::vector<char16_t> piece(kPieceCapacity);
        FormatWideString(piece.data(), piece.size(), u"%s(%u) - ", function, line);
        OutputDebugStringW(piece.data());
        FormatWideStringV(piece.data(), piece.size(), format, args);
        OutputDebugStringW(piece.data());
        OutputDebugStringW(u"\n");
    });
    va_end(args);
}
