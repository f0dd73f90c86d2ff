// CResourceLibSettings: the shared settings file of the resource managers, "MoxResourceLib.xml"
// beside the resource library. Each manager reads it once while it initialises, selects the one
// element that belongs to it and reads its keys; whatever the file does not give keeps the
// manager's built-in default. Nothing writes the file.
//
//   <MoxResourceLib>
//     <ResourceMgr><ResourceMgrType>0</ResourceMgrType><ThumbnaiInfo>...</ThumbnaiInfo></ResourceMgr>
//     <ResourceMgr name="MoxMotionResourceMgr"><ThumbWidth>160</ThumbWidth>...</ResourceMgr>
//   </MoxResourceLib>
//
// A manager: builds the path (SettingsFilePath), calls Load (on false it traces
// kSettingsNotLoadedMessage and keeps its defaults), selects its element (SelectByType or
// SelectByName) and reads GetNumber / GetFolder for its keys. Each key is looked up from the
// first child of the selected element, so keys may stand in any order.
#pragma once

#include <string>
#include <string_view>

#include "base/xml/XmlHandle.h"

inline constexpr const char16_t* kSettingsFileName = u"MoxResourceLib.xml";
inline constexpr const char16_t* kSettingsNotLoadedMessage =
    u"ResourceLib xml not load, use default param";

// How a manager turns its folder path into the settings file's path.
enum class SettingsLocation {
    InFolder,      // the media-file manager: the file name is appended to the path as it is
    BesideFolder,  // the other managers: the path is cut after its last '/' first
};

class CResourceLibSettings {
public:
    static std::u16string SettingsFilePath(std::u16string_view folder, SettingsLocation location);

    // Loads the file and finds the root MoxResourceLib. False when the file is missing,
    // unreadable or not well formed, or has another root.
    bool Load(std::u16string_view path);

    // Selects the settings of the manager whose ResourceMgr has a ResourceMgrType child giving
    // `type` (a missing or non-numeric type reads 0). `group` names the child element that holds
    // the keys (a match without it is passed over); null means the ResourceMgr element itself.
    // The first match wins, or with `lastWins` the last. False when nothing matches.
    bool SelectByType(INT type, LPCWSTR group, bool lastWins);
    // Selects the first ResourceMgr whose "name" attribute is exactly `name`.
    bool SelectByName(LPCWSTR name);

    // A key's value as a decimal number (ParseSettingsNumber); 0 when the key is missing.
    INT GetNumber(LPCWSTR key);
    // A key's text; empty when the key is missing.
    std::u16string GetText(LPCWSTR key);
    // A folder key with its placeholders expanded (ExpandPathMacros). False when a placeholder's
    // folder cannot be had: the caller then keeps the folder it had.
    bool GetFolder(LPCWSTR key, std::u16string& folder);

private:
    template <class Matches>
    bool Select(Matches matches, LPCWSTR group, bool lastWins);
    bool EnterManager(int index);

    CXmlHandle m_xml;
};

// Reads a decimal integer from the start of a text: leading white space and a sign are allowed,
// reading stops at the first other character, and a text without digits gives 0. Values past
// the 32-bit range are clamped to it.
INT ParseSettingsNumber(std::u16string_view text);

// Real numbers as the resource files hold them: a value in "%f" form (C locale) and its reading
// (leading white space and a sign allowed; 0 when the text holds no number).
std::u16string FixedText(double value);
double ReadDecimalText(std::u16string_view text);

// Replaces, once each and in this order, "$UserDocument$" (the XDG documents folder; followed by
// '/' unless the whole text is the placeholder), "$TempDir$" ($TMPDIR or /tmp, with a trailing
// '/') and "$AppPath$" (the program's folder and '/'). False when a folder cannot be had.
bool ExpandPathMacros(std::u16string_view text, std::u16string& result);
