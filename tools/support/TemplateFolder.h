// The template of a theme folder as the tools and their tests find it: the one the template
// manager lists for the folder (compared as a canonical path), else the folder registered now.
// Null when the folder does not exist, the manager cannot be made or refuses the folder; `why`
// (when given) then receives the reason in words. The tools include it beside
// patternum/Patternum.h and link the template library.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "patternum/Patternum.h"
#include "win/codepage.h"

namespace toolsupport {

inline ComPtr<IKQTemplate> FindTemplate(const std::filesystem::path& folder,
                                        std::string* why = nullptr) {
    const auto refuse = [why](const char* reason) {
        if (why) *why = reason ? reason : "the template library refuses it";
        return ComPtr<IKQTemplate>();
    };
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, error);
    if (error || !std::filesystem::is_directory(canonical)) return refuse("it is no folder");
    ComPtr<IKQTemplateMgr> manager;
    if (FAILED(CreateKQTemplateMgrInstance(manager.PutVoid())) || !manager)
        return refuse("the template manager cannot be made");
    const std::u16string wanted = win::Utf8ToUtf16(canonical.string());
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
    const HRESULT refused = manager->AddTemplateFolder(wanted.c_str(), added.Put());
    if (FAILED(refused)) return refuse(PatternumErrorText(refused));
    return added;
}

}  // namespace toolsupport
