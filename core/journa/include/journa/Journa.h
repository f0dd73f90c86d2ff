// Journa, the logging library: one trace line per library event, the program's folder, and the
// main program's per-run log files.
//
// Trace lines go to the default log named by JQLogInit. Before it is named they go to the file
// that the environment variable QUELLARY_TRACE names, and without that nowhere. Every operation is
// thread-safe and never fails its caller: a log that cannot be written loses the line, nothing
// more.
//
// The original library was reached by ordinal; here each operation is exported by name:
//
//   ordinal   exported name
//   2         WriteTrace
//   341       GetAppFolder
//   (name)    LogFileCreate, JQLogInit, LogFileLog, LogFileDestroy, TraceLogOpen
#pragma once

#include <cstdint>

#define JOURNA_API __attribute__((visibility("default")))

extern "C" {

// Formats (FormatWideString rules) and appends one line to the default log. A text that does not
// end with a line break gets one.
JOURNA_API void WriteTrace(const char16_t* format, ...);

// Returns 1 when trace lines have a log to go to (the default log, or the file QUELLARY_TRACE
// names), else 0: a caller can then skip formatting a line that would be dropped.
JOURNA_API std::int32_t TraceLogOpen();

// Fills `buffer` with the folder of the running program, without a trailing separator, cut to
// `capacity` - 1 units (never inside a surrogate pair) and terminated. Returns the units written.
JOURNA_API std::int32_t GetAppFolder(char16_t* buffer, std::int32_t capacity);

// Opens a log file: created, or emptied unless `append` is non-zero. `maxBytes` >= 0 caps the
// file's size; -1 means no cap. With `keep` 0 lines past the cap are dropped. With `keep` above 0
// the log rotates instead: a line that would take the file past the cap first moves it to
// NAME.1.EXT (log.txt becomes log.1.txt), the older ones up by one to NAME.`keep`.EXT (the oldest
// is dropped), and a new file begins. Returns a handle above 0, or 0 when the file cannot be
// opened.
JOURNA_API std::int32_t LogFileCreate(const char16_t* path, std::int32_t maxBytes,
                                      std::int32_t append, std::int32_t keep);

// Names the default log that trace lines go to, opened as LogFileCreate does. A relative name
// lies in the folder of the latest file opened by LogFileCreate, else in
// $XDG_STATE_HOME/Quellary. Returns 1 when the log is open, else 0 (traces then go where they went
// before).
JOURNA_API std::int32_t JQLogInit(const char16_t* name, std::int32_t maxBytes, std::int32_t append,
                                  std::int32_t keep);

// Appends `text` as one line, stamped with the local time. Returns 1 when written, else 0.
JOURNA_API std::int32_t LogFileLog(std::int32_t handle, const char16_t* text);

// Closes a log file; an unknown handle is ignored.
JOURNA_API void LogFileDestroy(std::int32_t handle);
}
