#include "MorphisLog.h"

#include <atomic>
#include <cstdarg>

#include "win/guard.h"
#include "win/wideformat.h"

namespace {

constexpr std::size_t kLogLineCapacity = 1024;  // characters, terminator included

std::atomic<TransitionLogFn> g_hostLog{nullptr};

}  // namespace

void SetHostLog(TransitionLogFn log) {
    g_hostLog.store(log);
}

extern "C" void MorphisLog(const char16_t* format, ...) {
    const TransitionLogFn log = g_hostLog.load();
    if (!log) return;
    char16_t line[kLogLineCapacity];
    va_list args;
    va_start(args, format);
    FormatWideStringV(line, kLogLineCapacity, format, args);
    va_end(args);
    // A module calls this through a C function pointer: nothing may escape from the host's side.
    win::GuardedCall([&] { log(line); });
}
