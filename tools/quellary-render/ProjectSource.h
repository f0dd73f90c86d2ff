// The project a rendering reads, built through the project service as the editing window builds
// it: a project file opened, or a theme opened with photos added and, optionally, its music
// replaced. Needs the initialised resource library root (toolsupport::InitializeResources).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/com/ComPtr.h"
#include "hubrix/Hubrix.h"

namespace quellaryrender {

struct ThemeProject {
    std::filesystem::path theme;  // a theme folder (with its Template.ini)
    std::vector<std::filesystem::path> photos;
    std::filesystem::path music;  // empty: the theme's own
};

// The service with the project open, or null with `reason` naming the file and the cause (a
// project that names a missing file, or is damaged in parts, is not made short).
ComPtr<IHubrix> OpenProjectFile(const std::filesystem::path& file, std::string& reason);
ComPtr<IHubrix> BuildThemeProject(const ThemeProject& project, std::string& reason);

}  // namespace quellaryrender
