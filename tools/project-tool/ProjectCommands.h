// The project commands of project-tool: making a project file from a theme and media, showing
// one, and editing one through the project service as the program does. Changing commands write
// the project back in one replacement and print the storyboard; a failure writes nothing.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ResourceRoot.h"
#include "TemplateFolder.h"
#include "base/com/ComPtr.h"
#include "patternum/Patternum.h"

namespace projecttool {

// Prints the reason to stderr; exit status 1.
int Fail(const std::string& reason);
// Prints why the arguments cannot be taken (an output that is one of the project's files) to
// stderr; exit status 2.
int Refuse(const std::string& reason);
// What RunProjectCommand answers for an unknown command or wrong arguments: the usage follows.
inline constexpr int kWrongCommand = -1;
// Why a usable theme still did not open: what only the editing engine finds.
std::string ThemeDoesNotOpen(const std::filesystem::path& folder);
using toolsupport::FindTemplate;
using toolsupport::InitializeResources;
using toolsupport::UsableTheme;

// Runs `command` (new, info, add, remove, move, caption, music, volume, fit, change) with its
// arguments; `templates` names the folder whose theme folders are registered first (empty: the
// program folder's Templates/ the manager starts with). The exit status, kWrongCommand for an
// unknown command or wrong arguments.
int RunProjectCommand(const std::string& command, const std::vector<std::string>& arguments,
                      const std::filesystem::path& templates);

}  // namespace projecttool
