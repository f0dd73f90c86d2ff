// What the build ships in the program folder's Templates/: the four themes, as a person picks
// them, and (MediaProbe.h) small readers of their media files for the tests.
// QUELLARY_PROGRAM_FOLDER is the test's program folder.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "MediaProbe.h"

namespace themetest {

namespace fs = std::filesystem;

struct ShippedTheme {
    const char* folder;
    const char* guid;
    int type;
    const char* category;
    bool frameMetadata;
    std::vector<std::string> masks;  // the shipped masks its photos are cut in
    int photoFrames;                 // photo slots in a shipped photo frame
};

inline const ShippedTheme kShippedThemes[] = {
    {"Birthday", "{6E1F3A20-5B7C-4D2E-9A11-0C5E7B3D0004}", 3, "Celebrations", false, {}, 1},
    {"Simple", "{6E1F3A20-5B7C-4D2E-9A11-0C5E7B3D0001}", 1, "Everyday", false, {}, 0},
    {"Summer Holiday", "{6E1F3A20-5B7C-4D2E-9A11-0C5E7B3D0002}", 2, "Travel", true, {}, 0},
    {"Wedding",
     "{6E1F3A20-5B7C-4D2E-9A11-0C5E7B3D0003}",
     3,
     "Celebrations",
     false,
     {"Heart.png", "Oval.png"},
     0},
};

// A test case's theme in its output: its folder name.
inline void PrintTo(const ShippedTheme& theme, std::ostream* out) {
    *out << theme.folder;
}

inline fs::path ShippedRoot() {
    return fs::path(QUELLARY_PROGRAM_FOLDER) / "Templates";
}

}  // namespace themetest
