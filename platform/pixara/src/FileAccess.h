// Reading a picture file whole into memory and writing an encoded one, through the shared
// whole-file helpers: only regular files are read, never past the library's picture-file cap, and
// a save replaces the old file only once every byte is on the disk, keeping its permissions.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "win/comlite.h"

// Files above this cannot be pictures the library would load.
inline constexpr std::size_t kMaxPictureFileBytes = std::size_t{1} << 30;

// The path as UTF-8; empty for a null or empty path.
std::string PathFromWide(LPCWSTR path);

// The bytes of the picture file at `path`: kPixLoadOk, or kPixLoadTooLarge for a file larger
// than kMaxPictureFileBytes, kPixLoadCutShort for an empty one, kPixLoadUnreadable for a
// missing, unreadable or irregular one.
INT ReadPictureFile(const std::string& path, std::string& bytes);
// Up to `count` bytes from the start of the picture file at `path` (fewer for a shorter file):
// false, with `bytes` empty, for a missing, unreadable or irregular file. Never blocks on a FIFO.
bool ReadPictureFileStart(const std::string& path, std::size_t count, std::string& bytes);
// Replaces the file at `path` with the encoded bytes; 0, or the error number of what failed, with
// the old file untouched.
int ReplacePictureFile(const std::string& path, const std::vector<BYTE>& bytes);
