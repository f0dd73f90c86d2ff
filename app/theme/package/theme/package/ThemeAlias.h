// The name of a theme as the theme service gives it becomes a folder name: it is checked before
// any path is made from it.
#pragma once

#include <string>
#include <string_view>

// A usable alias: valid UTF-8 of 1 to 255 bytes, without "/", "\" or control characters and not
// beginning with ".".
bool IsValidThemeAlias(std::string_view alias);

enum class AliasFolderState {
    Absent,     // no such folder yet
    Same,       // a folder holding this GUID
    Link,       // a symbolic link or something other than a folder
    OtherTheme  // a folder whose description names another GUID, or none
};

// What the folder `templatesFolder/alias` is for the theme `guid` (read from the folder's
// "Template.ini" as the template library reads it; GUIDs compared without regard to ASCII case).
// The alias must be valid.
AliasFolderState CheckThemeAliasFolder(const std::string& templatesFolder, const std::string& alias,
                                       const std::string& guid);

// Whether two GUID texts name the same template (ASCII case ignored); never for an empty one.
bool SameTemplateGuid(std::string_view a, std::string_view b);

// The GUID the description "Template.ini" of a folder names; empty when it has none.
std::string ReadTemplateGuid(const std::string& folder);
