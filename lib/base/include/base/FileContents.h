// Whole-file reading and writing for the libraries' own files. Reading takes only regular files up
// to a size cap and never blocks on a FIFO. Writing goes to a temporary file in the same folder
// that replaces the old file only after every byte has reached the disk, so a failed write loses
// nothing; an existing file keeps its permissions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The file's bytes. Returns 0, or the error number of what failed (EISDIR, EINVAL for a file that
// is not regular, EFBIG past `maxBytes`, or the system's); `bytes` is then empty.
int ReadFileContents(const std::string& path, std::size_t maxBytes, std::string& bytes);

// Replaces the file's contents, creating it when absent. Returns 0, or the error number of what
// failed, with the old file untouched and no temporary file left behind.
int ReplaceFileContents(const std::string& path, std::string_view bytes);
