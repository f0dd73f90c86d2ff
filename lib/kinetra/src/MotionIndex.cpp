/*
 * Checks motion names and edits the index file on disk. Both writers load the whole document, step
 * into the root and the Custom or Template list, look for the element by its file name, change it
 * and save the document again. Nothing is kept in memory between calls, so each call sees the
 * index as it then stands on disk. A failure at any step returns false before the save is reached.
 */
#include "MotionIndex.h"

#include "base/com/FixedText.h"
#include "base/xml/XmlHandle.h"

namespace {

// Two braces, 32 digits and 4 dashes.
constexpr std::size_t kGuidTextLength = 38;

bool IsHexDigit(char16_t unit) {
    return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f') ||
           (unit >= u'A' && unit <= u'F');
}

LPCWSTR ListName(INT resType) {
    return resType == kUserMotionType ? u"Custom" : u"Template";
}

// Loads the index and enters its root and the named list.
bool EnterIndexList(CXmlHandle& xml, const std::u16string& path, LPCWSTR list) {
    return xml.LoadFile(path.c_str()) && xml.FindElement(u"MotionMgr") && xml.EnterElement() &&
           xml.FindElement(list) && xml.EnterElement();
}

// Makes the list's "Element" whose "MotionGUID" text is `fileName` current; false when none is.
bool FindIndexElement(CXmlHandle& xml, const std::u16string& fileName) {
    xml.ResetLevel();
    while (xml.FindNextElement(u"Element")) {
        xml.EnterElement();
        const bool found = xml.GetElementDataByName(u"MotionGUID") == fileName;
        // Left before the result is tested, so that a found element is current but not entered:
        // WriteIndexEntry enters it itself, and RemoveElement needs the element as a whole.
        xml.LeaveElement();
        if (found) return true;
    }
    return false;
}

}  // namespace

MotionIndexEntry::MotionIndexEntry(INT type, std::u16string_view aliasText,
                                   std::u16string_view guidText)
    : resType(type) {
    StoreFixedText(aliasText, alias, sizeof alias / sizeof alias[0]);
    StoreFixedText(guidText, guid, sizeof guid / sizeof guid[0]);
}

bool IsMotionGuidText(std::u16string_view text) {
    if (text.size() != kGuidTextLength || text.front() != u'{' || text.back() != u'}') return false;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        // The opening brace is unit 0, so the 8 digits take 1 to 8 and the first dash is 9; the
        // groups of four put the others at 14, 19 and 24. The last 12 digits take 25 to 36, before
        // the brace at 37.
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? text[i] != u'-' : !IsHexDigit(text[i])) return false;
    }
    return true;
}

bool IsMotionFileName(std::u16string_view text) {
    const std::u16string_view extension(kMotionFileExtension);
    // The extension is compared exactly, so ".XML" is refused. An accepted name has 38 + 4 = 42
    // units.
    return text.size() > extension.size() && text.ends_with(extension) &&
           IsMotionGuidText(text.substr(0, text.size() - extension.size()));
}

bool WriteIndexEntry(const MotionIndexEntry& entry, std::u16string_view indexPath) {
    // Tested before the index is opened, so a bad GUID leaves the file untouched.
    if (!IsMotionGuidText(entry.guid)) return false;
    const std::u16string path(indexPath);
    const std::u16string fileName = std::u16string(entry.guid) + kMotionFileExtension;
    CXmlHandle xml;
    if (!EnterIndexList(xml, path, ListName(entry.resType))) return false;
    if (FindIndexElement(xml, fileName)) {
        // An element that is already there changes only its alias, so writing the same GUID twice
        // adds no duplicate.
        if (!xml.EnterElement() || !xml.SetElementDataByName(kAliasElement, entry.alias))
            return false;
    } else {
        // After the list's last element.
        xml.ResetLevel();
        if (!xml.Doc().AddElement(u"Element", nullptr) || !xml.EnterElement() ||
            !xml.Doc().AddElement(kAliasElement, entry.alias) ||
            !xml.Doc().AddElement(u"MotionGUID", fileName.c_str()))
            return false;
    }
    return xml.SaveFile(path.c_str());
}

bool RemoveUserIndexEntry(std::u16string_view guid, std::u16string_view indexPath) {
    const std::u16string path(indexPath);
    CXmlHandle xml;
    // The save below is reached only after an element was removed; when none matches, the index is
    // not rewritten.
    if (!EnterIndexList(xml, path, ListName(kUserMotionType)) ||
        !FindIndexElement(xml, std::u16string(guid) + kMotionFileExtension) || !xml.RemoveElement())
        return false;
    return xml.SaveFile(path.c_str());
}
