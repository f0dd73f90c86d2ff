// Whole-file input and output for the subtitle object: a file is read at once (with a size cap),
// and written to a temporary file in the same folder that replaces the old file only after every
// byte has reached the disk, so a failed save loses nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The file's bytes; false when it cannot be read, is not a regular file or is larger than
// maxBytes.
bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& bytes);

// Replaces the file's contents (creating it when absent; an existing file keeps its permissions).
// False, with the old file untouched, when any step fails.
bool ReplaceFileContents(const std::string& path, std::string_view bytes);
