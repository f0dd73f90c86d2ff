// project-tool: opens theme templates and project files as the program does, through the project
// service bridge (libHubrix.so), and edits projects with the program's operations.
//
//   project-tool open <template folder>   starts a new project from the theme and prints its
//                                         storyboard and the clips of every track
//   project-tool [--templates <root>] <command> ...
//     new <template folder> <media>... -o <project.vxp>   a project of the theme and the media
//     info <project.vxp>             its theme, storyboard, music pieces, length, the media files
//                                    that cannot be opened
//     add <project.vxp> <index> <media>...   remove <project.vxp> <index>...
//     move <project.vxp> <to> <index>...     caption <project.vxp> <index>
//     music <project.vxp> <file>|default     volume <project.vxp> <0-100>
//     fit <project.vxp> [ms]                 change <project.vxp> <template folder>
//
// Like the program, the tool initialises the resource library root first ($QUELLARY_RESOURCE_DIR
// when set, else the user's resource folder), which also starts the template manager over the
// program folder's Templates/; --templates registers the theme folders under another root, so
// that a project's theme is found by its GUID. A folder the manager does not list yet is
// registered with it. Changing commands write the project back in one replacement and print the
// storyboard; a damaged project that opens without what it cannot read is not written back (info
// shows it and says what was left out, exit 1). An output of new that is one of the new
// project's files (a photo, the theme's music), however its path reaches it, is refused before
// anything is written. Exit status 0 on success, 1 with the reason on failure (nothing is
// written), 2 for a wrong command or such an output.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "MissingFiles.h"
#include "ProjectCommands.h"
#include "ProjectReport.h"
#include "asseta/Asseta.h"
#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "win/codepage.h"

namespace {

namespace fs = std::filesystem;
using projecttool::Fail;
using projecttool::InitializeResources;

int OpenCommand(const std::string& argument) {
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(fs::absolute(argument), error);
    if (error || !fs::is_directory(folder)) return Fail(argument + " is not a folder");
    if (!InitializeResources()) return Fail("no resource folder (set QUELLARY_RESOURCE_DIR)");
    std::string reason;
    const ComPtr<IKQTemplate> theme = projecttool::UsableTheme(folder, reason);
    if (!theme) return Fail(reason);
    ComPtr<IHubrix> hubrix;
    if (FAILED(CreateKQServiceInstance(hubrix.Put())))
        return Fail("the project service cannot be made");
    toolsupport::MissingFiles missing;
    hubrix->AddListener(&missing);
    const HRESULT opened = hubrix->OpenTemplate(theme.Get());
    hubrix->RemoveListener(&missing);
    if (FAILED(opened)) {
        for (const std::string& line : missing.Lines())
            std::fprintf(stderr, "project-tool: unusable: %s\n", line.c_str());
        return Fail(projecttool::ThemeDoesNotOpen(folder));
    }
    projecttool::PrintStoryboard(hubrix.Get());
    projecttool::PrintTracks(hubrix.Get());
    return 0;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: project-tool open <template folder>\n"
                 "       project-tool [--templates <root>] <command> ...\n"
                 "         new <template folder> <media>... -o <project.vxp>\n"
                 "         info <project.vxp>\n"
                 "         add <project.vxp> <index> <media>...\n"
                 "         remove <project.vxp> <index>...\n"
                 "         move <project.vxp> <to> <index>...\n"
                 "         caption <project.vxp> <index>\n"
                 "         music <project.vxp> <file>|default\n"
                 "         volume <project.vxp> <0-100>\n"
                 "         fit <project.vxp> [ms]\n"
                 "         change <project.vxp> <template folder>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    fs::path templates;
    if (arguments.size() >= 2 && arguments[0] == "--templates") {
        templates = fs::absolute(arguments[1]);
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    if (arguments.empty()) return Usage();
    const std::string command = arguments.front();
    arguments.erase(arguments.begin());
    if (command == "open") return arguments.size() == 1 ? OpenCommand(arguments[0]) : Usage();
    const int status = projecttool::RunProjectCommand(command, arguments, templates);
    return status == projecttool::kWrongCommand ? Usage() : status;
}
