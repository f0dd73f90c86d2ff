/*
 * Decides whether a theme may use a folder name. IsValidThemeAlias judges the name alone, while
 * CheckThemeAliasFolder looks at what stands there and compares the GUID in its Template.ini with
 * the expected one.
 */
#include "theme/package/ThemeAlias.h"

#include <sys/stat.h>

#include "base/xml/XmlHandle.h"
#include "win/codepage.h"

bool IsValidThemeAlias(std::string_view alias) {
    // Refusing a leading dot also rules out "." and "..".
    if (alias.empty() || alias.size() > 255 || alias.front() == '.') return false;
    if (!win::IsValidUtf8(alias)) return false;
    for (const char c : alias) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\') return false;
    }
    return true;
}

std::string ReadTemplateGuid(const std::string& folder) {
    CXmlHandle description;
    const std::u16string path = win::Utf8ToUtf16(folder + "/Template.ini");
    if (!description.LoadFile(path.c_str()) || !description.IsWellFormed()) return {};
    description.ResetAll();
    if (!description.FindElement(u"Template") || !description.EnterElement()) return {};
    return win::Utf16ToUtf8(description.GetElementDataByName(u"GUID"));
}

bool SameTemplateGuid(std::string_view a, std::string_view b) {
    // An empty GUID matches nothing, not even another empty one, so a folder without a readable
    // Template.ini counts as another theme's.
    if (a.empty() || a.size() != b.size()) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

AliasFolderState CheckThemeAliasFolder(const std::string& templatesFolder, const std::string& alias,
                                       const std::string& guid) {
    const std::string folder = templatesFolder + "/" + alias;
    struct stat info {};
    // Any lstat failure counts as absent.
    if (::lstat(folder.c_str(), &info) != 0) return AliasFolderState::Absent;
    // lstat does not follow links, so a link to a folder lands here, as does a plain file.
    if (!S_ISDIR(info.st_mode)) return AliasFolderState::Link;
    const std::string held = ReadTemplateGuid(folder);
    return SameTemplateGuid(held, guid) ? AliasFolderState::Same : AliasFolderState::OtherTheme;
}
