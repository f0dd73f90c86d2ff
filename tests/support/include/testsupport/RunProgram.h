// Runs a command-line tool of the build the way a reviewer would, for the tools' tests.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// Runs `program` with `arguments` (no shell), its standard output into the file `output` and its
// standard error discarded; answers the exit status, or -1 when it could not run or did not exit.
int RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& output);

// Starts `program` the same way with its standard error into the file `errors`; the child's
// process id, or -1 when it could not start. WaitForProgram collects it.
pid_t StartProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& output, const std::filesystem::path& errors);
// The exit status of a child StartProgram started, or -1 when it did not exit by itself.
int WaitForProgram(pid_t child);

// The id of a process that no longer runs (a child that ended and was reaped), for the names of
// what a killed process left; -1 when no child could be started.
pid_t EndedProcessId();

}  // namespace testsupport
