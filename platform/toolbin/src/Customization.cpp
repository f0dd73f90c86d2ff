// The loaded customization: one table of (language, key) -> (value, type), replaced whole by each
// load.
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "base/xml/XmlDoc.h"
#include "toolbin/Toolbin.h"
#include "win/codepage.h"

namespace {

struct Entry {
    std::u16string value;
    std::u16string type;
};

// Keyed by language and key name, both upper-cased (ASCII letters only).
using Table = std::map<std::pair<std::u16string, std::u16string>, Entry>;

std::mutex& TableLock() {
    static std::mutex lock;
    return lock;
}

Table& Loaded() {
    static Table table;
    return table;
}

std::u16string UpperAscii(std::u16string text) {
    for (char16_t& c : text) {
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return text;
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

std::u16string Trimmed(const std::u16string& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// The file's text when it is a regular file within the cap and can be decoded.
bool ReadCappedText(LPCWSTR path, std::u16string& text) {
    struct stat status {};
    const std::string bytes = win::Utf16ToUtf8(path);
    if (::stat(bytes.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > static_cast<off_t>(kCustomizeFileCap)) {
        return false;
    }
    return CXmlDoc::ReadTextFile(path, text, nullptr, nullptr);
}

// <Customization><Language Name=".."><Key Name=".." Type="..">value</Key>...</Language>...
// The first of two languages or keys of the same name wins; a key without a name is skipped.
bool ParseTable(std::u16string text, Table& table) {
    CXmlDoc doc;
    if (!doc.SetDocString(std::move(text)) || !doc.FindElement(u"Customization") ||
        !doc.EnterElement()) {
        return false;
    }
    while (doc.FindElement(u"Language")) {
        const std::u16string language =
            UpperAscii(doc.GetAttributeAt(doc.GetCurrentPos(), u"Name"));
        while (doc.FindChildElement(u"Key")) {
            const ElementPos key = doc.GetChildPos();
            const std::u16string name = UpperAscii(doc.GetAttributeAt(key, u"Name"));
            if (name.empty()) continue;
            std::u16string type = doc.GetAttributeAt(key, u"Type");
            if (type.empty()) type = u"string";
            table.emplace(std::make_pair(language, name), Entry{Trimmed(doc.GetDataAt(key)), type});
        }
    }
    return true;
}

// Copies `text` with its terminating 0 when it fits in `size` characters.
bool CopyOut(const std::u16string& text, LPWSTR buffer, DWORD size) {
    if (text.size() >= size) return false;
    text.copy(buffer, text.size());
    buffer[text.size()] = 0;
    return true;
}

}  // namespace

extern "C" BOOL LoadCustomizeXMLFileW(LPCWSTR path) {
    Table table;
    std::u16string text;
    const bool loaded =
        path && *path && ReadCappedText(path, text) && ParseTable(std::move(text), table);
    std::lock_guard<std::mutex> hold(TableLock());
    Loaded() = std::move(table);
    return loaded;
}

extern "C" BOOL ReadCustomizeInfoW(LPCWSTR key, LPCWSTR language, LPWSTR value, DWORD valueSize,
                                   LPWSTR type, DWORD typeSize) {
    if (!key || !language || !value || valueSize == 0) return false;
    value[0] = 0;
    if (type && typeSize > 0) type[0] = 0;
    std::lock_guard<std::mutex> hold(TableLock());
    const auto found = Loaded().find({UpperAscii(language), UpperAscii(key)});
    if (found == Loaded().end()) return false;
    if (!CopyOut(found->second.value, value, valueSize) ||
        (type && !CopyOut(found->second.type, type, typeSize))) {
        value[0] = 0;
        if (type && typeSize > 0) type[0] = 0;
        return false;
    }
    return true;
}
