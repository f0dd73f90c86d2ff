// patternum-tool: lists the theme templates below a folder as the template manager sees them.
//
//   patternum-tool list <folder>
//
// A template the program cannot use is listed INVALID, with the reason after its folder.
//
// Note that loading a template prepares its timeline file once, as the program does.
#include <cstdio>
#include <string>

#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "patternum/Patternum.h"
#include "win/codepage.h"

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
    const char* reason = valid ? nullptr : PatternumErrorText(CheckTemplateFolder(directory.Get()));
    std::printf("%s  %-24s category %-4d %s  %s%s%s\n", Text(guid).c_str(), Text(alias).c_str(),
                info.type, valid ? "valid  " : "INVALID", Text(directory).c_str(),
                reason ? ": " : "", reason ? reason : "");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string(argv[1]) != "list") {
        std::fprintf(stderr, "usage: patternum-tool list <folder>\n");
        return 2;
    }
    ComPtr<IKQTemplateMgr> manager;
    if (FAILED(CreateKQTemplateMgrInstance(manager.PutVoid()))) return 1;
    manager->Initialize(win::Utf8ToUtf16(argv[2]).c_str());
    INT count = 0;
    manager->GetCount(&count);
    for (INT i = 0; i < count; ++i) {
        ComPtr<IMoxResource> resource;
        if (manager->GetResource(i, resource.Put()) != S_OK) continue;
        PrintTemplate(resource);
    }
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
