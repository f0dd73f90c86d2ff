// patternum-tool: lists the theme templates below a folder as the program offers them.
//
//   patternum-tool list <folder>
//
// Every sub-folder is registered with the template manager in byte order of the names, as the
// theme page and the project service register theme folders, so one rule judges them all: a
// folder the manager refuses (a copy of a listed theme's GUID, no GUID) and a template it lists
// but the program cannot use are listed INVALID, with the reason after the folder.
//
// A root that is missing, no folder or may not be read is named with its cause (exit status 1).
// Note that loading a template prepares its timeline file once, as the program does.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "patternum/Patternum.h"
#include "win/codepage.h"
#include "win/filecause.h"

namespace {

std::string Text(const Bstr& text) {
    return win::Utf16ToUtf8(text.View());
}

void PrintTemplate(const ComPtr<IMoxResource>& resource) {
    ComPtr<IKQTemplate> templ;
    if (FAILED(resource.As(IID_IKQTemplate, templ))) return;
    Bstr guid, alias, directory;
    templ->GetGuid(guid.Put());
    templ->GetName(alias.Put());
    templ->GetDirectory(directory.Put());
    TemplateInfo info{};
    templ->GetTemplateInfo(&info);
    BYTE valid = 0;
    templ->IsValid(&valid);
    Bstr reason;
    if (!valid) ExplainTemplateFolder(directory.Get(), reason.Put());
    std::printf("%s  %-24s category %-4d %s  %s%s%s\n", Text(guid).c_str(), Text(alias).c_str(),
                info.type, valid ? "valid  " : "INVALID", Text(directory).c_str(),
                reason.View().empty() ? "" : ": ", Text(reason).c_str());
}

// The sub-folders of the root, by byte order of their names.
std::vector<std::filesystem::path> SubFolders(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> folders;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(root, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code kindError;
        if (entry->is_directory(kindError)) folders.push_back(entry->path());
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

// A folder the manager refuses: it has no template, so no GUID, name or category is shown.
void PrintRefusal(const std::filesystem::path& folder, HRESULT refusal) {
    const char* reason = PatternumErrorText(refusal);
    std::printf("%-38s  %-24s category %-4s %s  %s: %s\n", "-", "-", "-", "INVALID",
                folder.string().c_str(), reason ? reason : "the template library refuses it");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string(argv[1]) != "list") {
        std::fprintf(stderr, "usage: patternum-tool list <folder>\n");
        return 2;
    }
    // A root that cannot be listed is named: its empty list would read as a folder of no themes.
    if (const std::string cause = win::FileProblemText(win::ReadProblem(argv[2], true));
        !cause.empty()) {
        std::fprintf(stderr, "patternum-tool: %s: %s\n", argv[2], cause.c_str());
        return 1;
    }
    ComPtr<IKQTemplateMgr> manager;
    if (FAILED(CreateKQTemplateMgrInstance(manager.PutVoid()))) return 1;
    std::vector<std::pair<std::filesystem::path, HRESULT>> refused;
    for (const std::filesystem::path& folder : SubFolders(argv[2])) {
        ComPtr<IKQTemplate> added;
        const HRESULT registered =
            manager->AddTemplateFolder(win::Utf8ToUtf16(folder.string()).c_str(), added.Put());
        if (FAILED(registered)) refused.emplace_back(folder, registered);
    }
    INT count = 0;
    manager->GetCount(&count);
    for (INT i = 0; i < count; ++i) {
        ComPtr<IMoxResource> resource;
        if (manager->GetResource(i, resource.Put()) != S_OK) continue;
        PrintTemplate(resource);
    }
    for (const auto& [folder, refusal] : refused) PrintRefusal(folder, refusal);
    INT categories = 0;
    manager->GetCategoryCount(&categories);
    std::printf("%d templates, %d categories\n", count, categories);
    for (INT i = 0; i < categories; ++i) {
        Bstr caption;
        INT type = 0;
        if (SUCCEEDED(manager->GetCategory(i, caption.Put(), &type)))
            std::printf("  category %d: %s\n", type, Text(caption).c_str());
    }
    return 0;
}
