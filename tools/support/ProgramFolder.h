// The program folder as the tools find it, through the trace library's GetAppFolder: the folder of
// the running tool, which lies in the program folder. The tools include it beside
// journa/Journa.h's library.
#pragma once

#include <filesystem>

#include "journa/Journa.h"
#include "win/codepage.h"

namespace toolsupport {

inline std::filesystem::path ProgramFolder() {
    char16_t folder[4096];
    GetAppFolder(folder, sizeof folder / sizeof folder[0]);
    return std::filesystem::path(win::Utf16ToUtf8(folder));
}

}  // namespace toolsupport
