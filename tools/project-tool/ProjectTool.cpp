// project-tool: opens a theme template as the program does and shows the project that the
// project service bridge (libHubrix.so) lays out from it.
//
//   project-tool open <template folder>   starts a new project from the theme and prints its
//                                         storyboard and the clips of every track
//
// Like the program, the tool initialises the resource library root first ($QUELLARY_RESOURCE_DIR
// when set, else the user's resource folder), which also starts the template manager over the
// program folder's Templates/. A folder the manager does not list yet is registered with it.
// Exit status 0 when the theme opened, 1 with the reason when it did not, 2 for a wrong command.
#include <cstdio>
#include <filesystem>
#include <string>

#include "MissingFiles.h"
#include "ProjectReport.h"
#include "asseta/Asseta.h"
#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "win/codepage.h"

namespace {

namespace fs = std::filesystem;

int Fail(const std::string& reason) {
    std::fprintf(stderr, "project-tool: %s\n", reason.c_str());
    return 1;
}

bool InitializeResources() {
    ComPtr<IMoxResourceLib> root;
    return SUCCEEDED(CreateMoxResourceLibInstance(root.PutVoid())) && root &&
           SUCCEEDED(root->Initialize());
}

// The template of `folder`: the one the manager lists for it, else the folder registered now.
ComPtr<IKQTemplate> FindTemplate(const fs::path& folder) {
    ComPtr<IKQTemplateMgr> manager;
    if (FAILED(CreateKQTemplateMgrInstance(manager.PutVoid())) || !manager) return {};
    const std::u16string wanted = win::Utf8ToUtf16(folder.string());
    INT count = 0;
    manager->GetCount(&count);
    for (INT index = 0; index < count; ++index) {
        ComPtr<IMoxResource> resource;
        ComPtr<IKQTemplate> theme;
        Bstr directory;
        if (manager->GetResource(index, resource.Put()) == S_OK &&
            SUCCEEDED(resource.As(IID_IKQTemplate, theme)) &&
            SUCCEEDED(theme->GetDirectory(directory.Put())) && directory.Text() == wanted)
            return theme;
    }
    ComPtr<IKQTemplate> added;
    manager->AddTemplateFolder(wanted.c_str(), added.Put());
    return added;
}

int OpenCommand(const std::string& argument) {
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(fs::absolute(argument), error);
    if (error || !fs::is_directory(folder)) return Fail(argument + " is not a folder");
    if (!InitializeResources()) return Fail("no resource folder (set QUELLARY_RESOURCE_DIR)");
    const ComPtr<IKQTemplate> theme = FindTemplate(folder);
    if (!theme) return Fail(folder.string() + " is not a theme (no GUID in its Template.ini)");
    ComPtr<IHubrix> hubrix;
    if (FAILED(CreateKQServiceInstance(hubrix.Put())))
        return Fail("the project service cannot be made");
    toolsupport::MissingFiles missing;
    hubrix->AddListener(&missing);
    const HRESULT opened = hubrix->OpenTemplate(theme.Get());
    hubrix->RemoveListener(&missing);
    if (FAILED(opened)) {
        for (const std::string& path : missing.Paths())
            std::fprintf(stderr, "project-tool: missing: %s\n", path.c_str());
        return Fail("the theme " + folder.string() +
                    " does not open: its Template.xml cannot be read, names a missing file, has "
                    "a group without placeholder or background clip, or its VideoData.flg "
                    "cannot be opened");
    }
    projecttool::PrintStoryboard(hubrix.Get());
    projecttool::PrintTracks(hubrix.Get());
    return 0;
}

int Usage() {
    std::fprintf(stderr, "usage: project-tool open <template folder>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "open") return OpenCommand(argv[2]);
    return Usage();
}
