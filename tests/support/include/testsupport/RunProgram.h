// Runs a command-line tool of the build the way a reviewer would, for the tools' tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// Runs `program` with `arguments` (no shell), its standard output into the file `output` and its
// standard error discarded; answers the exit status, or -1 when it could not run or did not exit.
int RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& output);

}  // namespace testsupport
