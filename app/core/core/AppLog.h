// The run's log: WriteLog writes "<level word>: <text>" as one line of the log file the
// application object opened (Journa's LogFileCreate); before that, and after it is closed, lines
// are dropped. Levels 0 to 4 are "Info", "Warning", "Error", "Exception" and "Debug".
#pragma once

#include <QString>

#include <cstdint>

enum TLogLevel : std::int32_t {
    llInfo = 0,
    llWarning = 1,
    llError = 2,
    llException = 3,
    llDebug = 4,
};

void WriteLog(const QString& text, std::int32_t level);

// The run's log handle (0 when none is open): set after LogFileCreate, cleared before
// LogFileDestroy.
void SetLogHandle(std::int32_t handle);
std::int32_t LogHandle();
