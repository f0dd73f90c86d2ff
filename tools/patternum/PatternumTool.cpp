// patternum-tool: lists the theme templates below a folder as the template manager sees them.
//
//   patternum-tool list <folder>
//
// Note that loading a template prepares its timeline file once, as the program does.
#include <cstdio>
#include <string>

#include "patternum/Patternum.h"
#include "win/codepage.h"

namespace {

std::string Text(BSTR text) {
    std::string result = text ? win::Utf16ToUtf8(std::u16string(text, SysStringLen(text))) : "";
    SysFreeString(text);
    return result;
}

void PrintTemplate(IMoxResource* resource) {
    void* out = nullptr;
    if (FAILED(resource->QueryInterface(IID_IKQTemplate, &out))) return;
    auto* templ = static_cast<IKQTemplate*>(out);
    BSTR guid = nullptr, alias = nullptr, directory = nullptr;
    templ->GetGuid(&guid);
    templ->GetName(&alias);
    templ->GetDirectory(&directory);
    TemplateInfo info{};
    templ->GetTemplateInfo(&info);
    BYTE valid = 0;
    templ->IsValid(&valid);
    std::printf("%s  %-24s category %-4d %s  %s\n", Text(guid).c_str(), Text(alias).c_str(),
                info.type, valid ? "valid  " : "INVALID", Text(directory).c_str());
    templ->Release();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string(argv[1]) != "list") {
        std::fprintf(stderr, "usage: patternum-tool list <folder>\n");
        return 2;
    }
    IKQTemplateMgr* manager = nullptr;
    if (FAILED(CreateKQTemplateMgrInstance(reinterpret_cast<void**>(&manager)))) return 1;
    manager->Initialize(win::Utf8ToUtf16(argv[2]).c_str());
    INT count = 0;
    manager->GetCount(&count);
    for (INT i = 0; i < count; ++i) {
        IMoxResource* resource = nullptr;
        if (manager->GetResource(i, &resource) != S_OK) continue;
        PrintTemplate(resource);
        resource->Release();
    }
    INT categories = 0;
    manager->GetCategoryCount(&categories);
    std::printf("%d templates, %d categories\n", count, categories);
    for (INT i = 0; i < categories; ++i) {
        BSTR caption = nullptr;
        INT type = 0;
        if (SUCCEEDED(manager->GetCategory(i, &caption, &type)))
            std::printf("  category %d: %s\n", type, Text(caption).c_str());
    }
    manager->Release();
    return 0;
}
