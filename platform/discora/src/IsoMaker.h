// The images and burn streams of the disc library, made by genisoimage run as a child program.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace discora {

// genisoimage's arguments for `folder` (an absolute path, so never read as an option): the
// DVD-Video layout when the folder holds VIDEO_TS, else Joliet and Rock Ridge; UDF either way;
// the folder's DiscoraBuildMark left out.
// `printSize` asks only for the size; `quiet` leaves out the progress lines.
std::vector<std::string> IsoArguments(const std::string& folder, std::string_view label,
                                      bool printSize, bool quiet);

// The image's size in bytes, or nothing when genisoimage could not size the folder.
std::optional<std::int64_t> IsoSize(const std::string& folder, std::string_view label);

// Starts genisoimage with `arguments`, its standard output on `outputFd` and its standard error on
// `errorFd` (-1: discarded), in a process group of its own (the terminal's signals go to the
// caller only); the child's process id, or -1.
pid_t StartIsoMaker(const std::vector<std::string>& arguments, int outputFd, int errorFd);

// Collects the child; true when it exited with 0. `kill` ends it first.
bool FinishIsoMaker(pid_t child, bool kill);

// The percentage of a progress line (" 12.34% done, estimate finish ..."), or nothing.
std::optional<double> ProgressPercent(std::string_view line);

}  // namespace discora
