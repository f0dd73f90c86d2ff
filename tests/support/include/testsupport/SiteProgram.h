// What the fake sites' programs share: their numeric options, the files they leave for their
// clients (written beside and renamed, so a reader never sees half a file) and serving until the
// announced time is over or the program is asked to stop (SIGINT, SIGTERM).
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// Whether `text` is a decimal number within low..high; the number goes to `value`.
bool ParseProgramNumber(const char* text, long long low, long long high, long long& value);
void WriteFileWhole(const std::filesystem::path& path, const std::string& bytes);
// From now on SIGINT and SIGTERM ask the program to stop.
void CatchStopSignals();
// Returns after `seconds`, or sooner when the program is asked to stop.
void ServeUntilStopped(long long seconds);

}  // namespace testsupport
