// The template of a theme folder as the tools and their tests find it: the one the template
// manager lists for the folder (compared as a canonical path), else the folder registered now;
// and the theme the tools work with, one the template library also finds usable. The tools
// include it beside patternum/Patternum.h and link the template library.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "ToolSupport.h"
#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "patternum/Patternum.h"
#include "win/codepage.h"

namespace toolsupport {

// The template the manager lists for the folder, else the folder registered now. Null when the
// folder does not exist, the manager cannot be made or refuses the folder; `why` (when given)
// then receives the reason in words.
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

// Why the template library finds the theme folder unusable, with the file at fault ("the music
// file its timeline names is missing: /themes/Simple/Music.mp3"); empty when it is usable.
inline std::string TemplateFolderFault(const std::filesystem::path& folder) {
    Bstr explained;
    const HRESULT usable =
        ExplainTemplateFolder(win::Utf8ToUtf16(folder.string()).c_str(), explained.Put());
    if (SUCCEEDED(usable)) return {};
    const std::string text = win::Utf16ToUtf8(explained.View());
    return text.empty() ? "the template library refuses it" : text;
}

// The theme of a folder when the template library lists it and finds it usable; otherwise null,
// with the tools' line for the refused theme in `reason`.
inline ComPtr<IKQTemplate> UsableTheme(const std::filesystem::path& folder, std::string& reason) {
    std::string why;
    ComPtr<IKQTemplate> theme = FindTemplate(folder, &why);
    if (theme) why = TemplateFolderFault(folder);
    if (why.empty()) return theme;
    reason = ThemeRefusal(folder, why);
    return {};
}

}  // namespace toolsupport
