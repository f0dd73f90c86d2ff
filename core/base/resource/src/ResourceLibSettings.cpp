/*
 * Finds, loads and reads an XML settings file for resource managers, and turns its text values
 * into numbers and folders. A caller builds the path with SettingsFilePath, calls Load, picks one
 * manager element with SelectByType or SelectByName, and then reads keys with GetNumber, GetText
 * or GetFolder. These steps share the position held in m_xml: a successful selection leaves it
 * inside the chosen element or its group, and the getters look keys up from there. GetFolder also
 * runs the text through ExpandPathMacros, which takes folders from the environment, the user
 * database and the application.
 */
#include "base/resource/ResourceLibSettings.h"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

#include "journa/Journa.h"
#include "win/codepage.h"
#include "win/wideformat.h"

namespace {

constexpr const char16_t* kRoot = u"MoxResourceLib";
constexpr const char16_t* kManager = u"ResourceMgr";
constexpr const char16_t* kManagerType = u"ResourceMgrType";

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    // Returning a std::string copies the name out of getpwuid's record, which a later call may
    // overwrite.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return {};
}

// The documents folder from the XDG user-dirs file, else ~/Documents; empty when there is no
// home folder.
std::string DocumentsFolder() {
    const std::string home = HomeFolder();
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored in favour of ~/.config.
    const std::string config =
        configHome && *configHome == '/' ? configHome : (home.empty() ? "" : home + "/.config");
    std::ifstream file(config + "/user-dirs.dirs");
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    for (std::string line; std::getline(file, line);) {
        // Searching backwards from position 0 tests only the start of the line, so commented or
        // indented entries are passed over.
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        value = value.substr(0, value.find('"'));
        // Only a leading $HOME, five characters, is expanded: with home /home/u, "$HOME/Papers/"
        // becomes "/home/u/Papers/" and then loses its last slash.
        if (value.rfind("$HOME", 0) == 0) {
            if (home.empty()) return {};
            value = home + value.substr(5);
        }
        while (value.size() > 1 && value.back() == '/') value.pop_back();
        // An empty or relative value does not end the search; a later line may still supply an
        // absolute one.
        if (!value.empty() && value[0] == '/') return value;
    }
    return home.empty() ? std::string() : home + "/Documents";
}

std::string TemporaryFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, so back() below has a character to look at.
    std::string folder = tmp && *tmp ? tmp : "/tmp";
    if (folder.back() != '/') folder += '/';
    return folder;
}

std::u16string ApplicationFolder() {
    char16_t buffer[512] = {};
    // The empty result makes ExpandPathMacros fail instead of producing a path that starts at the
    // root.
    if (GetAppFolder(buffer, 512) <= 0) return {};
    return std::u16string(buffer) + u"/";
}

void ReplaceFirst(std::u16string& text, std::u16string_view placeholder,
                  std::u16string_view value) {
    // Only the first occurrence is replaced, and the inserted value is not searched again here.
    const std::size_t at = text.find(placeholder);
    if (at != std::u16string::npos) text.replace(at, placeholder.size(), value);
}

}  // namespace

// Skips leading white space, takes at most one sign, then reads digits up to the first other
// character. Text without digits there gives 0: " 240abc" is 240, "- 5" is 0.
INT ParseSettingsNumber(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // Clamping after each digit keeps value from overflowing however long the text is. The
        // limit is one above the INT maximum so that the minimum stays reachable: 2147483648
        // negates to -2147483648, while the positive case is cut to 2147483647 below.
        if (value > std::numeric_limits<INT>::max() + 1LL)
            value = std::numeric_limits<INT>::max() + 1LL;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<INT>::max()) value = std::numeric_limits<INT>::max();
    return static_cast<INT>(value);
}

std::u16string FixedText(double value) {
    // The largest finite double prints as 309 digits, a point and six decimals; with a sign and
    // the terminator that is 318 units.
    char16_t text[400];
    FormatWideString(text, sizeof text / sizeof text[0], u"%f", value);
    return text;
}

double ReadDecimalText(std::u16string_view text) {
    while (!text.empty() &&
           (text.front() == u' ' || (text.front() >= u'\t' && text.front() <= u'\r')))
        text.remove_prefix(1);
    // std::from_chars accepts neither leading white space nor a plus sign, so both are removed
    // first.
    if (!text.empty() && text.front() == u'+') text.remove_prefix(1);
    std::string ascii;
    for (const char16_t unit : text) {
        if (unit == 0 || unit > 0x7F || ascii.size() >= 400) break;
        ascii.push_back(static_cast<char>(unit));
    }
    double value = 0.0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // Text after the number is ignored; no number, or one out of range, gives 0.
    return result.ec == std::errc{} ? value : 0.0;
}

// Expands the documents, temporary and application placeholders in that order, each at its first
// occurrence. On false, result may already hold unexpanded or partly expanded text and must not be
// used.
bool ExpandPathMacros(std::u16string_view text, std::u16string& result) {
    constexpr std::u16string_view kDocuments = u"$UserDocument$";
    constexpr std::u16string_view kTemporary = u"$TempDir$";
    constexpr std::u16string_view kApplication = u"$AppPath$";
    result = text;
    if (result.find(kDocuments) != std::u16string::npos) {
        const std::string documents = DocumentsFolder();
        if (documents.empty()) return false;
        std::u16string folder = win::Utf8ToUtf16(documents);
        // DocumentsFolder returns no trailing slash, unlike the other two folders, so one is added
        // unless the placeholder is the whole text: "$UserDocument$Media/" becomes
        // "/home/u/Documents/Media/".
        if (text != kDocuments) folder += u'/';
        ReplaceFirst(result, kDocuments, folder);
    }
    if (result.find(kTemporary) != std::u16string::npos)
        ReplaceFirst(result, kTemporary, win::Utf8ToUtf16(TemporaryFolder()));
    if (result.find(kApplication) != std::u16string::npos) {
        const std::u16string application = ApplicationFolder();
        if (application.empty()) return false;
        ReplaceFirst(result, kApplication, application);
    }
    return true;
}

std::u16string CResourceLibSettings::SettingsFilePath(std::u16string_view folder,
                                                      SettingsLocation location) {
    if (location == SettingsLocation::BesideFolder) {
        // Cuts after the last slash: "/res/Motion" gives "/res/", while "/res/Motion/" stays
        // whole. Without a slash the folder is empty and the file name stands alone.
        const std::size_t separator = folder.rfind(u'/');
        folder = separator == std::u16string_view::npos ? std::u16string_view()
                                                        : folder.substr(0, separator + 1);
    }
    // No separator is inserted, so an InFolder path must already end in a slash.
    return std::u16string(folder) + kSettingsFileName;
}

bool CResourceLibSettings::Load(std::u16string_view path) {
    // The copy supplies the terminating null that a string_view does not promise.
    const std::u16string file(path);
    if (!m_xml.LoadFile(file.c_str())) return false;
    m_xml.ResetAll();
    return m_xml.FindElement(kRoot);
}

// Puts the handle inside the index-th ResourceMgr of the root.
bool CResourceLibSettings::EnterManager(int index) {
    m_xml.ResetAll();
    return m_xml.FindElement(kRoot) && m_xml.EnterElement() &&
           m_xml.FindElementAt(kManager, index) && m_xml.EnterElement();
}

// Works in two passes because matches() and the group search move the position: the loop only
// notes an index, then EnterManager goes back to it. A manager that matches but lacks the wanted
// group is passed over, and the loop ends when there is no element at the next index.
template <class Matches>
bool CResourceLibSettings::Select(Matches matches, LPCWSTR group, bool lastWins) {
    int chosen = -1;
    for (int index = 0; EnterManager(index); ++index) {
        if (!matches() || (group && !m_xml.FindElement(group))) continue;
        chosen = index;
        if (!lastWins) break;
    }
    if (chosen < 0 || !EnterManager(chosen)) return false;
    return !group || (m_xml.FindElement(group) && m_xml.EnterElement());
}

bool CResourceLibSettings::SelectByType(INT type, LPCWSTR group, bool lastWins) {
    // An element without a type reads as 0 and therefore matches type 0.
    return Select(
        [&] { return ParseSettingsNumber(m_xml.GetElementDataByName(kManagerType)) == type; },
        group, lastWins);
}

bool CResourceLibSettings::SelectByName(LPCWSTR name) {
    // A null name is compared as an empty one; the comparison is case-sensitive.
    const std::u16string wanted(name ? name : u"");
    return Select(
        [&] {
            // The attribute belongs to the ResourceMgr element itself: the parent position.
            return m_xml.Doc().GetAttributeAt(m_xml.Doc().GetParentPos(), u"name") == wanted;
        },
        nullptr, false);
}

INT CResourceLibSettings::GetNumber(LPCWSTR key) {
    return ParseSettingsNumber(m_xml.GetElementDataByName(key));
}

std::u16string CResourceLibSettings::GetText(LPCWSTR key) {
    return m_xml.GetElementDataByName(key);
}

bool CResourceLibSettings::GetFolder(LPCWSTR key, std::u16string& folder) {
    std::u16string expanded;
    // Expanding into a local leaves the caller's folder untouched on failure.
    if (!ExpandPathMacros(GetText(key), expanded)) return false;
    folder = std::move(expanded);
    return true;
}
