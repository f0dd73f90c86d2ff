// Reading a picture file whole into memory and writing an encoded one safely: beside the target
// under a temporary name, flushed, then renamed over it, so a failed save never leaves a
// half-written file in the target's place.
#pragma once

#include <string>
#include <vector>

#include "win/comlite.h"

// Files above this cannot be pictures the library would load.
inline constexpr long long kMaxPictureFileBytes = 1LL << 30;

// The path as UTF-8; empty for a null or empty path.
std::string PathFromWide(LPCWSTR path);

bool ReadWholeFile(const std::string& path, std::vector<BYTE>& bytes);
bool WriteFileReplacing(const std::string& path, const std::vector<BYTE>& bytes);
