// ListSystemFontFiles: this platform's system fonts folder. Tests and reviewers point
// QUELLARY_FONT_DIR at a folder of their own so that the font list does not depend on the machine.
#pragma once

#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kFontFolderVariable = "QUELLARY_FONT_DIR";

// The regular files of the folder QUELLARY_FONT_DIR names when it is set (nothing when that folder
// cannot be read), else the TrueType files and collections fontconfig knows. Sorted by bytes,
// each path once.
std::optional<std::vector<std::string>> ListSystemFontFiles();
