// Morphis's log: each line is formatted (at most 1023 characters) and handed to the callback the
// host gave InitMorphis; without a callback the line is dropped. MorphisLog is also the log
// function the transition modules receive.
#pragma once

#include <cstdint>

#include "morphis/Morphis.h"

// Sets the host's callback (null drops every line).
void SetHostLog(TransitionLogFn log);

extern "C" {
// Formats a line (FormatWideString rules; %s and %ls take const char16_t*) and passes it on.
__attribute__((visibility("hidden"))) void MorphisLog(const char16_t* format, ...);
}
